// A file whose bytes are held in memory, read as a file is: a file read
// ahead into memory, read again by the code that reads files.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.hpp"

namespace zorvikan::platform {

class MemoryInputFile final : public InputFile {
 public:
  // The bytes outlive the file.
  explicit MemoryInputFile(std::string_view bytes, std::string path = "memory")
      : bytes_(bytes), path_(std::move(path)) {}
  Result<size_t> Read(char* buffer, size_t size) override {
    const size_t n = std::min(size, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  const std::string& path() const override { return path_; }

 private:
  std::string_view bytes_;
  std::string path_;
  size_t at_ = 0;
};

}  // namespace zorvikan::platform
