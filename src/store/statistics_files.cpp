// Opening the statistics files.
#include "store/statistics_files.hpp"

namespace zorvikan::store {

platform::Result<StatisticsFiles> OpenStatisticsFiles(platform::FileSystem& fs,
                                                      std::string_view prefix) {
  StatisticsFiles files;
  std::unique_ptr<platform::RandomFile>* slots[] = {
      &files.source_nodes, &files.echoes, &files.dest_nodes};
  const char* names[] = {kSourceNodeFile, kEchoFile, kDestNodeFile};
  for (int i = 0; i < 3; ++i) {
    std::string path = std::string(prefix) + names[i];
    auto file = fs.OpenRandom(path, platform::Access::ReadWrite);
    if (!file) return file.error();
    *slots[i] = std::move(*file);
  }
  return files;
}

}  // namespace zorvikan::store
