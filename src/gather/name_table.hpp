// A tally table of one gathering run: names with their counts and networks,
// looked up by name, kept in the order the names were first accepted (the
// order of the report rows and the records).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/name_key.hpp"
#include "store/name_store.hpp"

namespace zorvikan::gather {

// The rows of a tally table in the order their names were first accepted:
// the name, its network and its count. The rows only point at their names,
// which the tally keeps (in its NameIds), and number their networks, which
// are few: a run may meet millions of names, at 24 bytes a row.
class NameTable {
 public:
  class Entry {
   public:
    std::string_view name() const { return std::string_view(name_, size_); }
    uint64_t count = 0;

   private:
    friend class NameTable;
    const char* name_ = nullptr;
    uint32_t size_ = 0;
    uint32_t network_ = 0;  // in the table's networks
  };

  // Puts a new row behind the last one; gives its position. `name` must
  // outlive the table.
  size_t Add(std::string_view name, std::string_view network, uint64_t count);

  const store::ChunkedVector<Entry>& entries() const { return entries_; }
  Entry& at(size_t position) { return entries_[position]; }
  size_t size() const { return entries_.size(); }
  // A row's network, as given to Add.
  std::string_view network(const Entry& entry) const {
    return networks_[entry.network_];
  }
  // The sum of all counts.
  uint64_t Total() const;

 private:
  store::ChunkedVector<Entry> entries_;
  std::vector<std::string> networks_;
};

// Names numbered in the order they were first met: 0, 1, 2, ... A name once
// numbered stays where it is: the thread that numbers names may go on adding
// more while another reads those numbered before (the two agreeing, through
// a lock, on how many those are). A name costs its bytes, its view and its
// index slots, some 40 bytes besides its own.
//
// Keyed, for a thread that looks up two names for every log line: each
// name's key is kept beside it (32 bytes more a name, read by the numbering
// thread alone), and a name of 16 bytes or fewer is confirmed by its key's
// words, without its view and its bytes loaded.
template <bool kKeyed>
class BasicNameIds {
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
    size_t found = 0;
    if constexpr (kKeyed) {
      found =
          key.size <= 16
              ? index_.FindWhere(
                    key, [&](size_t at) { return keys_[at].SameWords(key); })
              : index_.Find(key, name,
                            [this](size_t at) { return names_[at]; });
    } else {
      found = index_.Find(key, name, [this](size_t at) { return names_[at]; });
    }
    if (found != store::NameIndex::kNone) return static_cast<uint32_t>(found);
    index_.Insert(key, names_.size());
    names_.push_back(arena_.Keep(name));
    if constexpr (kKeyed) keys_.push_back(key);
    on_new();
    return static_cast<uint32_t>(names_.size() - 1);
  }
  // Valid as long as the NameIds.
  [[gnu::always_inline]] std::string_view name(uint32_t id) const {
    return names_[id];
  }
  size_t size() const { return names_.size(); }

  // No name is looked up or numbered any more; the names stay.
  void FinishNumbering() {
    index_.Clear();
    keys_.clear();
    keys_.shrink_to_fit();
  }

 private:
  store::NameArena arena_;
  store::ChunkedVector<std::string_view> names_;
  store::NameIndex index_;
  std::vector<store::NameKey> keys_;  // kept when keyed
};
using NameIds = BasicNameIds<false>;
using KeyedNameIds = BasicNameIds<true>;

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
