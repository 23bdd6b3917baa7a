// A report run: the report code of the command tail picks the report and its
// frequency.
#include "reports/report_run.hpp"

#include <new>
#include <optional>

#include "reports/echo_report.hpp"
#include "reports/node_report.hpp"
#include "reports/report_period.hpp"

namespace zorvikan::reports {
namespace {

// Picks a report from the third and fourth characters of the command tail and runs it. The fourth
// gives the frequency and the third the kind of report, so a tail with "EW" there runs the weekly
// echo report. RunReport wraps the selection and turns exhausted memory into a status, while the
// status of the chosen report is passed back unchanged.
std::optional<Frequency> FrequencyOf(char letter) {
  switch (letter) {
    case 'D':
      return Frequency::Daily;
    case 'W':
      return Frequency::Weekly;
    case 'M':
      return Frequency::Monthly;
    default:
      return std::nullopt;
  }
}

platform::Status SelectAndRun(std::string_view command_tail,
                              store::StatisticsFiles& files,
                              const platform::Clock& clock,
                              platform::Screen& screen) {
  const std::string_view code =
      command_tail.size() > 2 ? command_tail.substr(2, 2) : "";
  // A tail of three characters gives a code of one, so the length is checked before code[1] is
  // read. A frequency therefore also means that code[0] exists.
  const std::optional<Frequency> frequency =
      code.size() == 2 ? FrequencyOf(code[1]) : std::nullopt;
  if (frequency && code[0] == 'E') {
    return RunEchoReport(command_tail, *frequency, files, clock, screen);
  }
  if (frequency && code[0] == 'N') {
    return RunNodeReport(command_tail, *frequency, files, clock, screen);
  }
  // The caller only comes here with a known code.
  return platform::MakeError(
      platform::kBadFileNameOrNumber, "",
      "no report is named \"" + std::string(code) + "\"");
}

}  // namespace

// Only std::bad_alloc is caught here; another exception would pass through to the caller.
platform::Status RunReport(std::string_view command_tail,
                           store::StatisticsFiles& files,
                           const platform::Clock& clock,
                           platform::Screen& screen) {
  try {
    return SelectAndRun(command_tail, files, clock, screen);
  } catch (const std::bad_alloc&) {
    return platform::MakeError(platform::kOutOfMemory, "", "while reporting");
  }
}

}  // namespace zorvikan::reports
