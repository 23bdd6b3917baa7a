// Reads text lines from a file in large blocks, without an allocation per line.
// A line ends at LF or CR LF; Ctrl-Z bytes belong to no line.
#pragma once

#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "platform/find_byte.hpp"

namespace zorvikan::platform {

class LineReader {
 public:
  static constexpr size_t kDefaultBlock = size_t{256} * 1024;
  // Reading starts with a block of this size at most; it grows, up to the
  // longest line kept, only for a line that does not fit.
  static constexpr size_t kFirstBlock = size_t{64} * 1024;

  // Lines longer than `block` bytes are cut to their first `block` bytes; the
  // rest of such a line is skipped, so memory stays bounded.
  explicit LineReader(InputFile& file, size_t block = kDefaultBlock);
  // Reads into the caller's `size` bytes at `buffer`, which outlive the
  // reader (a thread that reads one region after another keeps one block):
  // at most kFirstBlock bytes at a time while the lines fit, all `size` for
  // a longer one, and a block of its own beyond that; lines longer than
  // `longest` bytes are cut.
  LineReader(InputFile& file, char* buffer, size_t size,
             size_t longest = kDefaultBlock);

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
    return ForEachLineBefore(kNoEnd, visit);
  }
  // As ForEachLine, calling `before_read` (a Status()) whenever every line
  // read so far has been visited and the reader is to read on: a reader of
  // a pipe hands on what it has before it waits for more.
  template <typename Visit, typename BeforeRead>
  [[nodiscard]] Status ForEachLine(Visit&& visit, BeforeRead&& before_read) {
    return ForEachLineBefore(kNoEnd, visit, before_read);
  }

  // As ForEachLine, but only for the lines that begin before byte `end` of
  // what the reader reads (counted from the first byte it read): it stops
  // at the first line that begins at `end` or later. A line that begins
  // before `end` is read whole, however far it goes on.
  template <typename Visit>
  [[nodiscard]] Status ForEachLineBefore(uint64_t end, Visit&& visit) {
    return ForEachLineBefore(end, visit, [] { return Status::Ok(); });
  }
  template <typename Visit, typename BeforeRead>
  [[nodiscard]] Status ForEachLineBefore(uint64_t end, Visit&& visit,
                                         BeforeRead&& before_read) {
    for (;;) {
      if (skipping_) {
        if (Status s = FinishSkip(); !s) return s;
        if (skipping_) return Status::Ok();  // the file ended in the line
      }
      // The line feeds of the 64 bytes from `window` on, those before `at`
      // cleared: a line of some 55 bytes takes a bit scan, not a call. The
      // last bytes of the block, fewer than 64, are searched one line at a
      // time. The positions stay in locals, which `visit` cannot touch.
      const char* const buffer = buffer_;
      const size_t filled = end_;
      const uint64_t before = end > base_ ? end - base_ : 0;
      size_t at = begin_;
      size_t window = at;
      uint64_t feeds = filled - at >= 64 ? ByteMask64(buffer + at, '\n') : 0;
      while (at < before) {
        while (feeds == 0 && filled - window >= 128) {
          window += 64;
          feeds = ByteMask64(buffer + window, '\n');
        }
        size_t nl = 0;
        if (feeds != 0) {
          nl = window + static_cast<size_t>(std::countr_zero(feeds));
          feeds &= feeds - 1;
        } else {
          const void* found = std::memchr(buffer + at, '\n', filled - at);
          if (found == nullptr) break;
          nl = static_cast<size_t>(static_cast<const char*>(found) - buffer);
          window = filled;  // past the bytes the mask covers
        }
        const std::string_view line(buffer + at, nl - at);
        at = nl + 1;
        begin_ = at;
        if (Status s = visit(QuickClean(line)); !s) return s;
      }
      if (base_ + begin_ >= end) return Status::Ok();
      if (Status s = before_read(); !s) return s;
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
  // Doubles the block, up to longest_, keeping what it holds.
  void Grow();
  // Passes over the rest of a line that was cut, up to its line end or the
  // end of the file (then skipping_ stays set).
  [[nodiscard]] Status FinishSkip();

  static constexpr uint64_t kNoEnd = ~uint64_t{0};

  InputFile& file_;
  // Left uninitialised: a reader is made for every small configuration file
  // too, and clearing the whole block each time cost more than reading them.
  std::unique_ptr<char[]> owned_;
  char* buffer_;
  size_t capacity_;  // the bytes read into buffer_ at most
  size_t storage_;   // the bytes buffer_ holds
  size_t longest_;
  uint64_t base_ = 0;  // how many bytes were read before buffer_[0]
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
