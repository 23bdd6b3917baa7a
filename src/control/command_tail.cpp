// Reading the command tail.
#include "control/command_tail.hpp"

#include <array>

namespace zorvikan::control {

// Turns the arguments into one normalized string and picks the program's mode from it. SelectMode
// compares upper-case text at fixed positions, so it relies on the trimming and case change done
// in CommandTail.
std::string CommandTail(const std::vector<std::string>& args) {
  std::string tail;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += args[i];
  }
  // The tail ends at a carriage return, as a DOS command line does.
  if (size_t cr = tail.find('\r'); cr != std::string::npos) tail.erase(cr);
  size_t first = tail.find_first_not_of(' ');
  // A tail of nothing but spaces has no first character to keep and becomes empty.
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return tail;
}

std::string_view ReportCodeOf(std::string_view tail) {
  if (tail.size() <= 2) return {};
  return tail.substr(2, 2);
}

bool IsKnownReportCode(std::string_view code) {
  constexpr std::array<std::string_view, 6> kCodes = {"ED", "EW", "EM",
                                                      "ND", "NW", "NM"};
  for (std::string_view known : kCodes) {
    if (code == known) return true;
  }
  return false;
}

Mode SelectMode(std::string_view tail) {
  if (tail.find("/?") != std::string_view::npos) return Mode::Usage;
  // The switch may stand anywhere but the code may not: "/RED" gives "ED" and a report, while "X
  // /RED" gives "/R" and gathers.
  if (tail.find("/R") != std::string_view::npos &&
      IsKnownReportCode(ReportCodeOf(tail))) {
    return Mode::Report;
  }
  return Mode::Gathering;
}

}  // namespace zorvikan::control
