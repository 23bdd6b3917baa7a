// The command tail: the program's arguments joined by single spaces, leading
// spaces removed, letters a to z in upper case. Positions count from 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvikan::control {

std::string CommandTail(const std::vector<std::string>& args);

enum class Mode { Usage, Report, Gathering };

// Which mode the tail selects: "/?" anywhere wins, then "/R" anywhere with a
// known report code in characters 3 and 4; everything else gathers.
Mode SelectMode(std::string_view tail);

// Characters 3 and 4 of the tail (fewer when it is shorter).
std::string_view ReportCodeOf(std::string_view tail);
bool IsKnownReportCode(std::string_view code);

}  // namespace zorvikan::control
