// What the traffic dashboard page shows, as plain numbers and names: the
// header facts, the daily traffic of the range, the busiest names of each
// kind, the networks and the names that went quiet. The page is drawn from
// this alone, so it can be drawn and tested without a board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/day_range.hpp"
#include "reports/range_tally.hpp"

namespace zorvikan::reports {

// A name as the statistics files hold it (code page 437, spaces trimmed)
// with its network and its count over the range.
struct DashboardName {
  std::string name;
  std::string network;
  int64_t count = 0;
};

// The busiest names of one kind, largest first, and what the rest add up to,
// so that the shares are shares of the whole kind.
struct DashboardRanking {
  std::vector<DashboardName> top;
  int64_t others = 0;  // the summed counts of the names not in `top`
  int64_t total = 0;   // every name of the kind, `top` and the others
  uint64_t names = 0;  // distinct names of the kind in the range
};

// One network's traffic; the daily series hold one count per day of the
// range, oldest first.
struct NetworkTraffic {
  std::string id;
  std::string name;  // from networks.lst (code page 437); empty when unnamed
  int64_t in = 0;
  int64_t out = 0;
  std::vector<int64_t> daily_in;
  std::vector<int64_t> daily_out;
};

// A name that had traffic in the first half of the range and none in its
// last days.
struct QuietName {
  Kind kind = Kind::Areas;
  std::string name;
  std::string network;
  int64_t earlier = 0;   // its count in the first half of the range
  int64_t last_day = 0;  // the last day it had traffic, a day number
};

struct DashboardModel {
  std::string board;    // the board directory, as the host names it (UTF-8)
  std::string made;     // when the page was made: "2026-12-24 23:05"
  std::string version;  // the program's version
  DayRange range;
  // Messages in (toss logs: echo areas) and out (packet logs: destination
  // nodes), one count per day of the range, oldest first; a day without
  // traffic holds 0.
  std::vector<int64_t> daily_in;
  std::vector<int64_t> daily_out;
  int64_t total_in = 0;
  int64_t total_out = 0;
  DashboardRanking areas;
  DashboardRanking sources;
  DashboardRanking destinations;
  std::vector<NetworkTraffic> networks;  // by id
  // "Gone quiet": traffic in the first half of the range (its first
  // Days() / 2 days) and none in this many last days.
  int64_t quiet_days = 14;
  std::vector<QuietName> gone_quiet;  // by kind, then largest earlier count
  uint64_t quiet_left_out = 0;        // quiet names not listed
};

}  // namespace zorvikan::reports
