// The node report: messages tossed in per source node, then messages tossed
// out per destination node, during the window and for one network.
#pragma once

#include <string_view>

#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/screen.hpp"
#include "reports/report_period.hpp"
#include "store/statistics_files.hpp"

namespace zorvikan::reports {

// Reads vtraf1.dat, then vtraf3.dat. When reading vtraf3.dat fails, the
// source-node table, already complete, is printed before the error returns;
// when reading vtraf1.dat fails nothing is printed.
[[nodiscard]] platform::Status RunNodeReport(std::string_view command_tail,
                                             Frequency frequency,
                                             store::StatisticsFiles& files,
                                             const platform::Clock& clock,
                                             platform::Screen& screen);

}  // namespace zorvikan::reports
