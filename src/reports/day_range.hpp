// Calendar days of the statistics records and the ranges of days that the
// report and export commands cover: --days, --weeks, --months, --since and
// --until, and the periods a trend table splits a range into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvikan::reports {

struct CalendarDate {
  int year = 1982;
  int month = 2;  // 1 to 12
  int day = 18;   // 1 to the month's length

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The real calendar: leap years every fourth year but centuries not divisible
// by 400.
int DaysInMonth(int year, int month);
// DayNumber 0 is 18 February 1982.
int64_t DayNumberOf(const CalendarDate& date);
CalendarDate DateOfDayNumber(int64_t day);
// "YYYY-MM-DD"
std::string IsoDate(int64_t day);
// Exactly "YYYY-MM-DD" with a real date; nothing otherwise.
std::optional<CalendarDate> ParseIsoDate(std::string_view text);

// Both ends inclusive, as day numbers.
struct DayRange {
  int64_t first = 0;
  int64_t last = 0;

  int64_t Days() const { return last - first + 1; }
  bool Holds(int64_t day) const { return day >= first && day <= last; }
  friend bool operator==(const DayRange&, const DayRange&) = default;
};

// What the command line asked for; at most one of days, weeks, months and
// since is set, and until only with since.
struct RangeRequest {
  std::optional<int64_t> days{};
  std::optional<int64_t> weeks{};
  std::optional<int64_t> months{};
  std::optional<std::string> since{};
  std::optional<std::string> until{};
};

// A range, or the one line that says what is wrong with the request.
struct ResolvedRange {
  std::optional<DayRange> range;
  std::string problem;  // "--since: ..." when range is empty
};

// The last N days, N x 7 days or N calendar months (the current month
// counted as one) up to and including `today`, or --since to --until
// (today when not given). With nothing asked, `default_days` ending today.
ResolvedRange ResolveRange(const RangeRequest& request, int64_t today,
                           int64_t default_days = 30);

enum class Grouping { None, Day, Week, Month };

// The periods a trend table has a column for, oldest first, and the period
// of the same length just before the last one, which the change column is
// measured against.
struct TrendPeriods {
  std::vector<DayRange> columns;
  DayRange previous;
};

// Day: every day. Week: seven days counted back from the range's last day,
// the oldest period holding what is left. Month: calendar months, the first
// and last cut to the range; a last month cut short is measured against as
// many days from the start of the month before.
TrendPeriods SplitRange(const DayRange& range, Grouping grouping);

// The column heading of a period: "2026-12-24" for a day, the first day for
// a week, "2026-12" for a month.
std::string PeriodLabel(const DayRange& period, Grouping grouping);

}  // namespace zorvikan::reports
