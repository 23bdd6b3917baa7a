// Start-up: the board's path configuration and the statistics files, opened
// as the chosen mode needs them.
#pragma once

#include <string>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/statistics_files.hpp"
#include "store/types.hpp"

namespace zorvikan::control {

struct StartedProgram {
  store::SysPathsRecord paths;
  store::StatisticsFiles files;
  // The data directory with its "\\", empty when no record was read.
  std::string data_prefix;
};

// The start-up of a gathering run: reads syspaths.cfg (created empty when
// missing) and opens the statistics files in the data directory for reading
// and writing, creating those that are missing.
[[nodiscard]] platform::Result<StartedProgram> StartUp(
    platform::FileSystem& fs);

// The start-up of a run that only reads the board (a report): syspaths.cfg
// and the statistics files are opened for reading only, and nothing is
// created. A missing syspaths.cfg reads as an empty one (the statistics files
// are then looked for here), a missing statistics file as one without
// records.
[[nodiscard]] platform::Result<StartedProgram> StartUpForReading(
    platform::FileSystem& fs);

}  // namespace zorvikan::control
