// Report runs (not written yet).
#include "reports/report_run.hpp"

namespace zorvikan::reports {

platform::Status RunReport(std::string_view, store::StatisticsFiles&, const platform::Clock&,
                           platform::Screen&) {
  return platform::MakeError(platform::kPathFileAccessError, "", "reports are not available yet");
}

}  // namespace zorvikan::reports
