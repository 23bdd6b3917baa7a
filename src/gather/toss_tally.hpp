// The inbound tally of a gathering run: the toss logs VFIDO1.TOS and
// VFIDO0.TOS that no earlier run counted, counted per source node and per echo
// area, and the first part of the run report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gather/ledger.hpp"
#include "gather/network_lookup.hpp"
#include "gather/run_gathering.hpp"
#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/types.hpp"

namespace zorvikan::gather {

struct TossTally {
  // Both logs were counted before: nothing was written and the window is
  // hidden; the run ends here.
  bool both_counted_before = false;
  // The records of the report's rows, in row order, each stamped with the
  // day its row was written. A count too large for one record takes several.
  std::vector<store::SourceNodeTally> source_nodes;
  std::vector<store::EchoTally> echoes;
  // The logs counted, "VFIDO1.TOS" and/or "VFIDO0.TOS".
  std::vector<std::string> counted_logs;
};

// Counts the toss logs not counted before, by their lines in `listing` (the
// run's capture of the toss-log listing), and writes report part 1 to
// `report` in one piece, after all counting. Appends no records. A missing
// VFIDO1.TOS (always opened first), or a missing VFIDO0.TOS when it is to be
// counted, is error 53. `before_counting`, when given, is called before the
// first log is counted.
[[nodiscard]] platform::Result<TossTally> TallyTossLogs(
    GatherContext& context, Ledger& ledger, NetworkLookup& networks,
    const std::vector<std::string>& listing, platform::OutputFile& report,
    const std::function<void()>& before_counting = {});

}  // namespace zorvikan::gather
