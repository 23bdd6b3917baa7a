// Tally tables indexed by name.
#include "gather/name_table.hpp"

#include <cstring>

namespace zorvikan::gather {
namespace {

constexpr size_t kInitialSlots = 64;
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;

uint64_t Load64(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

uint64_t Load32(const char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// `size` (0 to 8) bytes as a zero-padded word, read with whole-word loads
// that overlap rather than byte by byte.
uint64_t PartialWord(const char* bytes, size_t size) {
  if (size >= 4) {
    return Load32(bytes) | Load32(bytes + size - 4) << (8 * (size - 4));
  }
  if (size == 0) return 0;
  return static_cast<uint64_t>(static_cast<unsigned char>(bytes[0])) |
         static_cast<uint64_t>(static_cast<unsigned char>(bytes[size / 2]))
             << (8 * (size / 2)) |
         static_cast<uint64_t>(static_cast<unsigned char>(bytes[size - 1]))
             << (8 * (size - 1));
}

// The first 16 bytes of a name, zero-padded: what a slot keeps.
struct LeadingWords {
  explicit LeadingWords(std::string_view name) {
    const char* bytes = name.data();
    const size_t size = name.size();
    if (size > 8) {
      first = Load64(bytes);
      second = size >= 16 ? Load64(bytes + 8)
                          : Load64(bytes + size - 8) >> (8 * (16 - size));
    } else {
      first = PartialWord(bytes, size);
    }
  }
  uint64_t first = 0;
  uint64_t second = 0;
};

uint64_t Mix(uint64_t hash, uint64_t word) {
  hash = (hash ^ word) * kMultiplier;
  return hash ^ (hash >> 29);
}

// Every line of a log looks up two names, mostly short addresses and area
// tags: a few multiplications over whole words cost less than a general
// string hash.
uint64_t HashName(std::string_view name, const LeadingWords& words) {
  uint64_t hash = Mix((name.size() + 1) * kMultiplier, words.first);
  hash = Mix(hash, words.second);
  if (name.size() > 16) {
    size_t at = 16;
    for (; at + 8 < name.size(); at += 8)
      hash = Mix(hash, Load64(name.data() + at));
    // The last eight bytes, overlapping the words before them.
    hash = Mix(hash, Load64(name.data() + name.size() - 8));
  }
  return hash ^ (hash >> 32);
}

}  // namespace

NameTable::Entry* NameTable::Find(std::string_view name) {
  if (slots_.empty()) return nullptr;
  const LeadingWords words(name);
  const uint64_t hash = HashName(name, words);
  const auto tag = static_cast<uint32_t>(hash >> 32);
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.entry == 0) return nullptr;
    if (slot.tag != tag || slot.size != name.size() ||
        slot.first != words.first || slot.second != words.second) {
      continue;
    }
    Entry& entry = entries_[slot.entry - 1];
    if (name.size() <= 16 || entry.name == name) return &entry;
  }
}

void NameTable::Add(std::string_view name, std::string_view network,
                    uint64_t count) {
  if (slots_.empty()) slots_.resize(kInitialSlots);
  entries_.push_back(Entry{std::string(name), count, std::string(network)});
  const LeadingWords words(name);
  const uint64_t hash = HashName(name, words);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  while (slots_[at].entry != 0) at = (at + 1) & mask;
  slots_[at] =
      Slot{words.first, words.second, static_cast<uint32_t>(hash >> 32),
           static_cast<uint32_t>(name.size()),
           static_cast<uint32_t>(entries_.size())};
  if (2 * entries_.size() > slots_.size()) Grow();
}

void NameTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.entry == 0) continue;
    // The slot's position came from the hash's low half; the new one needs
    // one more bit of it.
    size_t at = HashName(entries_[slot.entry - 1].name,
                         LeadingWords(entries_[slot.entry - 1].name)) &
                mask;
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
