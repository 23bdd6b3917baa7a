// Calendar arithmetic on day numbers, and the ranges of the modern commands.
#include "reports/day_range.hpp"

#include <algorithm>
#include <cstdio>

namespace zorvikan::reports {
namespace {

// Days since 1 March of year 0 in the proleptic Gregorian calendar, the
// usual civil-date algorithm (eras of 400 years).
constexpr int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Counting years from March puts the leap day at the very end of a year, so January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is first moved down by 399. That way year
  // -1 falls in era -1, and year_of_era stays within 0 to 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // March is month 0 here and February month 11. The factor 153 / 5 reproduces the month lengths,
  // as five months from March hold 153 days: 18 February gives (153 * 11 + 2) / 5 + 18 - 1 = 354.
  const int64_t day_of_year =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

// The inverse of DaysFromCivil, with the same eras and the same March-based year; a change to one
// has to be matched in the other.
CalendarDate CivilFromDays(int64_t days) {
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  // Leap days are taken out before dividing by 365. Without that, day 1460, the leap day ending
  // the first four years, would give year 4; 1460 - 1 = 1459 gives year 3.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                               day_of_era / 36524 - day_of_era / 146096) /
                              365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day =
      static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3
                                                        : shifted_month - 9);
  // Undoes the shift to March: January and February go back to the following calendar year.
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return CalendarDate{static_cast<int>(year), month, day};
}

constexpr int64_t kDayZero = DaysFromCivil(1982, 2, 18);

// The day `months` calendar months before the first of the month of `date`.
CalendarDate FirstOfMonthBefore(CalendarDate date, int64_t months) {
  // Months as one running count let the subtraction cross years: January 2026 less 1 is 24311,
  // which is year 2025 with 11 left over, so December.
  const int64_t index = int64_t{date.year} * 12 + (date.month - 1) - months;
  // Rounds down for a negative count too, which keeps the month computed below within 1 to 12.
  const int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  return CalendarDate{static_cast<int>(year),
                      static_cast<int>(index - year * 12) + 1, 1};
}

// True for empty text as well; ParseIsoDate checks the length before it relies on this.
bool Digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text that Digits has accepted. The callers pass at most four characters, so the int
// cannot overflow.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The oldest day a range may start on: 1 January of the year 1.
int64_t EarliestDay() { return DaysFromCivil(1, 1, 1) - kDayZero; }

ResolvedRange Problem(std::string text) {
  return ResolvedRange{std::nullopt, std::move(text)};
}

// The range from `first` to today, or a problem under the name of `option` when it would start too
// early.
ResolvedRange Ending(int64_t first, int64_t today, const char* option) {
  if (first < EarliestDay()) {
    return Problem(std::string(option) + ": reaches back before the year 1");
  }
  return ResolvedRange{DayRange{first, today}, {}};
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30,
                                     31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is used as an index unchecked, so callers must pass 1 to 12.
  return month == 2 && leap ? 29 : kLengths[month - 1];
}

int64_t DayNumberOf(const CalendarDate& date) {
  return DaysFromCivil(date.year, date.month, date.day) - kDayZero;
}

CalendarDate DateOfDayNumber(int64_t day) {
  return CivilFromDays(day + kDayZero);
}

std::string IsoDate(int64_t day) {
  const CalendarDate date = DateOfDayNumber(day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month,
                date.day);
  return text;
}

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
  // The length is tested first: the indexing and the substr calls after it rely on ten characters.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      !Digits(text.substr(0, 4)) || !Digits(text.substr(5, 2)) ||
      !Digits(text.substr(8, 2))) {
    return std::nullopt;
  }
  const CalendarDate date{Number(text.substr(0, 4)), Number(text.substr(5, 2)),
                          Number(text.substr(8, 2))};
  // The month is checked before DaysInMonth uses it as an index. 2026-02-29 is refused here, as
  // February 2026 has 28 days.
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > DaysInMonth(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

ResolvedRange ResolveRange(const RangeRequest& request, int64_t today,
                           int64_t default_days) {
  // Today is one of the days, hence the + 1: 7 days ending on day 100 start on day 94.
  if (request.days) return Ending(today - *request.days + 1, today, "--days");
  if (request.weeks) {
    return Ending(today - *request.weeks * 7 + 1, today, "--weeks");
  }
  if (request.months) {
    // Bounds the count before FirstOfMonthBefore narrows the year to int.
    if (*request.months > int64_t{12} * 9999) {
      return Problem("--months: reaches back before the year 1");
    }
    // One less, because the current month counts: 3 months asked for on 24 December start on 1
    // October.
    const CalendarDate first =
        FirstOfMonthBefore(DateOfDayNumber(today), *request.months - 1);
    if (first.year < 1) {
      return Problem("--months: reaches back before the year 1");
    }
    return ResolvedRange{DayRange{DayNumberOf(first), today}, {}};
  }
  if (!request.since) return Ending(today - default_days + 1, today, "--days");

  const std::optional<CalendarDate> since = ParseIsoDate(*request.since);
  if (!since) {
    return Problem("--since: \"" + *request.since +
                   "\" is not a date of the form YYYY-MM-DD");
  }
  int64_t last = today;
  if (request.until) {
    const std::optional<CalendarDate> until = ParseIsoDate(*request.until);
    if (!until) {
      return Problem("--until: \"" + *request.until +
                     "\" is not a date of the form YYYY-MM-DD");
    }
    last = DayNumberOf(*until);
  }
  const int64_t first = DayNumberOf(*since);
  // Equal days pass and give a range of one day. Without --until, `last` is today, hence the two
  // wordings.
  if (last < first) {
    return Problem(request.until ? "--until: " + IsoDate(last) +
                                       " is before --since " + IsoDate(first)
                                 : "--since: " + IsoDate(first) +
                                       " is after today; give --until as well");
  }
  return ResolvedRange{DayRange{first, last}, {}};
}

// The range must hold at least one day: Week and Month read the last column, which an empty range
// would not have.
TrendPeriods SplitRange(const DayRange& range, Grouping grouping) {
  TrendPeriods periods;
  switch (grouping) {
    case Grouping::None:
      periods.columns.push_back(range);
      periods.previous = DayRange{range.first - range.Days(), range.first - 1};
      break;
    case Grouping::Day:
      for (int64_t day = range.first; day <= range.last; ++day) {
        periods.columns.push_back(DayRange{day, day});
      }
      // For a range of a single day this lies before the range; otherwise it is the same day as
      // the last column but one.
      periods.previous = DayRange{range.last - 1, range.last - 1};
      break;
    case Grouping::Week: {
      // Days 1 to 10 give 4 to 10, then 1 to 3. They are collected newest first, so they are
      // reversed afterwards.
      for (int64_t last = range.last; last >= range.first; last -= 7) {
        periods.columns.push_back(
            DayRange{std::max(range.first, last - 6), last});
      }
      std::reverse(periods.columns.begin(), periods.columns.end());
      const DayRange& newest = periods.columns.back();
      // Takes the newest column's own length, which is under seven days when the whole range is.
      periods.previous =
          DayRange{newest.first - newest.Days(), newest.first - 1};
      break;
    }
    case Grouping::Month: {
      int64_t first = range.first;
      while (first <= range.last) {
        const CalendarDate date = DateOfDayNumber(first);
        // From 15 October this adds 31 - 15 = 16 days and reaches the 31st. The next column then
        // starts on the first of a month.
        const int64_t month_end =
            first + DaysInMonth(date.year, date.month) - date.day;
        periods.columns.push_back(
            DayRange{first, std::min(month_end, range.last)});
        first = month_end + 1;
      }
      // The same days of the month before, as far as that month has them.
      const DayRange& newest = periods.columns.back();
      const CalendarDate from = DateOfDayNumber(newest.first);
      const CalendarDate to = DateOfDayNumber(newest.last);
      const CalendarDate before = FirstOfMonthBefore(from, 1);
      const int length = DaysInMonth(before.year, before.month);
      const int64_t start = DayNumberOf(before);
      // Days the earlier month lacks fall back to its last day: 1 to 31 March 2026 is measured
      // against 1 to 28 February.
      periods.previous = DayRange{start + std::min(from.day, length) - 1,
                                  start + std::min(to.day, length) - 1};
      break;
    }
  }
  return periods;
}

std::string PeriodLabel(const DayRange& period, Grouping grouping) {
  // A month cut short by the range still gets the plain month as its heading, not the day it
  // starts on.
  if (grouping != Grouping::Month) return IsoDate(period.first);
  const CalendarDate date = DateOfDayNumber(period.first);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", date.year, date.month);
  return text;
}

}  // namespace zorvikan::reports
