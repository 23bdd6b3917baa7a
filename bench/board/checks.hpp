// Checks of what the program made of the benchmark board: the records a
// gathering run appended and its run report's totals, and the totals and
// rows of a report. Each gives a description of the first difference, or
// nothing when all is as expected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/expected.hpp"

namespace zorvikan::bench {

// `board` is the directory the run worked in; `today` the DayNumber the
// appended records may carry (or the day before, for a run over midnight).
std::optional<std::string> CheckGathering(const std::string& board,
                                          const Expected& expected, int today);

// `output` is what the report printed, in code page 437 (no UTF-8 locale).
std::optional<std::string> CheckReport(std::string_view output,
                                       const ExpectedReport& report);

}  // namespace zorvikan::bench
