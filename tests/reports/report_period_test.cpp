// The period count, the daily, weekly and monthly windows, the first day, the
// start date and the requested network.
#include "reports/report_period.hpp"

#include <gtest/gtest.h>

namespace zorvikan::reports {
namespace {

// The expected first days count back from 4773, so seven days before is 4766. The time of day
// matters only where a window has half a day.
const platform::LocalDateTime kMarch15{1995, 3, 15, 10, 30, 0};  // day 4773

TEST(ReadBasicNumberTest, ReadsLikeVal) {
  struct Case {
    const char* text;
    double value;
  };
  // Spaces and tabs are skipped even between digits, so "1 2" is 12. One sign and one point are
  // taken, and reading stops at the first character that does not fit: "1.2.3" gives 1.2 and "2E3"
  // gives 2. Text with no number gives 0 and no error.
  const Case cases[] = {
      {"30", 30},     {"4 N", 4}, {"365", 365}, {"1.5", 1.5}, {"", 0},
      {"N", 0},       {" 7", 7},  {"1 2", 12},  {"1\t2", 12}, {"-5", -5},
      {"- 5", -5},    {"+3", 3},  {".5", 0.5},  {"5.", 5},    {".", 0},
      {"1.2.3", 1.2}, {"--1", 0}, {"+-1", 0},   {"1-2", 1},   {"12/", 12},
      {"2E3", 2},     {"0x1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ReadBasicNumber(c.text), c.value);
  }
}

TEST(PeriodCountTest, LooksAtCharactersFiveToSevenOnly) {
  struct Case {
    const char* tail;
    double count;
  };
  // Characters are counted from 1, so "/RED3650" offers "365" and loses its last digit, while
  // "/RNW4 NETWORKID=4" offers "4 N", which reads as 4.
  const Case cases[] = {
      {"/RED30 NETWORKID=4", 30},
      {"/RNW4 NETWORKID=4", 4},
      {"/RNM1 NETWORKID=4", 1},
      {"/RED365 NETWORKID=4", 365},
      {"/RED3650 NETWORKID=4", 365},
      {"/RED NETWORKID=4", 0},
      {"/RED", 0},
      {"/RED1.5 NETWORKID=4", 1.5},
      {"/RED 9", 9},
      {"/RED  ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_DOUBLE_EQ(PeriodCount(c.tail), c.count);
  }
}

TEST(MonthlyPeriodDaysTest, WalksTheMonthsUpToTheCurrentOne) {
  struct Case {
    platform::LocalDateTime now;
    double count;
    double period_days;
    double first_day;
  };
  const platform::LocalDateTime february10{1995, 2, 10, 10, 30, 0};
  // Whole months before the current one are added up: from March, 1 is February's 28 days, 2 adds
  // January for 59 and 3 adds December for 90. The first day is today less that sum, 4773 - 90 =
  // 4683. A count of 13 gives the same as 1, and both 0 and 12.5 give 31.
  const Case cases[] = {
      {kMarch15, 0, 31, 4742},
      {kMarch15, 1, 28, 4745},
      {kMarch15, 2, 59, 4714},
      {kMarch15, 3, 90, 4683},
      {kMarch15, 6, 181, 4592},
      {kMarch15, 11, 334, 4439},
      {kMarch15, 12, 365, 4408},
      {kMarch15, 13, 28, 4745},
      // November, December, January.
      {february10, 3, 92, 4648},
      // Only exactly 12 is a year.
      {february10, 12, 365, 4375},
      {kMarch15, 12.5, 31, 4742},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::FormatDate(c.now) + " count " +
                 std::to_string(c.count));
    EXPECT_DOUBLE_EQ(MonthlyPeriodDays(c.count, c.now), c.period_days);
    // The cast drops a fraction, so 12.5 differs from its whole part and is tried only on
    // MonthlyPeriodDays, not through a tail.
    if (c.count != static_cast<int>(c.count)) continue;  // no tail spells it
    const std::string tail =
        "/RNM" + std::to_string(static_cast<int>(c.count)) + " NETWORKID=4";
    const ReportPeriod period =
        ComputeReportPeriod(tail, Frequency::Monthly, c.now);
    EXPECT_DOUBLE_EQ(period.PeriodDays, c.period_days);
    EXPECT_DOUBLE_EQ(period.FirstDay, c.first_day);
  }
}

TEST(ReportPeriodTest, DailyWeeklyAndMonthlyWindows) {
  struct Case {
    const char* tail;
    Frequency frequency;
    double period_days;
    double first_day;
    const char* start_date;
  };
  // The window is the count in days, seven times the count for weeks, or the sum of the months.
  // The first day is 4773 less the window: "/REW4" gives 28 days and 4745. A count of 0 starts
  // today, and a negative one starts later than today, -2 giving 4775.
  const Case cases[] = {
      {"/RED7 NETWORKID=4", Frequency::Daily, 7, 4766, "03-08-1995"},
      {"/RED30 NETWORKID=4", Frequency::Daily, 30, 4743, "02-13-1995"},
      {"/RED0 NETWORKID=4", Frequency::Daily, 0, 4773, "03-15-1995"},
      {"/RED NETWORKID=4", Frequency::Daily, 0, 4773, "03-15-1995"},
      {"/RED1.5 NETWORKID=4", Frequency::Daily, 1.5, 4771.5, "03-13-1995"},
      {"/RND-2 NETWORKID=4", Frequency::Daily, -2, 4775, "03-17-1995"},
      {"/RED365 NETWORKID=4", Frequency::Daily, 365, 4408, "03-15-1994"},
      {"/REW4 NETWORKID=4", Frequency::Weekly, 28, 4745, "02-15-1995"},
      {"/RNW2 NETWORKID=4", Frequency::Weekly, 14, 4759, "03-01-1995"},
      {"/RNM12 NETWORKID=4", Frequency::Monthly, 365, 4408, "03-15-1994"},
      {"/RNM0 NETWORKID=4", Frequency::Monthly, 31, 4742, "02-12-1995"},
      {"/REM1 NETWORKID=4", Frequency::Monthly, 28, 4745, "02-15-1995"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const ReportPeriod period =
        ComputeReportPeriod(c.tail, c.frequency, kMarch15);
    EXPECT_DOUBLE_EQ(period.PeriodDays, c.period_days);
    EXPECT_DOUBLE_EQ(period.FirstDay, c.first_day);
    EXPECT_EQ(period.StartDate, c.start_date);
    EXPECT_EQ(period.NetworkId, "4");
  }
}

TEST(ReportPeriodTest, HalfDayWindowStartsAtTheTimeOfDayBefore) {
  // 10:30 minus a day and a half is 22:30 two days earlier; 01:00 minus half a
  // day is the evening before.
  EXPECT_EQ(
      ComputeReportPeriod("/RED1.5", Frequency::Daily, kMarch15).StartDate,
      "03-13-1995");
  EXPECT_EQ(
      ComputeReportPeriod("/RED.5", Frequency::Daily, {1995, 3, 15, 1, 0, 0})
          .StartDate,
      "03-14-1995");
}

TEST(RequestedNetworkIdTest, TwoCharactersAfterTheKeyOrFromCharacterTen) {
  struct Case {
    const char* tail;
    const char* id;
  };
  // Two characters are cut first and leading spaces dropped after that, so "= 7" gives "7" but "=
  // 7" gives nothing. The first key counts when there are two. Without a key the cut begins at
  // character 10, which in "/RED30 XYZW" is the Z, and a tail shorter than that gives an empty id.
  const Case cases[] = {
      {"/RED30 NETWORKID=4", "4"},
      {"/RED30 NETWORKID=12345", "12"},
      {"/RED30 NETWORKID= 7", "7"},
      {"/RED30 NETWORKID=  7", ""},
      {"/RED30 NETWORKID=AB", "AB"},
      {"/RED30 NETWORKID=4 ", "4 "},  // trailing spaces go when it is compared
      {"/RED30 NETWORKID=", ""},
      {"/RED30", ""},
      {"/RED30 XYZW", "ZW"},  // characters 10 and 11
      {"/RED30 XYZ", "Z"},
      {"/RED30   Q", "Q"},
      {"/RED30 NETWORKID=4 NETWORKID=5", "4 "},
      {"/RED7NETWORKID=9", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(RequestedNetworkId(c.tail), c.id);
  }
}

}  // namespace
}  // namespace zorvikan::reports
