// Calendar arithmetic for the date serial, and the system clock.
#include "platform/clock.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace zorvikan::platform {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is taken to start in March, which puts the leap day last: January and February belong
  // to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down. This keeps
  // `yoe` within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years in eras of 400 years, or 146097
// days.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing. On an era's last day, 146096, this gives 145999 / 365
  // = 399, where the plain division would give 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// Works out to -25569, as the date lies before 1970.
const int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

// Noon on 1 January 1900 gives 2.5: two whole days and 43200 / 86400.
double DateSerial(const LocalDateTime& when) {
  const int64_t days =
      DaysFromCivil(when.year, when.month, when.day) - kSerialEpoch;
  const int seconds = when.hour * 3600 + when.minute * 60 + when.second;
  return static_cast<double>(days) + seconds / 86400.0;
}

LocalDateTime FromDateSerial(double serial) {
  // Rounding before the split lets a time within half a second of midnight carry into the next
  // day.
  const auto total_seconds =
      static_cast<int64_t>(std::llround(serial * 86400.0));
  int64_t days = total_seconds / 86400;
  int64_t rest = total_seconds % 86400;
  // Before the epoch the remainder is negative: -0.25 gives -21600 seconds, which becomes day -1
  // at 18:00.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  LocalDateTime out;
  CivilFromDays(days + kSerialEpoch, out.year, out.month, out.day);
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

std::string FormatDate(const LocalDateTime& when) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", when.month, when.day,
                when.year);
  return text;
}

std::string FormatTime(const LocalDateTime& when) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", when.hour, when.minute,
                when.second);
  return text;
}

LocalDateTime SystemClock::Now() const {
  // A run reads the clock for every row it writes, thousands of times a
  // second: the local time of the second last read is kept, per thread.
  thread_local bool read = false;
  thread_local std::time_t last = 0;
  thread_local LocalDateTime local;
  const std::time_t now = std::time(nullptr);
  // `read` is needed because 0 is itself a valid time. Testing for inequality also refreshes the
  // value when the clock is set back.
  if (!read || now != last) {
    std::tm parts{};
    localtime_r(&now, &parts);
    local = LocalDateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                          parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    last = now;
    read = true;
  }
  return local;
}

}  // namespace zorvikan::platform
