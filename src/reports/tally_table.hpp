// Per-name sums of the tallies of one statistics file that fall in a report
// window and belong to the requested network.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <string_view>

#include "platform/error.hpp"
#include "store/name_key.hpp"
#include "store/name_store.hpp"
#include "store/record_file.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {

struct TallyEntry {
  // The name field of the first record with this name, whole; valid as long
  // as the table.
  std::string_view name;
  int64_t count = 0;  // exact sum of the records' counts
  // Where the name with its leading and trailing spaces removed lies in it.
  uint32_t trimmed_begin = 0;
  uint32_t trimmed_size = 0;

  std::string_view trimmed() const {
    return name.substr(trimmed_begin, trimmed_size);
  }
};

// A report over millions of distinct names holds each one's field once, in
// blocks, with a few words beside it: its entry and its index slots.
class TallyTable {
 public:
  // Adds `count` to the entry whose trimmed name equals the trimmed
  // `name_field`, or appends an entry keeping `name_field` as given. Looking
  // up a name already in the table allocates nothing. Inlined into the loop
  // over the records; a name met for the first time takes the call.
  [[gnu::always_inline]] void Add(std::string_view name_field, int64_t count) {
    const std::string_view name = store::TrimPaddedField(name_field);
    total_ += count;
    const store::NameKey key(name);
    const size_t at = index_.Find(
        key, name, [this](size_t entry) { return entries_[entry].trimmed(); });
    if (at != store::NameIndex::kNone) [[likely]] {
      entries_[at].count += count;
      return;
    }
    Append(key, name_field, name, count);
  }

  // Adds the sums of the table of a later part of the same file: the names
  // new here follow in the order they appeared there.
  void Merge(const TallyTable& later);

  // In the order in which the names first appeared.
  const store::ChunkedVector<TallyEntry>& entries() const { return entries_; }
  // The sum of the counts of all entries.
  int64_t total() const { return total_; }

 private:
  [[gnu::noinline]] void Append(const store::NameKey& key,
                                std::string_view name_field,
                                std::string_view name, int64_t count);

  store::NameArena fields_;
  store::ChunkedVector<TallyEntry> entries_;
  store::NameIndex index_;  // over the trimmed names
  int64_t total_ = 0;
};

// Whether a record's two-byte NetworkId, its spaces trimmed, is the requested
// id. Only "12" holds 12; "7 " and " 7" hold 7; "  " holds the empty id. The
// test runs for every record of a file, so it compares the two bytes with
// these forms rather than trimming each field.
class NetworkIdMatch {
 public:
  explicit NetworkIdMatch(std::string_view network_id) {
    const std::string_view id = store::TrimSpaces(network_id);
    if (id.size() == 2) {
      first_ = second_ = Pair(id[0], id[1]);
    } else if (id.size() == 1) {
      first_ = Pair(id[0], ' ');
      second_ = Pair(' ', id[0]);
    } else if (id.empty()) {
      first_ = second_ = Pair(' ', ' ');
    }
    // Otherwise longer than any field: no pair of bytes is kNone.
  }
  bool operator()(const std::array<char, 2>& field) const {
    return At(field.data());
  }
  // The same test on the two bytes at `field`, where they stand in a record.
  bool At(const char* field) const {
    const uint32_t pair = Pair(field[0], field[1]);
    return pair == first_ || pair == second_;
  }

 private:
  static constexpr uint32_t kNone = 0x10000;

  static uint32_t Pair(char first, char second) {
    return static_cast<uint32_t>(static_cast<unsigned char>(first)) |
           static_cast<uint32_t>(static_cast<unsigned char>(second)) << 8;
  }

  uint32_t first_ = kNone;
  uint32_t second_ = kNone;
};

// The lowest Day, a whole number, that is at least `first_day`: -32768 when
// every Day is, 32768 when none is.
inline int32_t LowestWholeDay(double first_day) {
  if (!(first_day > INT16_MIN)) return INT16_MIN;
  if (first_day > INT16_MAX) return INT16_MAX + 1;
  return static_cast<int32_t>(std::ceil(first_day));
}

// Sums records `first` + 1 to `end` of a file into `table`.
using SumPart = std::function<platform::Status(TallyTable& table,
                                               uint64_t first, uint64_t end)>;

// Sums the `records` of a file in `parts` parts (0: as many as pay for the
// file's size on this machine), each on a thread of its own but the first,
// and merges them in file order: the table is the one a single reading
// gives. The first part's error in file order is the one returned.
[[nodiscard]] platform::Result<TallyTable> SumInParts(uint64_t records,
                                                      size_t parts,
                                                      const SumPart& sum);

// Reads the file in record order and sums the records whose Day is at least
// `first_day` and whose network is `network_id`, in `parts` parts (see
// SumInParts). A read error ends the build, and so does running out of memory
// (error 7, naming the file).
template <typename Record>
[[nodiscard]] platform::Result<TallyTable> BuildTallyTable(
    store::RecordFile<Record> file, double first_day,
    std::string_view network_id, size_t parts = 0) {
  using Layout = store::RecordLayout<Record>;
  const NetworkIdMatch requested(network_id);
  const int32_t lowest_day = LowestWholeDay(first_day);
  try {
    platform::Result<uint64_t> records = file.RecordCount();
    if (!records) return records.error();
    return SumInParts(
        *records, parts, [&](TallyTable& table, uint64_t first, uint64_t end) {
          return file.ForEachBlock(
              first, end, [&](const char* bytes, size_t whole) {
                // The fields are read where they stand in the record's bytes.
                for (const char* record = bytes;
                     record != bytes + whole * Layout::kLength;
                     record += Layout::kLength) {
                  if (store::GetInt16(record) < lowest_day) continue;
                  if (!requested.At(record + Layout::kNetworkAt)) continue;
                  table.Add(std::string_view(record + Layout::kNameAt,
                                             Layout::kNameSize),
                            store::GetInt16(record + Layout::kCountAt));
                }
              });
        });
  } catch (const std::bad_alloc&) {
    return platform::MakeError(platform::kOutOfMemory, file.path(),
                               "summing its records");
  }
}

}  // namespace zorvikan::reports
