// The outbound tally of a gathering run: the packet logs VFIDO0.pac and
// VFIDO1.pac that no earlier run counted, counted per destination node whose
// network is confirmed, and the second part of the run report.
#pragma once

#include <string>
#include <vector>

#include "gather/ledger.hpp"
#include "gather/network_lookup.hpp"
#include "gather/run_gathering.hpp"
#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/types.hpp"

namespace zorvikan::gather {

struct PacketTally {
  // Both logs were counted before: nothing was written, the report is left
  // open and the window shown.
  bool both_counted_before = false;
  // The records of the report's rows, in row order, each stamped with the
  // day its row was written. A count too large for one record takes several.
  std::vector<store::DestNodeTally> dest_nodes;
  // The logs counted, "VFIDO0.pac" and/or "VFIDO1.pac".
  std::vector<std::string> counted_logs;
};

// Counts the packet logs not counted before, by their lines in `listing` (the
// run's capture of the packet-log listing). On its normal end it has written
// report part 2 to `report` in one piece, hidden the window and closed
// `report`. Appends no records. A missing VFIDO0.pac (always opened first),
// a missing VFIDO1.pac when it is to be counted, and a missing ".NET" file or
// networks.lst when a new destination needs its network confirmed, are
// error 53.
[[nodiscard]] platform::Result<PacketTally> TallyPacketLogs(
    GatherContext& context, Ledger& ledger, NetworkLookup& networks,
    const std::vector<std::string>& listing, platform::OutputFile& report);

}  // namespace zorvikan::gather
