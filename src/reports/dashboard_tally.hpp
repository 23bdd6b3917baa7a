// The numbers of the dashboard page, summed from a board's statistics files
// over the report's ranges, kinds and networks: each file is read once, and
// memory grows with the distinct names and the days of the range, never
// with the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/error.hpp"
#include "reports/dashboard_model.hpp"
#include "reports/day_range.hpp"
#include "reports/range_tally.hpp"

namespace zorvikan::reports {

struct DashboardRequest {
  DayRange range;
  NetworkFilter networks;
  size_t top = 15;          // names in each ranking
  int64_t quiet_days = 14;  // "gone quiet": no traffic in this many last days
  // At most this many gone-quiet names of each kind are listed, those with
  // the most traffic in the first half first.
  size_t quiet_listed = 50;
  std::map<std::string, std::string> network_names;  // from networks.lst
  std::string board;                                 // the board directory
  std::string made;                                  // "2026-12-24 23:05"
  std::string version;                               // the program's version
  // The three files read at once, each by threads of its own; a file system
  // that is not safe to share between threads (a test's) needs false.
  bool in_parallel = true;
  // Threads that sum each file at once; 0 chooses by the files' sizes and
  // the machine.
  size_t threads = 0;
};

// Messages in are the echo areas' (toss logs), messages out the destination
// nodes' (packet logs). Running out of memory is kOutOfMemory. Names with
// nothing to show (every sum 0) are left out of the rankings, as the report
// leaves them out.
[[nodiscard]] platform::Result<DashboardModel> TallyDashboard(
    BoardReader& board, const DashboardRequest& request);

// The columns a name's traffic is split into to tell whether it went quiet:
// the first half of the range (its first Days() / 2 days), the days after it
// up to the quiet days, and the quiet days at the end. Nothing when the
// range is too short for the first half to end before the quiet days begin.
std::optional<TrendPeriods> QuietColumns(const DayRange& range,
                                         int64_t quiet_days);

}  // namespace zorvikan::reports
