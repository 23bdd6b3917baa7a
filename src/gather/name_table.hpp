// A tally table of one gathering run: names with their counts and networks,
// looked up by name, kept in the order the names were first accepted (the
// order of the report rows and the records).
#pragma once

#include <cstdint>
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

// Names numbered in the order they were first met: 0, 1, 2, ...
class NameIds {
 public:
  // The number of `name`, numbering it when new.
  [[gnu::always_inline]] uint32_t Intern(std::string_view name) {
    const store::NameKey key(name);
    const size_t found = index_.Find(
        key, name,
        [this](size_t at) -> std::string_view { return names_[at]; });
    if (found != store::NameIndex::kNone) return static_cast<uint32_t>(found);
    index_.Insert(key, names_.size());
    names_.emplace_back(name);
    return static_cast<uint32_t>(names_.size() - 1);
  }
  const std::string& name(uint32_t id) const { return names_[id]; }
  size_t size() const { return names_.size(); }

 private:
  std::vector<std::string> names_;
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
