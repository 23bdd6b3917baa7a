// Reading syspaths.cfg and opening the statistics files.
#include "control/start_up.hpp"

#include <string>
#include <utility>

namespace zorvikan::control {
namespace {

constexpr char kSysPathsFile[] = "syspaths.cfg";

// Fills the record from the file's start; an empty file leaves it all 0
// bytes. Gives whether anything was read.
platform::Result<bool> ReadRecord(platform::RandomFile& file,
                                  store::SysPathsRecord& record) {
  auto size = file.Size();
  if (!size) return size.error();
  if (*size == 0) return false;
  // A file shorter than a record fills the record from its start; the rest
  // stays 0 bytes.
  auto got = file.ReadAt(0, record.bytes.data(), record.bytes.size());
  if (!got) return got.error();
  return true;
}

// The data-directory prefix: empty when no record was read.
std::string DataPrefix(const store::SysPathsRecord& record, bool read) {
  if (!read) return {};
  return std::string(record.Path(store::kDataDirectoryField)) + "\\";
}

}  // namespace

platform::Result<StartedProgram> StartUp(platform::FileSystem& fs) {
  store::SysPathsRecord record;
  auto file = fs.OpenRandom(kSysPathsFile, platform::Access::ReadOnly);
  if (!file) return file.error();
  auto read = ReadRecord(**file, record);
  if (!read) return read.error();
  file->reset();
  std::string prefix = DataPrefix(record, *read);
  auto files = store::OpenStatisticsFiles(fs, prefix);
  if (!files) return files.error();
  return StartedProgram{record, std::move(*files), std::move(prefix)};
}

platform::Result<StartedProgram> StartUpForReading(platform::FileSystem& fs) {
  store::SysPathsRecord record;
  auto file = fs.OpenRandomIfExists(kSysPathsFile);
  if (!file) return file.error();
  bool read = false;
  if (*file) {
    auto got = ReadRecord(**file, record);
    if (!got) return got.error();
    read = *got;
    file->reset();
  }
  std::string prefix = DataPrefix(record, read);
  auto files = store::OpenStatisticsFilesForReading(fs, prefix);
  if (!files) return files.error();
  return StartedProgram{record, std::move(*files), std::move(prefix)};
}

}  // namespace zorvikan::control
