// A file system that passes every operation to another one; test doubles
// derive from it and override only the operations they change.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.hpp"

namespace zorvikan::testing {

// Holds one reference to another file system and answers the calls it overrides by making the same
// call there, with the arguments and the result, errors included, passed on unaltered. It keeps no
// other state, so a derived class sees an operation before the inner one does and chooses whether
// to call the version here. Open files and locks come straight from the inner file system: reads
// and writes on them do not come back through this object, and a double that wants to change those
// must wrap what the open returns.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  explicit ForwardingFileSystem(platform::FileSystem& inner) : inner_(inner) {}

  platform::Result<std::unique_ptr<platform::InputFile>> OpenInput(
      std::string_view path) override {
    return inner_.OpenInput(path);
  }
  platform::Result<std::unique_ptr<platform::OutputFile>> OpenOutput(
      std::string_view path) override {
    return inner_.OpenOutput(path);
  }
  platform::Result<std::unique_ptr<platform::OutputFile>> OpenAppend(
      std::string_view path) override {
    return inner_.OpenAppend(path);
  }
  platform::Result<std::unique_ptr<platform::RandomFile>> OpenRandom(
      std::string_view path, platform::Access access) override {
    return inner_.OpenRandom(path, access);
  }
  platform::Result<std::optional<uint64_t>> FileSize(
      std::string_view path) override {
    return inner_.FileSize(path);
  }
  platform::Status Remove(std::string_view path) override {
    return inner_.Remove(path);
  }
  // Calls the inner Discard, not this object's Remove, so a double that overrides Remove alone is
  // not asked about discards.
  platform::Status Discard(std::string_view path) override {
    return inner_.Discard(path);
  }
  platform::Status Rename(std::string_view from, std::string_view to) override {
    return inner_.Rename(from, to);
  }
  platform::Result<std::vector<platform::DirEntry>> ListCurrentDirectory()
      override {
    return inner_.ListCurrentDirectory();
  }
  platform::Result<std::vector<std::string>> ListDirectory(
      std::string_view path) override {
    return inner_.ListDirectory(path);
  }
  std::string CurrentDirectoryName() override {
    return inner_.CurrentDirectoryName();
  }
  platform::Result<std::unique_ptr<platform::FileLock>> Lock(
      std::string_view path, int wait_ms,
      const platform::LockWaitNotice& waiting) override {
    return inner_.Lock(path, wait_ms, waiting);
  }

 private:
  // Not owned: the inner file system must outlive this object.
  platform::FileSystem& inner_;
};

}  // namespace zorvikan::testing
