// Sums of a statistics file's records by their name and network fields
// exactly as stored, padding included: the table a report looks every record
// up in. Trimming and the like-named fields it joins are left to whoever
// reads the table afterwards, once per distinct field.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zorvikan::reports {

namespace stored_key {

[[gnu::always_inline]] inline uint64_t Load64(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  return word;
}

[[gnu::always_inline]] inline uint64_t Load16(const char* bytes) {
  uint16_t word;
  std::memcpy(&word, bytes, 2);
  return word;
}

[[gnu::always_inline]] inline int16_t Int16At(const char* bytes) {
  return static_cast<int16_t>(Load16(bytes));
}

// Both halves of the full product, folded: every bit of each word reaches
// every bit of the result.
[[gnu::always_inline]] inline uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline constexpr std::array<uint64_t, 6> kSeeds = {
    0x9E3779B97F4A7C15, 0xD6E8FEB86659FD93, 0xC2B2AE3D27D4EB4F,
    0x165667B19E3779F9, 0x27D4EB2F165667C5, 0x94D049BB133111EB};

}  // namespace stored_key

// vtraf1.dat: Day, Count, Node (20 bytes), NetworkId. The key is the last
// 22 bytes of the record, Node and NetworkId as they lie.
struct SourceRecordKey {
  static constexpr size_t kRecordLength = 26;
  static constexpr size_t kKeyLength = 22;
  static constexpr size_t kNameLength = 20;
  static constexpr size_t kWords = 3;
  using Words = std::array<uint64_t, kWords>;

  static int16_t Day(const char* record) { return stored_key::Int16At(record); }
  static int16_t Count(const char* record) {
    return stored_key::Int16At(record + 2);
  }
  static std::array<char, 2> Network(const char* record) {
    return {record[24], record[25]};
  }
  // The key in words, loaded straight from the record; the last overlaps
  // the one before it.
  [[gnu::always_inline]] static Words Load(const char* record) {
    using stored_key::Load64;
    return {Load64(record + 4), Load64(record + 12), Load64(record + 18)};
  }
  [[gnu::always_inline]] static Words LoadKey(const char* key) {
    using stored_key::Load64;
    return {Load64(key), Load64(key + 8), Load64(key + 14)};
  }
  static void CopyKey(const char* record, char* key) {
    std::memcpy(key, record + 4, kKeyLength);
  }
  // A record holding a key's fields (day and count 0).
  static void RecordOf(const char* key, char* record) {
    std::memset(record, 0, 4);
    std::memcpy(record + 4, key, kKeyLength);
  }
  static std::string_view NameField(const char* key) {
    return {key, kNameLength};
  }
  static std::array<char, 2> NetworkField(const char* key) {
    return {key[20], key[21]};
  }
  [[gnu::always_inline]] static uint64_t Hash(const Words& w) {
    using stored_key::Fold;
    using stored_key::kSeeds;
    return Fold(w[0] ^ kSeeds[0], w[1] ^ kSeeds[1]) ^
           Fold(w[2] ^ kSeeds[2], kSeeds[3]);
  }
};

// vtraf2.dat and vtraf3.dat: Day, Area or Node (40 bytes), Count,
// NetworkId. The key is the name field and then the NetworkId.
struct NamedRecordKey {
  static constexpr size_t kRecordLength = 46;
  static constexpr size_t kKeyLength = 42;
  static constexpr size_t kNameLength = 40;
  static constexpr size_t kWords = 6;
  using Words = std::array<uint64_t, kWords>;

  static int16_t Day(const char* record) { return stored_key::Int16At(record); }
  static int16_t Count(const char* record) {
    return stored_key::Int16At(record + 42);
  }
  static std::array<char, 2> Network(const char* record) {
    return {record[44], record[45]};
  }
  [[gnu::always_inline]] static Words Load(const char* record) {
    using stored_key::Load16;
    using stored_key::Load64;
    return {Load64(record + 2),  Load64(record + 10), Load64(record + 18),
            Load64(record + 26), Load64(record + 34), Load16(record + 44)};
  }
  [[gnu::always_inline]] static Words LoadKey(const char* key) {
    using stored_key::Load16;
    using stored_key::Load64;
    return {Load64(key),      Load64(key + 8),  Load64(key + 16),
            Load64(key + 24), Load64(key + 32), Load16(key + 40)};
  }
  static void CopyKey(const char* record, char* key) {
    std::memcpy(key, record + 2, kNameLength);
    key[40] = record[44];
    key[41] = record[45];
  }
  static void RecordOf(const char* key, char* record) {
    std::memset(record, 0, kRecordLength);
    std::memcpy(record + 2, key, kNameLength);
    record[44] = key[40];
    record[45] = key[41];
  }
  static std::string_view NameField(const char* key) {
    return {key, kNameLength};
  }
  static std::array<char, 2> NetworkField(const char* key) {
    return {key[40], key[41]};
  }
  [[gnu::always_inline]] static uint64_t Hash(const Words& w) {
    using stored_key::Fold;
    using stored_key::kSeeds;
    return Fold(w[0] ^ kSeeds[0], w[1] ^ kSeeds[1]) ^
           Fold(w[2] ^ kSeeds[2], w[3] ^ kSeeds[3]) ^
           Fold(w[4] ^ kSeeds[4], w[5] ^ kSeeds[5]);
  }
};

// An open-addressing table whose slots hold the key bytes with the sums the
// loop over the records updates, so that a record costs one hash of a fixed
// size and, mostly, one slot. Entries are numbered in order of first
// appearance; what a record touches rarely (where it first appeared, a sum
// past 32 bits, trend columns) lies apart, by entry.
template <typename Layout>
class StoredKeyTable {
 public:
  struct Slot {
    char key[Layout::kKeyLength];
    int16_t last_day;  // the latest Day added to it, at least 0
    int32_t count;     // with the entry's `wide` sum, its count
    uint32_t entry;    // 1 + the entry's number; 0 marks a free slot
  };

  // `columns` sums more per entry (trend columns and the like), 0 for none.
  explicit StoredKeyTable(size_t columns = 0) : columns_(columns) {
    Allocate(kInitialSlots);
  }

  // The slot of the record's name and network; one met for the first time
  // takes a new entry, first appearing at record `number`.
  [[gnu::always_inline]] Slot& Find(const char* record, uint64_t number) {
    const typename Layout::Words words = Layout::Load(record);
    const uint64_t hash = Layout::Hash(words);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.entry == 0) [[unlikely]]
        return Insert(record, hash, number);
      if (Same(slot, words)) [[likely]]
        return slot;
    }
  }

  // Adds to a slot's count; a sum past 32 bits moves into the entry's wide
  // sum.
  [[gnu::always_inline]] void Add(Slot& slot, int64_t count) {
    const int64_t sum = slot.count + count;
    if (sum != static_cast<int32_t>(sum)) [[unlikely]] {
      Widen(slot, sum);
      return;
    }
    slot.count = static_cast<int32_t>(sum);
  }
  void AddWide(Slot& slot, int64_t count) { wide_[slot.entry - 1] += count; }

  // The extra sums of a slot's entry.
  int64_t* Columns(const Slot& slot) {
    return columns_sums_.data() + (slot.entry - 1) * columns_;
  }

  size_t size() const { return first_.size(); }
  // Entry `entry` (from 0, in order of first appearance).
  const Slot& Entry(size_t entry) const { return slots_[place_[entry]]; }
  int64_t Count(size_t entry) const {
    return wide_[entry] + slots_[place_[entry]].count;
  }
  uint64_t FirstRecord(size_t entry) const { return first_[entry]; }
  const int64_t* Columns(size_t entry) const {
    return columns_sums_.data() + entry * columns_;
  }

 private:
  static constexpr size_t kInitialSlots = 64;

  [[gnu::always_inline]] static bool Same(const Slot& slot,
                                          const typename Layout::Words& w) {
    const typename Layout::Words stored = Layout::LoadKey(slot.key);
    uint64_t differ = 0;
    for (size_t i = 0; i < Layout::kWords; ++i) differ |= stored[i] ^ w[i];
    return differ == 0;
  }

  void Allocate(size_t slots) {
    slots_ = std::make_unique<Slot[]>(slots);
    mask_ = slots - 1;
  }

  size_t FreeSlot(uint64_t hash) const {
    size_t at = hash & mask_;
    while (slots_[at].entry != 0) at = (at + 1) & mask_;
    return at;
  }

  [[gnu::noinline]] Slot& Insert(const char* record, uint64_t hash,
                                 uint64_t number) {
    // At most three quarters used.
    if (4 * (first_.size() + 1) > 3 * (mask_ + 1)) Grow();
    const size_t at = FreeSlot(hash);
    Slot& slot = slots_[at];
    Layout::CopyKey(record, slot.key);
    slot.last_day = 0;
    slot.count = 0;
    first_.push_back(number);
    wide_.push_back(0);
    place_.push_back(static_cast<uint32_t>(at));
    columns_sums_.resize(columns_sums_.size() + columns_, 0);
    slot.entry = static_cast<uint32_t>(first_.size());
    return slot;
  }

  [[gnu::noinline]] void Widen(Slot& slot, int64_t sum) {
    wide_[slot.entry - 1] += sum;
    slot.count = 0;
  }

  void Grow() {
    const size_t old_size = mask_ + 1;
    std::unique_ptr<Slot[]> old = std::move(slots_);
    Allocate(old_size * 2);
    for (size_t i = 0; i < old_size; ++i) {
      const Slot& slot = old[i];
      if (slot.entry == 0) continue;
      const size_t at = FreeSlot(Layout::Hash(Layout::LoadKey(slot.key)));
      slots_[at] = slot;
      place_[slot.entry - 1] = static_cast<uint32_t>(at);
    }
  }

  size_t columns_;
  std::unique_ptr<Slot[]> slots_;  // a power of two of them
  size_t mask_ = 0;
  std::vector<uint64_t> first_;  // by entry: the record it first appeared in
  std::vector<int64_t> wide_;    // by entry: what its slot's count moved out
  std::vector<uint32_t> place_;  // by entry: its slot
  std::vector<int64_t> columns_sums_;  // by entry, `columns_` each
};

}  // namespace zorvikan::reports
