// Boards whose every line and record brings a name of its own: what a run
// costs for each distinct name shows as the difference between two of these
// boards of different sizes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/error.hpp"

namespace zorvikan::bench {

// The Day of every statistics record: later than any report's first day, so
// that every report window holds them all.
inline constexpr int kDistinctDay = 32000;

// Writes three boards under `directory`, each with `lines` lines or records
// that name `names` distinct names in turn (0, 1, ... names - 1, 0, ...):
//   toss/     VFIDO1.TOS with `lines` counted lines from as many source nodes
//             (the other logs with one line or none);
//   packet/   VFIDO0.pac with `lines` messages to as many destinations;
//   stats/    vtraf1.dat, vtraf2.dat and vtraf3.dat with `lines` records of
//             as many nodes, areas and destinations, all of network 2.
// The logs' area is in network 1 inbound and network 2 outbound. Boards of
// the same lines and different names differ only in what the names cost.
[[nodiscard]] platform::Status WriteDistinctBoards(const std::string& directory,
                                                   uint64_t names,
                                                   uint64_t lines);

}  // namespace zorvikan::bench
