// Day numbers from date serials.
#include "store/day_number.hpp"

#include <cmath>

namespace zorvikan::store {

int DayNumber(double date_serial) {
  return static_cast<int>(std::trunc(date_serial)) - kDayNumberOffset;
}

int DayNumber(const platform::LocalDateTime& when) {
  return DayNumber(platform::DateSerial(when));
}

}  // namespace zorvikan::store
