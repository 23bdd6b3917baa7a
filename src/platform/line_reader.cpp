// Block-buffered line reading.
#include "platform/line_reader.hpp"

#include <algorithm>
#include <cstring>

namespace zorvikan::platform {

namespace {
// Reads an InputFile block by block and hands out its lines without their line ends. Next looks
// for a newline between begin_ and end_; without one it calls Fill for more bytes, or Grow when
// the block is full and may still get longer. Clean takes off a trailing CR and any Ctrl-Z. A line
// is a view into the buffer or scratch_, so it must be used before the next call.
constexpr char kCtrlZ = '\x1a';
}

LineReader::LineReader(InputFile& file, size_t block)
    : file_(file),
      owned_(
          std::make_unique_for_overwrite<char[]>(std::min(block, kFirstBlock))),
      buffer_(owned_.get()),
      capacity_(std::min(block, kFirstBlock)),
      storage_(capacity_),
      longest_(block) {}

// The caller's buffer must outlive its use here; Grow moves to owned memory only once `size` bytes
// are too few.
LineReader::LineReader(InputFile& file, char* buffer, size_t size,
                       size_t longest)
    : file_(file),
      buffer_(buffer),
      capacity_(std::min({size, longest, kFirstBlock})),
      storage_(size),
      longest_(longest) {}

void LineReader::Grow() {
  const size_t capacity = std::min(longest_, 2 * capacity_);
  if (capacity <= storage_) {
    capacity_ = capacity;  // the block holds more than was read into it
    return;
  }
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  // The copy comes before owned_ is replaced, as buffer_ may point into the old block.
  std::memcpy(grown.get(), buffer_ + begin_, end_ - begin_);
  end_ -= begin_;
  // base_ goes up by what begin_ loses, so their sum stays the same.
  base_ += begin_;
  begin_ = 0;
  owned_ = std::move(grown);
  buffer_ = owned_.get();
  capacity_ = capacity;
  storage_ = capacity;
}

Status LineReader::Fill() {
  // Only the bytes kept and the bytes read need a look for a Ctrl-Z.
  size_t unchecked = end_;
  if (begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    base_ += begin_;
    begin_ = 0;
    // The kept bytes now stand at the front and are searched again, so a Ctrl-Z in a line already
    // dropped no longer counts.
    unchecked = 0;
    holds_ctrl_z_ = false;
  }
  // There must be room left: a read of 0 bytes would be taken for the end of the file.
  Result<size_t> n = file_.Read(buffer_ + end_, capacity_ - end_);
  if (!n) return n.error();
  if (*n == 0) eof_ = true;
  end_ += *n;
  holds_ctrl_z_ = holds_ctrl_z_ || std::memchr(buffer_ + unchecked, kCtrlZ,
                                               end_ - unchecked) != nullptr;
  return Status::Ok();
}

std::string_view LineReader::Clean(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!holds_ctrl_z_ ||
      std::memchr(line.data(), kCtrlZ, line.size()) == nullptr) {
    return line;
  }
  scratch_.clear();
  for (char c : line) {
    if (c != kCtrlZ) scratch_ += c;
  }
  return scratch_;
}

// Call this only while a skip is pending, or it drops a whole line. At the end of the file
// skipping_ stays set, and Next then gives nothing.
Status LineReader::FinishSkip() {
  for (;;) {
    const char* start = buffer_ + begin_;
    if (const void* nl = std::memchr(start, '\n', end_ - begin_)) {
      begin_ += static_cast<size_t>(static_cast<const char*>(nl) - start) + 1;
      skipping_ = false;
      return Status::Ok();
    }
    begin_ = end_;
    if (eof_) return Status::Ok();
    if (Status filled = Fill(); !filled) return filled;
  }
}

Result<std::optional<std::string_view>> LineReader::Next() {
  for (;;) {
    const char* start = buffer_ + begin_;
    const size_t available = end_ - begin_;
    if (const void* nl = std::memchr(start, '\n', available)) {
      const size_t length =
          static_cast<size_t>(static_cast<const char*>(nl) - start);
      begin_ += length + 1;
      if (skipping_) {
        skipping_ = false;
        continue;
      }
      return std::optional<std::string_view>(Clean({start, length}));
    }
    if (eof_) {
      if (available == 0 || skipping_) return std::optional<std::string_view>();
      begin_ = end_;
      std::string_view line = Clean({start, available});
      // A file ending in "abc\r\n" and a Ctrl-Z gives no extra empty line after "abc".
      const bool only_ctrl_z = std::all_of(start, start + available,
                                           [](char c) { return c == kCtrlZ; });
      if (only_ctrl_z) return std::optional<std::string_view>();
      return std::optional<std::string_view>(line);
    }
    if (available == capacity_ && capacity_ < longest_ && !skipping_) {
      Grow();
      continue;
    }
    if (available == capacity_) {
      // A line longer than the longest kept: hand out what fits and skip the
      // rest.
      begin_ = end_;
      // With longest_ at 4, "abcdefgh\nxy" gives "abcd", then drops "efgh" here without handing it
      // out, and the newline ends the skip so that "xy" comes next.
      const bool was_skipping = skipping_;
      skipping_ = true;
      if (!was_skipping)
        return std::optional<std::string_view>(Clean({start, available}));
      continue;
    }
    if (Status filled = Fill(); !filled) return filled.error();
  }
}

}  // namespace zorvikan::platform
