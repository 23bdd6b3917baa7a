// What every file system does the same way.
#include "platform/file_system.hpp"

#include <utility>

#include "platform/dos_path.hpp"

namespace zorvikan::platform {
namespace {

// A sync that was over before it was handed out.
class FinishedSync final : public PendingSync {
 public:
  explicit FinishedSync(Status status) : status_(std::move(status)) {}
  // Gives the stored status, so a repeated call gives the same answer.
  Status Wait() override { return status_; }

 private:
  Status status_;
};

}  // namespace

std::vector<Status> SyncTogether(std::span<SyncableFile* const> files) {
  // This loop must finish before the first Sync: in a single loop, each file's write-back would
  // start only after the wait for the one before.
  for (SyncableFile* file : files) file->StartWriteBack();
  std::vector<Status> synced;
  synced.reserve(files.size());
  // A failed sync does not stop the others; entry i belongs to files[i].
  for (SyncableFile* file : files) synced.push_back(file->Sync());
  return synced;
}

Status SyncAndClose(OutputFile& file) {
  // After a failed sync Close is not called, so its result cannot hide the sync's error; closing
  // is left to the file's destruction.
  if (Status synced = file.Sync(); !synced) return synced;
  return file.Close();
}

std::unique_ptr<PendingSync> FileSystem::SyncAndCloseAside(
    std::unique_ptr<OutputFile> file) {
  return std::make_unique<FinishedSync>(SyncAndClose(*file));
}

Result<std::unique_ptr<RandomFile>> FileSystem::OpenRandomIfExists(
    std::string_view path) {
  // The size is asked first because OpenRandom would create a missing file.
  Result<std::optional<uint64_t>> size = FileSize(path);
  if (!size) return size.error();
  if (!*size) return std::unique_ptr<RandomFile>();
  return OpenRandom(path, Access::ReadOnly);
}

Result<std::vector<std::string>> FileSystem::ListDirectory(
    std::string_view path) {
  // The default refuses every path; a file system that can list other directories overrides it.
  return MakeError(kBadFileNameOrNumber, std::string(path), "cannot list");
}

Result<std::vector<DirEntry>> FileSystem::ListCurrentDirectoryMatching(
    std::span<const std::string_view> patterns) {
  Result<std::vector<DirEntry>> entries = ListCurrentDirectory();
  if (!entries) return entries;
  std::erase_if(*entries, [patterns](const DirEntry& entry) {
    return !MatchesAnyWildcard(entry.name, patterns);
  });
  return entries;
}

}  // namespace zorvikan::platform
