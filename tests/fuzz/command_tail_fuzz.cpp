// Fuzzes the command tail and the choice of mode; arguments are separated by
// newlines in the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "control/command_tail.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const std::string tail = zorvikan::control::CommandTail(args);
  (void)zorvikan::control::SelectMode(tail);
  (void)zorvikan::control::IsKnownReportCode(
      zorvikan::control::ReportCodeOf(tail));
  return 0;
}
