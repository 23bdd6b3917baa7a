// The three statistics files, opened at start-up and kept open until the
// program ends: for a gathering run to read and write (created when missing),
// for a report to read only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "store/record_file.hpp"
#include "store/types.hpp"

namespace zorvikan::store {

struct StatisticsFiles {
  std::unique_ptr<platform::RandomFile> source_nodes;  // vtraf1.dat
  std::unique_ptr<platform::RandomFile> echoes;        // vtraf2.dat
  std::unique_ptr<platform::RandomFile> dest_nodes;    // vtraf3.dat

  RecordFile<SourceNodeTally> SourceNodes() {
    return RecordFile<SourceNodeTally>(*source_nodes);
  }
  RecordFile<EchoTally> Echoes() { return RecordFile<EchoTally>(*echoes); }
  RecordFile<DestNodeTally> DestNodes() {
    return RecordFile<DestNodeTally>(*dest_nodes);
  }
};

// Opens prefix + "vtraf1.dat", "vtraf2.dat", "vtraf3.dat" in that order, for
// reading and writing, creating each that is missing.
[[nodiscard]] platform::Result<StatisticsFiles> OpenStatisticsFiles(
    platform::FileSystem& fs, std::string_view prefix);

// Opens the same files for reading only, creating nothing: a missing file
// reads as an empty one. Any other error (a missing directory among them)
// is an error.
[[nodiscard]] platform::Result<StatisticsFiles> OpenStatisticsFilesForReading(
    platform::FileSystem& fs, std::string_view prefix);

}  // namespace zorvikan::store
