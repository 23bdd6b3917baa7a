// The echo-area report: messages tossed in per echo area during the window,
// for one network, with each area's share of the total.
#pragma once

#include <string_view>

#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/screen.hpp"
#include "reports/report_period.hpp"
#include "store/statistics_files.hpp"

namespace zorvikan::reports {

// Reads vtraf2.dat, then prints the report (a long one in pieces). On a read
// error nothing is printed.
[[nodiscard]] platform::Status RunEchoReport(std::string_view command_tail,
                                             Frequency frequency,
                                             store::StatisticsFiles& files,
                                             const platform::Clock& clock,
                                             platform::Screen& screen);

}  // namespace zorvikan::reports
