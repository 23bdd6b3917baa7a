// The window of days a report covers: the period count of the command tail,
// the daily, weekly and monthly rules, the first day and the network asked for.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/clock.hpp"

namespace zorvikan::reports {

enum class Frequency { Daily, Weekly, Monthly };

struct MonthLength {
  int month;
  int days;
};

// Calendar order, read as a circle. February always has 28 days: leap years
// are not taken into account, as sysops' existing report windows assume.
inline constexpr std::array<MonthLength, 12> MonthLengths = {{{1, 31},
                                                              {2, 28},
                                                              {3, 31},
                                                              {4, 30},
                                                              {5, 31},
                                                              {6, 30},
                                                              {7, 31},
                                                              {8, 31},
                                                              {9, 30},
                                                              {10, 31},
                                                              {11, 30},
                                                              {12, 31}}};

// The window of one report run, computed once before any record is read.
struct ReportPeriod {
  double PeriodDays = 0;  // length of the window in days; may hold a fraction
  double FirstDay = 0;  // records whose Day is at least this are in the window
  std::string NetworkId;  // as requested, leading spaces removed
  std::string StartDate;  // "mm-dd-yyyy", PeriodDays before now
};

// The number at the start of `text`, read the way BASIC's VAL reads it:
// spaces and tabs are skipped wherever they stand, then an optional sign,
// digits and one optional decimal point, up to the first character that
// cannot continue the number. No number at all reads as 0.
double ReadBasicNumber(std::string_view text);

// The period count: characters 5 to 7 of the command tail. At most three
// characters are looked at, so 999 is the largest count.
double PeriodCount(std::string_view command_tail);

// The months from the start month (the month `count` x 30 days before now) up
// to, but not including, the current month; the start month alone when it is
// the current month. A count of exactly 12 is a year of 365 days.
double MonthlyPeriodDays(double count, const platform::LocalDateTime& now);

double PeriodDaysFor(Frequency frequency, double count,
                     const platform::LocalDateTime& now);

// Two characters after the first "NETWORKID=" (from character 10 when the
// tail holds none), fewer at the end of the tail, leading spaces removed.
std::string RequestedNetworkId(std::string_view command_tail);

ReportPeriod ComputeReportPeriod(std::string_view command_tail,
                                 Frequency frequency,
                                 const platform::LocalDateTime& now);

}  // namespace zorvikan::reports
