// The file system of the host, reached through POSIX calls, with DOS path
// rules:
// "\" separators, mapped drive letters and case-blind name lookup.
#pragma once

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
  std::vector<Status> SyncTogether(std::span<RandomFile* const> files) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Result<std::vector<DirEntry>> ListCurrentDirectory() override;
  Result<std::vector<std::string>> ListDirectory(
      std::string_view path) override;
  std::string CurrentDirectoryName() override;
  std::optional<std::string> HostPathOf(std::string_view path) override;
  Result<std::unique_ptr<FileLock>> Lock(
      std::string_view path, int wait_ms,
      const LockWaitNotice& waiting) override;

  // The host path that a program path names: every component that exists in
  // some letter case is spelled as on disk (an exact match wins); the rest
  // keep the program's spelling.
  Result<std::string> ResolveHostPath(std::string_view path) const;

 private:
  // The host path with every component as the program spells it.
  Result<std::string> SpelledHostPath(std::string_view path) const;

  DriveLookup drives_;
};

}  // namespace zorvikan::platform
