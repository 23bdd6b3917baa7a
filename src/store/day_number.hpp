// Day numbers of the statistics records: whole days since 30 December 1899,
// minus 30000 (so day 0 is 18 February 1982 and 1 January 1995 is day 4700).
#pragma once

#include "platform/clock.hpp"

namespace zorvikan::store {

inline constexpr int kDayNumberOffset = 30000;

// The fraction of the day is dropped.
int DayNumber(double date_serial);
int DayNumber(const platform::LocalDateTime& when);
inline int DayNumber(const platform::Clock& clock) {
  return DayNumber(clock.Now());
}

}  // namespace zorvikan::store
