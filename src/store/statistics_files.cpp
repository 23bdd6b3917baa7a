// Opening the statistics files.
#include "store/statistics_files.hpp"

#include <utility>

namespace zorvikan::store {
namespace {

// Turns a path prefix into three open statistics files, for reading and writing or for reading
// only. Both open functions walk the same indexes: kNames gives the file name and Slots the member
// that receives the handle, so the two arrays must keep the same order. The first error returns at
// once, and the handles opened before it are released with the local StatisticsFiles.
constexpr const char* kNames[] = {kSourceNodeFile, kEchoFile, kDestNodeFile};

// The result points into the caller's `files`, and `index` must be 0 to 2, since nothing checks
// it.
std::unique_ptr<platform::RandomFile>* Slots(StatisticsFiles& files,
                                             size_t index) {
  std::unique_ptr<platform::RandomFile>* slots[] = {
      &files.source_nodes, &files.echoes, &files.dest_nodes};
  return slots[index];
}

// A statistics file that is not there yet: no records, and none to be
// written through it.
class AbsentFile final : public platform::RandomFile {
 public:
  explicit AbsentFile(std::string path) : path_(std::move(path)) {}
  platform::Result<uint64_t> Size() override { return uint64_t{0}; }
  platform::Result<size_t> ReadAt(uint64_t /*offset*/, char* /*buffer*/,
                                  size_t /*size*/) override {
    // A short read, not an error: RecordFile::Read turns it into "no record".
    return size_t{0};
  }
  platform::Status WriteAt(uint64_t /*offset*/,
                           std::string_view /*bytes*/) override {
    return NotWritable();
  }
  platform::Status Truncate(uint64_t /*size*/) override {
    return NotWritable();
  }
  platform::Status Sync() override { return platform::Status::Ok(); }
  const std::string& path() const override { return path_; }

 private:
  platform::Status NotWritable() const {
    return platform::MakeError(platform::kBadFileNameOrNumber, path_,
                               "open for reading only");
  }
  std::string path_;
};

}  // namespace

platform::Result<StatisticsFiles> OpenStatisticsFiles(platform::FileSystem& fs,
                                                      std::string_view prefix) {
  StatisticsFiles files;
  for (size_t i = 0; i < 3; ++i) {
    std::string path = std::string(prefix) + kNames[i];
    auto file = fs.OpenRandom(path, platform::Access::ReadWrite);
    if (!file) return file.error();
    *Slots(files, i) = std::move(*file);
  }
  return files;
}

platform::Result<StatisticsFiles> OpenStatisticsFilesForReading(
    platform::FileSystem& fs, std::string_view prefix) {
  StatisticsFiles files;
  for (size_t i = 0; i < 3; ++i) {
    std::string path = std::string(prefix) + kNames[i];
    auto file = fs.OpenRandomIfExists(path);
    // A failed result ends the call, while a successful one holding null means the file is
    // missing; only then is `path` moved, into the AbsentFile that fills the slot.
    if (!file) return file.error();
    *Slots(files, i) = *file ? std::move(*file)
                             : std::make_unique<AbsentFile>(std::move(path));
  }
  return files;
}

}  // namespace zorvikan::store
