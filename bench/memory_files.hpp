// Files held in memory for the micro-benchmarks, so that they time the
// parsing and not the disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/memory_file.hpp"

namespace zorvikan::bench {

using platform::MemoryInputFile;

// Serves reads from a borrowed view of bytes and refuses writes and truncation, so code written
// against a RandomFile can run over a plain buffer. The bytes are not copied: the buffer behind
// the view must outlive this object.
class MemoryRandomFile final : public platform::RandomFile {
 public:
  explicit MemoryRandomFile(std::string_view bytes) : bytes_(bytes) {}
  platform::Result<uint64_t> Size() override { return bytes_.size(); }
  platform::Result<size_t> ReadAt(uint64_t offset, char* buffer,
                                  size_t size) override {
    // An offset at or past the end yields zero bytes instead of an error, and the test keeps the
    // subtraction below from wrapping. With 10 bytes held, reading 8 at offset 6 returns 4.
    if (offset >= bytes_.size()) return size_t{0};
    const size_t n = std::min<size_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  platform::Status WriteAt(uint64_t, std::string_view) override {
    return platform::MakeError(platform::kPermissionDenied, path_, "read only");
  }
  platform::Status Truncate(uint64_t) override {
    return platform::MakeError(platform::kPermissionDenied, path_, "read only");
  }
  platform::Status Sync() override { return platform::Status::Ok(); }
  const std::string& path() const override { return path_; }

 private:
  std::string_view bytes_;
  std::string path_ = "memory";
};

}  // namespace zorvikan::bench
