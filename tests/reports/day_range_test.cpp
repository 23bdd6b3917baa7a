// Calendar days of day numbers, the ranges of --days, --weeks, --months,
// --since and --until, and the periods of a trend table.
#include "reports/day_range.hpp"

#include <gtest/gtest.h>

namespace zorvikan::reports {
namespace {

// The expected dates below go through DayNumberOf as well, so they rest on the next test, which
// holds that conversion to plain numbers.
int64_t D(int year, int month, int day) {
  return DayNumberOf({year, month, day});
}

TEST(DayRangeTest, DayNumbersAreCalendarDaysFromTheEighteenthOfFebruary1982) {
  struct Case {
    CalendarDate date;
    int64_t day;
  };
  // Records keep their day in 16 bits with a sign, so 32767 is the last day they can hold. Day -1
  // checks that dates before day 0 convert as well.
  const Case cases[] = {
      {{1982, 2, 18}, 0},
      {{1995, 1, 1}, 4700},
      {{1995, 3, 15}, 4773},
      {{2000, 1, 1}, 6526},
      {{2071, 11, 5}, 32767},
      {{1982, 2, 17}, -1},
      {{2024, 2, 29}, D(2024, 3, 1) - 1},
  };
  // Each pair is checked both ways, so an error that cancels out in a round trip still shows
  // against the written number.
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumberOf(c.date), c.day) << c.day;
    EXPECT_EQ(DateOfDayNumber(c.day), c.date) << c.day;
  }
  EXPECT_EQ(IsoDate(4773), "1995-03-15");
  EXPECT_EQ(IsoDate(D(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(D(2000, 3, 1) - D(2000, 2, 28), 2);  // 2000 is a leap year
  // Both dates lie long before day 0, so this also counts across negative day numbers. A century
  // is a leap year only when 400 divides it.
  EXPECT_EQ(D(1900, 3, 1) - D(1900, 2, 28), 1);  // 1900 is not
}

TEST(DayRangeTest, IsoDatesAreReadExactly) {
  EXPECT_EQ(ParseIsoDate("2024-02-29"), (CalendarDate{2024, 2, 29}));
  EXPECT_EQ(ParseIsoDate("2000-12-31"), (CalendarDate{2000, 12, 31}));
  // Some of these have the right shape but name no day, such as 29 February 2023 or month 13.
  // Others name a day but miss the exact form: a one-digit month, a two-digit year, slashes or a
  // character too many.
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10",
                          "2024-04-31", "2024-1-01", "24-01-01", "2024/01/01",
                          "2024-01-01x", "", "0000-01-01", "2024-01-0a"}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
}

TEST(DayRangeTest, EveryRangeFormEndsAsTheCalendarSays) {
  const int64_t today = D(2024, 3, 15);
  struct Case {
    const char* what;
    RangeRequest request;
    DayRange range;
  };
  // Both ends belong to a range, so --days=15 starts 14 days before 15 March, on 1 March. The
  // default runs from 15 February, which is 30 days in a leap year. A range may end after today
  // when --until says so.
  const Case cases[] = {
      {"default", {}, {D(2024, 2, 15), today}},
      {"--days=1", {.days = 1}, {today, today}},
      {"--days=15", {.days = 15}, {D(2024, 3, 1), today}},
      {"--days=16 reaches the leap day", {.days = 16}, {D(2024, 2, 29), today}},
      {"--weeks=2", {.weeks = 2}, {D(2024, 3, 2), today}},
      {"--months=1", {.months = 1}, {D(2024, 3, 1), today}},
      {"--months=2", {.months = 2}, {D(2024, 2, 1), today}},
      {"--months=4", {.months = 4}, {D(2023, 12, 1), today}},
      {"--months=15", {.months = 15}, {D(2023, 1, 1), today}},
      {"--since", {.since = "2024-03-10"}, {D(2024, 3, 10), today}},
      {"--since today", {.since = "2024-03-15"}, {today, today}},
      {"--since --until",
       {.since = "2024-02-29", .until = "2024-02-29"},
       {D(2024, 2, 29), D(2024, 2, 29)}},
      {"--until after today",
       {.since = "2025-01-01", .until = "2025-02-01"},
       {D(2025, 1, 1), D(2025, 2, 1)}},
  };
  for (const Case& c : cases) {
    const ResolvedRange resolved = ResolveRange(c.request, today);
    // The range is optional and is dereferenced on the next line, so a case without one must stop
    // the test here, with the problem as its message.
    ASSERT_TRUE(resolved.range) << c.what << ": " << resolved.problem;
    EXPECT_EQ(*resolved.range, c.range) << c.what;
  }
  // Month ends: --months counts calendar months whatever their length.
  EXPECT_EQ(ResolveRange({.months = 1}, D(2024, 2, 29)).range,
            (DayRange{D(2024, 2, 1), D(2024, 2, 29)}));
  // Going back one month from 31 March by the day of the month would ask for 31 February. The
  // start is the first of the month instead, here 1 February.
  EXPECT_EQ(ResolveRange({.months = 2}, D(2024, 3, 31)).range,
            (DayRange{D(2024, 2, 1), D(2024, 3, 31)}));
  // Thirteen months counted with January 2024 as the first reach back over the turn of the year to
  // January 2023.
  EXPECT_EQ(ResolveRange({.months = 13}, D(2024, 1, 31)).range,
            (DayRange{D(2023, 1, 1), D(2024, 1, 31)}));
}

TEST(DayRangeTest, ImpossibleRangesNameTheirOption) {
  const int64_t today = D(2024, 3, 15);
  struct Case {
    RangeRequest request;
    const char* problem;
  };
  // A start after today needs --until, since the range would otherwise end today, before it
  // begins. The two huge counts must be refused with a message of their own instead of giving a
  // date before the year 1.
  const Case cases[] = {
      {{.since = "2024-03-10", .until = "2024-03-09"},
       "--until: 2024-03-09 is before --since 2024-03-10"},
      {{.since = "2024-03-16"},
       "--since: 2024-03-16 is after today; give --until as well"},
      {{.since = "2024-02-30"},
       "--since: \"2024-02-30\" is not a date of the form YYYY-MM-DD"},
      {{.since = "2024-02-01", .until = "tomorrow"},
       "--until: \"tomorrow\" is not a date of the form YYYY-MM-DD"},
      {{.days = 1000000000}, "--days: reaches back before the year 1"},
      {{.months = 1000000}, "--months: reaches back before the year 1"},
  };
  for (const Case& c : cases) {
    const ResolvedRange resolved = ResolveRange(c.request, today);
    EXPECT_FALSE(resolved.range) << c.problem;
    EXPECT_EQ(resolved.problem, c.problem);
  }
}

TEST(DayRangeTest, TrendPeriodsFollowDaysWeeksAndCalendarMonths) {
  // Days: every day, measured against the day before the last.
  TrendPeriods days =
      SplitRange({D(2024, 2, 28), D(2024, 3, 1)}, Grouping::Day);
  EXPECT_EQ(days.columns,
            (std::vector<DayRange>{{D(2024, 2, 28), D(2024, 2, 28)},
                                   {D(2024, 2, 29), D(2024, 2, 29)},
                                   {D(2024, 3, 1), D(2024, 3, 1)}}));
  // The previous period is the one the last column is compared with. Here that is 29 February,
  // which is also a column of its own.
  EXPECT_EQ(days.previous, (DayRange{D(2024, 2, 29), D(2024, 2, 29)}));

  // Weeks are counted back from the last day; the oldest holds the rest.
  TrendPeriods weeks =
      SplitRange({D(2024, 3, 6), D(2024, 3, 15)}, Grouping::Week);
  // The range has 10 days: the last 7 are 9 to 15 March, and the 3 left over, 6 to 8 March, make
  // the first column.
  EXPECT_EQ(weeks.columns,
            (std::vector<DayRange>{{D(2024, 3, 6), D(2024, 3, 8)},
                                   {D(2024, 3, 9), D(2024, 3, 15)}}));
  // The comparison takes a full week, 2 to 8 March, though the first column holds only three of
  // its days. It therefore reaches back before the range.
  EXPECT_EQ(weeks.previous, (DayRange{D(2024, 3, 2), D(2024, 3, 8)}));
  TrendPeriods one_week =
      SplitRange({D(2024, 3, 9), D(2024, 3, 15)}, Grouping::Week);
  EXPECT_EQ(one_week.columns.size(), 1u);
  // With a single column there is no earlier one to compare with, and the previous week lies
  // wholly before the range.
  EXPECT_EQ(one_week.previous, (DayRange{D(2024, 3, 2), D(2024, 3, 8)}));

  // Months are calendar months cut to the range; a month cut short is
  // measured against the same days of the month before.
  TrendPeriods months =
      SplitRange({D(2024, 1, 20), D(2024, 3, 15)}, Grouping::Month);
  EXPECT_EQ(months.columns,
            (std::vector<DayRange>{{D(2024, 1, 20), D(2024, 1, 31)},
                                   {D(2024, 2, 1), D(2024, 2, 29)},
                                   {D(2024, 3, 1), D(2024, 3, 15)}}));
  // March stops at the 15th, so it is set against 1 to 15 February and not against the whole
  // month, which would make March look low.
  EXPECT_EQ(months.previous, (DayRange{D(2024, 2, 1), D(2024, 2, 15)}));
  // A whole March against as much of February as there is.
  EXPECT_EQ(
      SplitRange({D(2024, 3, 1), D(2024, 3, 31)}, Grouping::Month).previous,
      (DayRange{D(2024, 2, 1), D(2024, 2, 29)}));
  // January against December of the year before.
  EXPECT_EQ(
      SplitRange({D(2024, 1, 1), D(2024, 1, 31)}, Grouping::Month).previous,
      (DayRange{D(2023, 12, 1), D(2023, 12, 31)}));

  // A month is labelled by year and month, a week by its first day.
  EXPECT_EQ(PeriodLabel({D(2024, 2, 1), D(2024, 2, 29)}, Grouping::Month),
            "2024-02");
  EXPECT_EQ(PeriodLabel({D(2024, 3, 9), D(2024, 3, 15)}, Grouping::Week),
            "2024-03-09");
}

}  // namespace
}  // namespace zorvikan::reports
