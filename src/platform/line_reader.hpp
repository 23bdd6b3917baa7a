// Reads text lines from a file in large blocks, without an allocation per line.
// A line ends at LF or CR LF; Ctrl-Z bytes belong to no line.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file_system.hpp"

namespace zorvikan::platform {

class LineReader {
 public:
  static constexpr size_t kDefaultBlock = size_t{256} * 1024;

  // Lines longer than `block` bytes are cut to their first `block` bytes; the
  // rest of such a line is skipped, so memory stays bounded.
  explicit LineReader(InputFile& file, size_t block = kDefaultBlock);

  // The next line without its line end, valid until the next call; nothing at
  // the end of the file.
  [[nodiscard]] Result<std::optional<std::string_view>> Next();

  // Hands each line from here to the end of the file to `visit` (a
  // Status(std::string_view)), the lines Next would give, and stops at the
  // first error. A log has a million lines: those that lie whole in the
  // block are taken out here, without a call of Next and its result for
  // each.
  template <typename Visit>
  [[nodiscard]] Status ForEachLine(Visit&& visit) {
    for (;;) {
      while (!skipping_) {
        const char* start = buffer_.get() + begin_;
        const void* nl = std::memchr(start, '\n', end_ - begin_);
        if (nl == nullptr) break;
        const auto length =
            static_cast<size_t>(static_cast<const char*>(nl) - start);
        begin_ += length + 1;
        if (Status s = visit(QuickClean({start, length})); !s) return s;
      }
      Result<std::optional<std::string_view>> line = Next();
      if (!line) return line.error();
      if (!*line) return Status::Ok();
      if (Status s = visit(**line); !s) return s;
    }
  }

 private:
  std::string_view QuickClean(std::string_view line) {
    if (holds_ctrl_z_) return Clean(line);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::string_view Clean(std::string_view line);
  [[nodiscard]] Status Fill();

  InputFile& file_;
  // Left uninitialised: a reader is made for every small configuration file
  // too, and clearing the whole block each time cost more than reading them.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool skipping_ = false;
  // Whether the bytes in the buffer hold a Ctrl-Z; most files have none, and
  // then no line needs to be searched for one.
  bool holds_ctrl_z_ = false;
  std::string scratch_;
};

}  // namespace zorvikan::platform
