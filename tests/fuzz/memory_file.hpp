// Files over a byte string, for the fuzz targets (no test framework there).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/file_system.hpp"

namespace zorvikan::fuzzing {

// Two in-memory files implement the platform file interfaces, each over a string it owns.
// MemoryInput is read front to back and keeps its position between reads, while MemoryRandom keeps
// none and takes an offset with each read or write. No operation here returns an error.
class MemoryInput final : public platform::InputFile {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  platform::Result<size_t> Read(char* buffer, size_t size) override {
    // offset_ never passes the size, so the subtraction cannot wrap; at the end n is 0.
    const size_t n = std::min(size, bytes_.size() - offset_);
    bytes_.copy(buffer, n, offset_);
    offset_ += n;
    return n;
  }
  const std::string& path() const override { return path_; }

 private:
  std::string bytes_;
  size_t offset_ = 0;
  std::string path_ = "memory";
};

class MemoryRandom final : public platform::RandomFile {
 public:
  explicit MemoryRandom(std::string bytes) : bytes_(std::move(bytes)) {}
  platform::Result<uint64_t> Size() override {
    return static_cast<uint64_t>(bytes_.size());
  }
  platform::Result<size_t> ReadAt(uint64_t offset, char* buffer,
                                  size_t size) override {
    // Must precede the subtraction, which would wrap for an offset past the end.
    if (offset >= bytes_.size()) return size_t{0};
    const size_t n = std::min<size_t>(size, bytes_.size() - offset);
    bytes_.copy(buffer, n, offset);
    return n;
  }
  platform::Status WriteAt(uint64_t offset, std::string_view bytes) override {
    // Growing fills a gap with zero bytes: 2 bytes written at offset 5 of a 3-byte file make it 7
    // long, with bytes 3 and 4 zero.
    if (bytes_.size() < offset + bytes.size())
      bytes_.resize(offset + bytes.size());
    bytes_.replace(offset, bytes.size(), bytes);
    return platform::Status::Ok();
  }
  platform::Status Truncate(uint64_t size) override {
    bytes_.resize(size);
    return platform::Status::Ok();
  }
  platform::Status Sync() override { return platform::Status::Ok(); }
  const std::string& path() const override { return path_; }

 private:
  std::string bytes_;
  std::string path_ = "memory";
};

}  // namespace zorvikan::fuzzing
