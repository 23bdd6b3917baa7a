// A board for the report and export commands: records from December 2023 to
// March 2024 (a leap year), today 15 March 2024, several networks, a code
// page 437 name, a blank name, look-alikes that differ in letter case and in
// trailing spaces, and ids padded either way.
#pragma once

#include <string>
#include <vector>

#include "reports/day_range.hpp"
#include "reports/report_fixture.hpp"
#include "store/types.hpp"

namespace zorvikan::testing {

inline int16_t Day(int year, int month, int day) {
  return static_cast<int16_t>(reports::DayNumberOf({year, month, day}));
}

inline const platform::LocalDateTime kModernToday{2024, 3, 15, 9, 0, 0};

inline std::vector<FixtureTally> ModernAreaTallies() {
  return {
      {Day(2023, 12, 31), "OLD", 9, "4"},           // 1
      {Day(2024, 1, 5), "FIDO_SYSOPS", 4, "4"},     // 2
      {Day(2024, 1, 31), "LINUX", 7, "12"},         // 3
      {Day(2024, 2, 1), "FIDO_SYSOPS", 3, "4"},     // 4
      {Day(2024, 2, 29), "Sysop", 2, "4"},          // 5
      {Day(2024, 2, 29), "SYSOP", 5, "4"},          // 6
      {Day(2024, 3, 1), "Sysop   ", 1, " 4"},       // 7
      {Day(2024, 3, 4), "", 6, "4"},                // 8
      {Day(2024, 3, 10), "Caf\x82", 8, "12"},       // 9
      {Day(2024, 3, 11), "FIDO_SYSOPS", 10, "4 "},  // 10
      {Day(2024, 3, 14), "LINUX", 3, "4"},          // 11
      {Day(2024, 3, 15), "FIDO_SYSOPS", 1, "4"},    // 12
      {Day(2024, 3, 15), "BELL\x07", 1, "AB"},      // 13
      {Day(2024, 3, 16), "FUTURE", 2, "4"},         // 14
  };
}

inline std::vector<FixtureTally> ModernSourceTallies() {
  return {
      {Day(2024, 3, 1), "1:234/5", 10, "4"},
      {Day(2024, 3, 2), "2:250/1", 10, "4"},
      {Day(2024, 3, 3), "1:234/5", 5, "12"},
      {Day(2024, 3, 15), " 1:234/5", 1, "4"},
  };
}

inline std::vector<FixtureTally> ModernDestinationTallies() {
  return {
      {Day(2024, 2, 28), "21:1/100", 4, "4"},
      {Day(2024, 3, 15), "21:1/101", 4, "4"},
  };
}

inline std::string ModernAreaFile() {
  return EncodeTallies<store::EchoTally>(ModernAreaTallies());
}
inline std::string ModernSourceFile() {
  return EncodeTallies<store::SourceNodeTally>(ModernSourceTallies());
}
inline std::string ModernDestinationFile() {
  return EncodeTallies<store::DestNodeTally>(ModernDestinationTallies());
}

inline constexpr char kModernNetworks[] =
    "4 4 FidoNet      1:234/567\r\n"
    "12 4 LinuxNet 12:1/1\r\n"
    "9 1 Local\r\n";

}  // namespace zorvikan::testing
