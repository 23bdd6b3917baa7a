// What every file system does the same way.
#include "platform/file_system.hpp"

#include "platform/dos_path.hpp"

namespace zorvikan::platform {
Result<std::unique_ptr<RandomFile>> FileSystem::OpenRandomIfExists(
    std::string_view path) {
  Result<std::optional<uint64_t>> size = FileSize(path);
  if (!size) return size.error();
  if (!*size) return std::unique_ptr<RandomFile>();
  return OpenRandom(path, Access::ReadOnly);
}

Result<std::vector<std::string>> FileSystem::ListDirectory(
    std::string_view path) {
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
