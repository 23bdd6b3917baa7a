// What every file system does the same way.
#include "platform/file_system.hpp"

#include <new>

namespace zorvikan::platform {
namespace {

// Work that has run already.
class DoneAside final : public FileSystem::Aside {
 public:
  explicit DoneAside(Status status) : status_(std::move(status)) {}
  Status Wait() override { return status_; }

 private:
  Status status_;
};

}  // namespace

Result<std::unique_ptr<RandomFile>> FileSystem::OpenRandomIfExists(
    std::string_view path) {
  Result<std::optional<uint64_t>> size = FileSize(path);
  if (!size) return size.error();
  if (!*size) return std::unique_ptr<RandomFile>();
  return OpenRandom(path, Access::ReadOnly);
}

std::unique_ptr<FileSystem::Aside> FileSystem::RunAside(
    const std::function<Status()>& work) {
  return std::make_unique<DoneAside>(work());
}

}  // namespace zorvikan::platform
