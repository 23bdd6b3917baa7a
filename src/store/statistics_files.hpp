// The three statistics files, opened (and created when missing) at start-up and
// kept open until the program ends.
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

}  // namespace zorvikan::store
