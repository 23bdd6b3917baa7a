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

  // Puts a new name behind the last entry.
  void Add(std::string_view name, std::string_view network, uint64_t count);

  const std::vector<Entry>& entries() const { return entries_; }
  // The sum of all counts.
  uint64_t Total() const;

 private:
  std::vector<Entry> entries_;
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
