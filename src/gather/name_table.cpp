// Tally tables indexed by name.
#include "gather/name_table.hpp"

#include <cstring>

namespace zorvikan::gather {
namespace {

constexpr size_t kInitialSlots = 64;

// Every line of a log looks up two names, mostly short addresses and area
// tags: a few multiplications over whole words cost less than a general
// string hash.
uint64_t HashName(std::string_view name) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  const char* bytes = name.data();
  const size_t size = name.size();
  auto load = [bytes](size_t at) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    return word;
  };
  uint64_t hash = size * kMultiplier;
  uint64_t rest = 0;
  if (size >= 8) {
    for (size_t at = 0; at + 8 < size; at += 8) {
      hash = (hash ^ load(at)) * kMultiplier;
      hash ^= hash >> 29;
    }
    // The last eight bytes, overlapping the words before them.
    rest = load(size - 8);
  } else if (size >= 4) {
    uint32_t low;
    uint32_t high;
    std::memcpy(&low, bytes, 4);
    std::memcpy(&high, bytes + size - 4, 4);
    rest = low | (uint64_t{high} << 32);
  } else if (size > 0) {
    rest = static_cast<unsigned char>(bytes[0]) |
           static_cast<uint64_t>(static_cast<unsigned char>(bytes[size / 2]))
               << 8 |
           static_cast<uint64_t>(static_cast<unsigned char>(bytes[size - 1]))
               << 16;
  }
  hash = (hash ^ rest) * kMultiplier;
  return hash ^ (hash >> 32);
}

}  // namespace

NameTable::Entry* NameTable::Find(std::string_view name) {
  if (slots_.empty()) return nullptr;
  const uint64_t hash = HashName(name);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == 0) return nullptr;
    Entry& entry = entries_[slot.entry - 1];
    if (slot.hash == hash && entry.name == name) return &entry;
  }
}

void NameTable::Add(std::string_view name, std::string_view network,
                    uint64_t count) {
  if (slots_.empty()) slots_.resize(kInitialSlots);
  entries_.push_back(Entry{std::string(name), count, std::string(network)});
  const uint64_t hash = HashName(name);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  while (slots_[at].entry != 0) at = (at + 1) & mask;
  slots_[at] = Slot{hash, entries_.size()};
  if (2 * entries_.size() > slots_.size()) Grow();
}

void NameTable::Grow() {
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

uint64_t NameTable::Total() const {
  uint64_t total = 0;
  for (const Entry& entry : entries_) total += entry.count;
  return total;
}

}  // namespace zorvikan::gather
