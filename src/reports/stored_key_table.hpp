// Sums of a statistics file's records by their name and network fields
// exactly as stored, padding included: the table a report looks every record
// up in. Trimming and the like-named fields it joins are left to whoever
// reads the table afterwards, once per distinct field.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "store/name_key.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {

namespace stored_key {

using store::name_key::Load64;

[[gnu::always_inline]] inline uint64_t Load16(const char* bytes) {
  uint16_t word;
  std::memcpy(&word, bytes, 2);
  return word;
}

[[gnu::always_inline]] inline int16_t Int16At(const char* bytes) {
  return static_cast<int16_t>(Load16(bytes));
}

using store::name_key::Fold;
inline constexpr std::array<uint64_t, 2> kSeeds = {store::name_key::kSeed0,
                                                   store::name_key::kSeed1};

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
  // The bytes of a key from its words.
  static void StoreKey(const Words& w, char* key) {
    std::memcpy(key, &w[0], 8);
    std::memcpy(key + 8, &w[1], 8);
    std::memcpy(key + 14, &w[2], 8);
  }
  static std::string_view NameField(const char* key) {
    return {key, kNameLength};
  }
  static std::array<char, 2> NetworkField(const char* key) {
    return {key[20], key[21]};
  }
  // One multiplication: the third word, turned, joins the second.
  [[gnu::always_inline]] static uint64_t Hash(const Words& w) {
    using stored_key::kSeeds;
    return stored_key::Fold(w[0] ^ kSeeds[0],
                            w[1] ^ std::rotl(w[2], 32) ^ kSeeds[1]);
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
  static void StoreKey(const Words& w, char* key) {
    for (size_t i = 0; i < 5; ++i) std::memcpy(key + 8 * i, &w[i], 8);
    std::memcpy(key + 40, &w[5], 2);
  }
  static std::string_view NameField(const char* key) {
    return {key, kNameLength};
  }
  static std::array<char, 2> NetworkField(const char* key) {
    return {key[40], key[41]};
  }
  // One multiplication: the words past the first two, turned, join them.
  // Most names are short, so those words are mostly spaces.
  [[gnu::always_inline]] static uint64_t Hash(const Words& w) {
    using stored_key::kSeeds;
    return stored_key::Fold(
        w[0] ^ std::rotl(w[2], 23) ^ std::rotl(w[4], 46) ^ kSeeds[0],
        w[1] ^ std::rotl(w[3], 23) ^ (w[5] << 40) ^ kSeeds[1]);
  }
};

// The two bytes of a NetworkId with its id left-justified: "4 ", " 4" and
// "4" all become "4 ", so that the pair is one key per trimmed id.
inline std::array<char, 2> NormalNetwork(const std::array<char, 2>& field) {
  if (field[0] == ' ') return {field[1], ' '};
  return field;
}

// The key of the row a stored key counts for: the NetworkId left-justified
// and the name with its spaces removed, padded again on the right, so that
// every stored key of one network and trimmed name gives the same bytes.
template <typename Layout>
void JoinedKeyOf(const char* stored, char* joined) {
  const std::array<char, 2> network =
      NormalNetwork(Layout::NetworkField(stored));
  const std::string_view name =
      store::TrimPaddedField(Layout::NameField(stored));
  std::memset(joined, ' ', Layout::kNameLength);
  std::memcpy(joined, name.data(), name.size());
  joined[Layout::kNameLength] = network[0];
  joined[Layout::kNameLength + 1] = network[1];
}

// A table of entries in order of first appearance, each the key bytes with
// the sums the loop over the records updates, and an open-addressing index
// of them: a record costs one hash of a fixed size, mostly one index slot
// and one entry. What a record touches rarely (where it first appeared, a
// sum past 32 bits, trend columns) lies apart, by entry. Reading the entries
// in order reads memory in order, as adding up the tables of several
// threads does.
template <typename Layout>
class StoredKeyTable {
 public:
  struct Entry {
    char key[Layout::kKeyLength];
    int16_t last_day;  // the latest Day added to it, at least 0
    int32_t count;     // with the entry's wide sum, its count
  };

  // `columns` sums more per entry (trend columns and the like), 0 for none.
  explicit StoredKeyTable(size_t columns = 0) : columns_(columns) {
    Allocate(kInitialSlots);
  }

  // The entry of the record's name and network, and its number; one met for
  // the first time is added, first appearing at record `number`.
  [[gnu::always_inline]] size_t Find(const char* record, uint64_t number) {
    return FindIn<false>(record, number);
  }
  // The same for a key as an entry holds it.
  size_t FindKey(const char* key, uint64_t number) {
    return FindIn<true>(key, number);
  }

  // For a loop that reads ahead: the hash of a record's key; its index
  // slot fetched into the cache; once that is there, its entry (and the
  // entry's extra sums) too. FindHashed then finds the entry with the hash
  // already at hand.
  [[gnu::always_inline]] static uint64_t HashOf(const char* record) {
    return Layout::Hash(Layout::Load(record));
  }
  [[gnu::always_inline]] void FetchSlot(uint64_t hash) const {
    __builtin_prefetch(&slots_[hash & mask_], 0);
  }
  [[gnu::always_inline]] void FetchEntry(uint64_t hash) const {
    const uint32_t entry = slots_[hash & mask_].entry;
    if (entry == 0) return;
    const char* at = reinterpret_cast<const char*>(&entries_[entry - 1]);
    __builtin_prefetch(at, 1);
    __builtin_prefetch(at + sizeof(Entry) - 1, 1);
    if (columns_ != 0)
      __builtin_prefetch(columns_sums_.data() + (entry - 1) * columns_, 1);
  }
  [[gnu::always_inline]] size_t FindHashed(const char* record, uint64_t hash,
                                           uint64_t number) {
    return Probe<false>(record, Layout::Load(record), hash, number);
  }

  // Room for `entries` entries in all, so that adding up to that many moves
  // and rehashes nothing.
  void Reserve(size_t entries) {
    entries_.reserve(entries);
    first_.reserve(entries);
    columns_sums_.reserve(entries * columns_);
    size_t slots = mask_ + 1;
    while (4 * entries > 3 * slots) slots *= 2;
    if (slots == mask_ + 1) return;
    Allocate(slots);
    for (size_t entry = 0; entry < entries_.size(); ++entry) {
      Place(Layout::Hash(Layout::LoadKey(entries_[entry].key)),
            static_cast<uint32_t>(entry + 1));
    }
  }

  // Adds the entries of another table of the same file's records, in their
  // order; an entry first appears at the earlier of the two records.
  void Merge(const StoredKeyTable& other) {
    Merge(other, [](const char* key, char* into) {
      std::memcpy(into, key, Layout::kKeyLength);
    });
  }
  // The same, each entry added to the one of the key `key_of(key, into)`
  // writes for its key: the same key, or one that several keys share.
  template <typename KeyOf>
  void Merge(const StoredKeyTable& other, const KeyOf& key_of) {
    // Entries wait as records do in a loop that reads ahead: the keys and
    // slots of those kAhead to 2 * kAhead ahead, the entries (and first
    // records) of those up to kAhead ahead are fetched meanwhile.
    constexpr size_t kAhead = 8;
    constexpr size_t kRing = 4 * kAhead;
    std::array<std::array<char, Layout::kKeyLength>, kRing> keys;
    std::array<uint64_t, kRing> hashes;
    const size_t size = other.size();
    const auto take = [&](size_t from) {
      char* key = keys[from % kRing].data();
      key_of(other[from].key, key);
      hashes[from % kRing] = Layout::Hash(Layout::LoadKey(key));
      FetchSlot(hashes[from % kRing]);
    };
    const auto fetch = [&](size_t from) {
      const uint32_t entry = slots_[hashes[from % kRing] & mask_].entry;
      if (entry == 0) return;
      FetchEntry(hashes[from % kRing]);
      __builtin_prefetch(&first_[entry - 1], 1);
    };
    for (size_t from = 0; from < std::min(size, 2 * kAhead); ++from) take(from);
    for (size_t from = 0; from < std::min(size, kAhead); ++from) fetch(from);
    for (size_t from = 0; from < size; ++from) {
      if (from + 2 * kAhead < size) take(from + 2 * kAhead);
      if (from + kAhead < size) fetch(from + kAhead);
      const char* key = keys[from % kRing].data();
      const size_t into =
          Probe<true>(key, Layout::LoadKey(key), hashes[from % kRing],
                      other.FirstRecord(from));
      AddEntry(into, other, from);
    }
  }

  // Adds each entry whose key `key_of(key, into)` maps to another key into
  // the entry of that key, made if there is none: the table's own entries
  // joined in place. Marks (1) each entry so added away, which no longer
  // counts; entries made here come after them and are not marked.
  template <typename KeyOf>
  std::vector<char> Join(const KeyOf& key_of) {
    const size_t size = entries_.size();
    std::vector<char> joined(size, 0);
    char key[Layout::kKeyLength];
    for (size_t from = 0; from < size; ++from) {
      key_of(entries_[from].key, key);
      if (std::memcmp(key, entries_[from].key, Layout::kKeyLength) == 0)
        continue;
      AddEntry(FindKey(key, first_[from]), *this, from);
      joined[from] = 1;
    }
    return joined;
  }

  Entry& operator[](size_t entry) { return entries_[entry]; }
  const Entry& operator[](size_t entry) const { return entries_[entry]; }

  // Adds to an entry's count; a sum past 32 bits moves into its wide sum.
  [[gnu::always_inline]] void Add(size_t entry, int64_t count) {
    Entry& e = entries_[entry];
    const int64_t sum = e.count + count;
    if (sum != static_cast<int32_t>(sum)) [[unlikely]] {
      Widen(entry, sum);
      return;
    }
    e.count = static_cast<int32_t>(sum);
  }
  void AddWide(size_t entry, int64_t count) {
    if (wide_.empty()) wide_.resize(entries_.size(), 0);
    wide_[entry] += count;
  }

  size_t size() const { return entries_.size(); }
  int64_t Count(size_t entry) const {
    return (wide_.empty() ? 0 : wide_[entry]) + entries_[entry].count;
  }
  uint64_t FirstRecord(size_t entry) const { return first_[entry]; }
  // Moves an entry's first appearance back to record `number` if earlier.
  void KeepFirst(size_t entry, uint64_t number) {
    first_[entry] = std::min(first_[entry], number);
  }
  // The extra sums of an entry.
  int64_t* Columns(size_t entry) {
    return columns_sums_.data() + entry * columns_;
  }
  const int64_t* Columns(size_t entry) const {
    return columns_sums_.data() + entry * columns_;
  }

 private:
  static constexpr size_t kInitialSlots = 64;

  struct Slot {
    uint32_t tag;    // the high half of the key's hash
    uint32_t entry;  // 1 + the entry's number; 0 marks a free slot
  };

  [[gnu::always_inline]] static bool Same(const Entry& entry,
                                          const typename Layout::Words& w) {
    const typename Layout::Words stored = Layout::LoadKey(entry.key);
    uint64_t differ = 0;
    for (size_t i = 0; i < Layout::kWords; ++i) differ |= stored[i] ^ w[i];
    return differ == 0;
  }

  // Adds entry `from` of a table (this one or another) into entry `into`.
  void AddEntry(size_t into, const StoredKeyTable& other, size_t from) {
    KeepFirst(into, other.FirstRecord(from));
    entries_[into].last_day =
        std::max(entries_[into].last_day, other[from].last_day);
    Add(into, other.Count(from));
    const int64_t* sums = other.Columns(from);
    int64_t* to = Columns(into);
    for (size_t c = 0; c < columns_; ++c) to[c] += sums[c];
  }

  void Allocate(size_t slots) {
    slots_ = std::make_unique<Slot[]>(slots);
    mask_ = slots - 1;
  }

  void Place(uint64_t hash, uint32_t entry) {
    size_t at = hash & mask_;
    while (slots_[at].entry != 0) at = (at + 1) & mask_;
    slots_[at] = Slot{static_cast<uint32_t>(hash >> 32), entry};
  }

  // The key's words from a key (kKey) or from a record.
  template <bool kKey>
  [[gnu::always_inline]] static typename Layout::Words WordsOf(
      const char* bytes) {
    if constexpr (kKey) {
      return Layout::LoadKey(bytes);
    } else {
      return Layout::Load(bytes);
    }
  }

  template <bool kKey>
  [[gnu::always_inline]] size_t FindIn(const char* bytes, uint64_t number) {
    const typename Layout::Words words = WordsOf<kKey>(bytes);
    return Probe<kKey>(bytes, words, Layout::Hash(words), number);
  }

  template <bool kKey>
  [[gnu::always_inline]] size_t Probe(const char* bytes,
                                      const typename Layout::Words& words,
                                      uint64_t hash, uint64_t number) {
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot slot = slots_[at];
      if (slot.entry == 0) [[unlikely]]
        return Insert<kKey>(bytes, hash, number);
      if (slot.tag == tag && Same(entries_[slot.entry - 1], words)) [[likely]]
        return slot.entry - 1;
    }
  }

  // Takes the key's bytes again rather than its words, so that the loop
  // keeps its words in registers.
  template <bool kKey>
  [[gnu::noinline]] size_t Insert(const char* bytes, uint64_t hash,
                                  uint64_t number) {
    const size_t entry = entries_.size();
    Entry& added = entries_.emplace_back();
    Layout::StoreKey(WordsOf<kKey>(bytes), added.key);
    added.last_day = 0;
    added.count = 0;
    first_.push_back(number);
    if (!wide_.empty()) wide_.push_back(0);
    columns_sums_.resize(columns_sums_.size() + columns_, 0);
    Place(hash, static_cast<uint32_t>(entry + 1));
    // At most three quarters of the slots used.
    if (4 * entries_.size() > 3 * (mask_ + 1)) Grow();
    return entry;
  }

  [[gnu::noinline]] void Widen(size_t entry, int64_t sum) {
    AddWide(entry, sum);
    entries_[entry].count = 0;
  }

  void Grow() { Reserve(2 * entries_.size()); }

  size_t columns_;
  std::vector<Entry> entries_;
  std::unique_ptr<Slot[]> slots_;  // a power of two of them
  size_t mask_ = 0;
  std::vector<uint64_t> first_;  // by entry: the record it first appeared in
  std::vector<int64_t> wide_;    // by entry, once a count needs it: moved out
  std::vector<int64_t> columns_sums_;  // by entry, `columns_` each
};

}  // namespace zorvikan::reports
