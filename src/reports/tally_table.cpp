// Summing tallies per name.
#include "reports/tally_table.hpp"

#include <cstdint>
#include <cstring>

namespace zorvikan::reports {
namespace {

constexpr size_t kInitialSlots = 64;

constexpr uint64_t kEightSpaces = 0x2020202020202020;

// Leading and trailing spaces removed. It runs once per record, and stored
// names are mostly padding, so the padding is skipped eight bytes at a time.
std::string_view TrimmedName(std::string_view field) {
  size_t end = field.size();
  while (end >= 8) {
    uint64_t word;
    std::memcpy(&word, field.data() + end - 8, 8);
    if (word != kEightSpaces) break;
    end -= 8;
  }
  while (end > 0 && field[end - 1] == ' ') --end;
  size_t begin = 0;
  while (begin < end && field[begin] == ' ') ++begin;
  return field.substr(begin, end - begin);
}

}  // namespace

void TallyTable::Add(std::string_view name_field, int64_t count) {
  const std::string_view key = TrimmedName(name_field);
  total_ += count;
  if (slots_.empty()) slots_.resize(kInitialSlots);
  const size_t hash = std::hash<std::string_view>{}(key);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.entry == 0) {
      // Two looks at most, on average, while the table is at most half full.
      slot = Slot{hash, entries_.size() + 1};
      keys_.emplace_back(key);
      entries_.push_back(TallyEntry{std::string(name_field), count});
      if (2 * entries_.size() > slots_.size()) Grow();
      return;
    }
    if (slot.hash == hash && keys_[slot.entry - 1] == key) {
      entries_[slot.entry - 1].count += count;
      return;
    }
  }
}

void TallyTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == 0) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].entry != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace zorvikan::reports
