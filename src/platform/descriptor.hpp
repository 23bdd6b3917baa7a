// An open file descriptor of the platform's own files, and writing to one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.hpp"

namespace zorvikan::platform {

// Keeps a descriptor and closes it once: when it goes, or by Close, which
// reports what closing found.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor kept, and keeps `fd` instead.
  void Reset(int fd = -1);
  // Whether closing the descriptor succeeded.
  bool Close();

 private:
  int fd_;
};

// Writes every byte of `bytes` to `fd`, at `offset` or, when it is negative,
// where the file stands, and again after a signal cut a write short. An error
// names `path`, after `context` when there is one.
[[nodiscard]] Status WriteAll(int fd, const std::string& path,
                              std::string_view bytes, int64_t offset,
                              const std::string& context);

}  // namespace zorvikan::platform
