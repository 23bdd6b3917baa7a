// Local date and time, the date serial (days since 30 December 1899 with the
// time of day as the fraction) and the texts mm-dd-yyyy and hh:mm:ss.
#pragma once

#include <string>

namespace zorvikan::platform {

struct LocalDateTime {
  int year = 1899;
  int month = 12;  // 1 to 12
  int day = 30;    // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;
  int second = 0;

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Days since 30 December 1899, the time of day as the fraction.
double DateSerial(const LocalDateTime& when);
// The local date and time of a date serial, to the nearest second.
LocalDateTime FromDateSerial(double serial);

// "mm-dd-yyyy"
std::string FormatDate(const LocalDateTime& when);
// "hh:mm:ss", 24-hour clock
std::string FormatTime(const LocalDateTime& when);

// Where the program asks for today. Tests put a fixed clock in its place.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  LocalDateTime Now() const override;
};

}  // namespace zorvikan::platform
