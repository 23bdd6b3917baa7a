// A report run: the period of the command tail, then the echo-area report
// ("ED", "EW", "EM") or the node report ("ND", "NW", "NM") on the screen.
#pragma once

#include <string_view>

#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/screen.hpp"
#include "store/statistics_files.hpp"

namespace zorvikan::reports {

// `command_tail` holds a known report code in characters 3 and 4. Running
// out of memory ends the report with error 7, "Out of memory".
[[nodiscard]] platform::Status RunReport(std::string_view command_tail,
                                         store::StatisticsFiles& files,
                                         const platform::Clock& clock,
                                         platform::Screen& screen);

}  // namespace zorvikan::reports
