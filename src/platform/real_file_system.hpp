// The file system of the host, reached through POSIX calls, with DOS path
// rules:
// "\" separators, mapped drive letters and case-blind name lookup.
#pragma once

#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.hpp"
#include "platform/file_system.hpp"

namespace zorvikan::platform {

class RealFileSystem final : public FileSystem {
 public:
  // `drives` maps drive letters; by default ZORVIKAN_DRIVE_<X> from the
  // environment.
  explicit RealFileSystem(DriveLookup drives = EnvironmentDrives());

  static DriveLookup EnvironmentDrives();

  Result<std::unique_ptr<InputFile>> OpenInput(std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> OpenOutput(
      std::string_view path) override;
  Result<std::unique_ptr<OutputFile>> OpenAppend(
      std::string_view path) override;
  Result<std::unique_ptr<RandomFile>> OpenRandom(std::string_view path,
                                                 Access access) override;
  Result<std::unique_ptr<RandomFile>> OpenRandomIfExists(
      std::string_view path) override;
  Result<std::optional<uint64_t>> FileSize(std::string_view path) override;
  Status Remove(std::string_view path) override;
  Status Discard(std::string_view path) override;
  // On a thread of its own, where one can be started.
  std::unique_ptr<PendingSync> SyncAndCloseAside(
      std::unique_ptr<OutputFile> file) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Result<std::vector<DirEntry>> ListCurrentDirectory() override;
  Result<std::vector<DirEntry>> ListCurrentDirectoryMatching(
      std::span<const std::string_view> patterns) override;
  Result<std::vector<std::string>> ListDirectory(
      std::string_view path) override;
  std::string CurrentDirectoryName() override;
  std::optional<std::string> HostPathOf(std::string_view path) override;
  Result<std::unique_ptr<FileLock>> Lock(
      std::string_view path, int wait_ms,
      const LockWaitNotice& waiting) override;

  // The host path that a program path names: every component that exists in
  // some letter case is spelled as on disk (an exact match wins); the rest
  // keep the program's spelling. Each directory is read once, when a name
  // is first looked up in it; the files this file system creates, deletes
  // and renames there keep its names up to date.
  Result<std::string> ResolveHostPath(std::string_view path);

 private:
  // A directory's names, as first read.
  struct Listing {
    std::string host;  // "" for the current directory
    bool listed = false;
    bool exists = false;
    int error = 0;  // why it could not be read
    std::vector<std::string> names;

    // The name on disk that `name` stands for, exactly or in another letter
    // case; null when there is none.
    const std::string* Find(std::string_view name) const;
  };
  // A program path's host path, with the listing of its directory and its
  // name there (none for a path that names no file in a directory).
  struct Resolved {
    std::string host;
    Listing* directory = nullptr;
    bool directory_exists = false;  // as the listing found it
    std::string name;
  };

  Result<Resolved> Resolve(std::string_view path);
  // The listing of the directory that the program spells `spelled` ("" for
  // the current one); reads it when first asked. Called with
  // listings_mutex_ held.
  Result<Listing*> DirectoryListing(const std::string& spelled);
  // Records in the listing that the file is there, or gone.
  void Created(const Resolved& file);
  void Removed(const Resolved& file);
  Result<std::vector<DirEntry>> ListHere(
      const std::span<const std::string_view>* patterns);

  // The host path with every component as the program spells it.
  Result<std::string> SpelledHostPath(std::string_view path) const;

  std::mutex listings_mutex_;
  std::map<std::string, Listing> listings_;  // by the directory as spelled
  DriveLookup drives_;
};

}  // namespace zorvikan::platform
