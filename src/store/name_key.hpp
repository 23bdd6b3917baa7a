// The key the tally tables look a name up by: the name's first 16 bytes as two
// words and a hash of all its bytes. A gathering run looks up two names for
// every log line and a report one for every record, mostly addresses and area
// tags of 16 bytes or fewer: their keys are whole-word loads and one
// multiplication.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace zorvikan::store {

namespace name_key {

[[gnu::always_inline]] inline uint64_t Load64(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

[[gnu::always_inline]] inline uint64_t Load32(const char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// `size` (0 to 8) bytes as a zero-padded word, read with loads that overlap
// rather than byte by byte.
[[gnu::always_inline]] inline uint64_t PartialWord(const char* bytes,
                                                   size_t size) {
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

// The two halves of the full product of two words, folded into one: every
// bit of each word reaches every bit of the result, for one multiplication.
inline uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline constexpr uint64_t kSeed0 = 0x9E3779B97F4A7C15;
inline constexpr uint64_t kSeed1 = 0xD6E8FEB86659FD93;

}  // namespace name_key

// Whether `a` and `b`, both `size` bytes long, hold the same bytes. A name of
// 16 bytes or fewer is compared with a few loads that overlap, as its key is
// made, rather than by a call.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b,
                                             size_t size) {
  using name_key::Load32;
  using name_key::Load64;
  if (size > 16) return std::memcmp(a, b, size) == 0;
  if (size > 8) {
    return Load64(a) == Load64(b) &&
           Load64(a + size - 8) == Load64(b + size - 8);
  }
  return name_key::PartialWord(a, size) == name_key::PartialWord(b, size);
}

struct NameKey {
  // Inlined where a name is looked up: the key's words then stay in
  // registers for the comparisons that follow.
  [[gnu::always_inline]] explicit NameKey(std::string_view name)
      : size(name.size()) {
    using name_key::Load64;
    const char* bytes = name.data();
    if (size > 8) {
      first = Load64(bytes);
      second = size >= 16 ? Load64(bytes + 8)
                          : Load64(bytes + size - 8) >> (8 * (16 - size));
    } else {
      first = name_key::PartialWord(bytes, size);
    }
    using name_key::Fold;
    using name_key::kSeed0;
    using name_key::kSeed1;
    hash = Fold(first ^ kSeed0, second ^ kSeed1 ^ size);
    if (size > 16) {
      for (size_t at = 16; at + 8 < size; at += 8)
        hash = Fold(hash ^ Load64(bytes + at) ^ kSeed0, kSeed1);
      // The last eight bytes, overlapping the words before them.
      hash = Fold(hash ^ Load64(bytes + size - 8) ^ kSeed0, kSeed1);
    }
  }

  // Equal for equal names; for names of 16 bytes or fewer only then.
  bool SameWords(const NameKey& other) const {
    return size == other.size && first == other.first && second == other.second;
  }

  uint64_t first = 0;   // bytes 0 to 7, zero-padded
  uint64_t second = 0;  // bytes 8 to 15
  uint64_t hash = 0;
  size_t size;
};

// An open-addressing index from names to the positions of their entries in
// a table that keeps them in order. A slot is eight bytes: the low half of
// the name's hash, which also places it, and the position. A run or a report
// may meet millions of distinct names, so the index holds no name of its
// own: a slot whose hash matches is confirmed by the name its entry gives.
class NameIndex {
 public:
  static constexpr size_t kNone = ~size_t{0};

  // The position of the entry named `name`, whose key is `key`, or kNone.
  // `name_of(position)` gives an entry's name.
  template <typename NameOf>
  [[gnu::always_inline]] size_t Find(const NameKey& key, std::string_view name,
                                     NameOf&& name_of) const {
    return FindWhere(key, [&](size_t position) {
      const std::string_view stored = name_of(position);
      return stored.size() == name.size() &&
             SameBytes(stored.data(), name.data(), name.size());
    });
  }
  // The same, `same(position)` telling whether the entry at a position
  // whose hash matches is the one looked for.
  template <typename Same>
  [[gnu::always_inline]] size_t FindWhere(const NameKey& key,
                                          Same&& same) const {
    if (used_ == 0) return kNone;
    const Slot* const slots = slots_.get();
    const auto hash = static_cast<uint32_t>(key.hash);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots[at];
      if (slot.entry == 0) return kNone;
      if (slot.hash == hash && same(slot.entry - 1)) return slot.entry - 1;
    }
  }

  // Records `position` for a name that is not in the index yet.
  void Insert(const NameKey& key, size_t position) {
    if (!slots_) Allocate(kInitialSlots);
    Place(Slot{static_cast<uint32_t>(key.hash),
               static_cast<uint32_t>(position + 1)});
    if (2 * ++used_ > mask_ + 1) Grow();
  }

  size_t size() const { return used_; }

  // Frees the slots; the index is empty afterwards.
  void Clear() {
    slots_.reset();
    mask_ = 0;
    used_ = 0;
  }

 private:
  static constexpr size_t kInitialSlots = 64;

  struct Slot {
    uint32_t hash;
    uint32_t entry;  // position plus 1; 0 marks a free slot
  };

  void Allocate(size_t slots) {
    slots_ = std::make_unique<Slot[]>(slots);
    mask_ = slots - 1;
  }

  void Place(const Slot& slot) {
    size_t at = slot.hash & mask_;
    while (slots_[at].entry != 0) at = (at + 1) & mask_;
    slots_[at] = slot;
  }

  // The table doubles. Positions come from the 32 bits kept, so it stops
  // growing at 2^32 slots, past what a position of 32 bits can fill.
  void Grow() {
    const size_t old_size = mask_ + 1;
    if (old_size >= (size_t{1} << 32)) return;
    std::unique_ptr<Slot[]> old = std::move(slots_);
    Allocate(old_size * 2);
    for (size_t i = 0; i < old_size; ++i) {
      if (old[i].entry != 0) Place(old[i]);
    }
  }

  std::unique_ptr<Slot[]> slots_;  // a power of two in size, at most half used
  size_t mask_ = 0;                // the size less 1
  size_t used_ = 0;
};

}  // namespace zorvikan::store
