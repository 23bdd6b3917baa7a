// A tally table of one gathering run: names with their counts and networks,
// looked up by name, kept in the order the names were first accepted (the
// order of the report rows and the records).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/name_key.hpp"

namespace zorvikan::gather {

class NameTable {
 public:
  struct Entry {
    std::string name;
    uint64_t count = 0;
    std::string network;
  };

  // The entry of `name` (compared exactly), or nullptr. Valid until the next
  // Add.
  Entry* Find(std::string_view name);

  // Puts a new name behind the last entry; gives its position.
  size_t Add(std::string_view name, std::string_view network, uint64_t count);

  const std::vector<Entry>& entries() const { return entries_; }
  Entry& at(size_t position) { return entries_[position]; }
  // The sum of all counts.
  uint64_t Total() const;

 private:
  std::vector<Entry> entries_;
  store::NameIndex index_;
};

// Names numbered in the order they were first met: 0, 1, 2, ... A name once
// numbered stays where it is: the thread that numbers names may go on adding
// more while another reads those numbered before (the two agreeing, through
// a lock, on how many those are).
class NameIds {
 public:
  // The number of `name`, numbering it when new.
  [[gnu::always_inline]] uint32_t Intern(std::string_view name) {
    return Intern(name, [] {});
  }
  // The same, calling `on_new()` when the name is numbered now.
  template <typename OnNew>
  [[gnu::always_inline]] uint32_t Intern(std::string_view name,
                                         OnNew&& on_new) {
    const store::NameKey key(name);
    const size_t found =
        index_.Find(key, name, [this](size_t at) -> std::string_view {
          return this->name(static_cast<uint32_t>(at));
        });
    if (found != store::NameIndex::kNone) return static_cast<uint32_t>(found);
    index_.Insert(key, size_);
    Add(name);
    on_new();
    return static_cast<uint32_t>(size_++);
  }
  [[gnu::always_inline]] const std::string& name(uint32_t id) const {
    const Place at = PlaceOf(id);
    return chunks_[at.chunk][at.index];
  }
  size_t size() const { return size_; }

 private:
  static constexpr uint64_t kFirstChunk = 256;

  struct Place {
    size_t chunk;
    size_t index;
  };
  // Chunk k holds kFirstChunk << k names, from kFirstChunk * (2^k - 1) on.
  [[gnu::always_inline]] static Place PlaceOf(uint64_t id) {
    const auto chunk =
        static_cast<size_t>(std::bit_width(id / kFirstChunk + 1) - 1);
    return {chunk, static_cast<size_t>(id - kFirstChunk *
                                                ((uint64_t{1} << chunk) - 1))};
  }

  void Add(std::string_view name) {
    const Place at = PlaceOf(size_);
    std::unique_ptr<std::string[]>& names = chunks_[at.chunk];
    if (!names)
      names = std::make_unique<std::string[]>(kFirstChunk << at.chunk);
    names[at.index] = name;
  }

  // Chunks double in size, so that 32 of them hold more names than a 32-bit
  // number can tell apart.
  std::array<std::unique_ptr<std::string[]>, 32> chunks_;
  size_t size_ = 0;
  store::NameIndex index_;
};

// The largest count one statistics record holds.
inline constexpr uint64_t kMaxRecordCount = 32767;

// Calls `emit` with the counts of the records that together hold `count`:
// kMaxRecordCount each, then the remainder, so that a report summing them
// finds the true count.
template <typename Emit>
void ForEachRecordCount(uint64_t count, Emit&& emit) {
  while (count > kMaxRecordCount) {
    emit(static_cast<int16_t>(kMaxRecordCount));
    count -= kMaxRecordCount;
  }
  if (count > 0) emit(static_cast<int16_t>(count));
}

}  // namespace zorvikan::gather
