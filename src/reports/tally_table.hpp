// Per-name sums of the tallies of one statistics file that fall in a report
// window and belong to the requested network.
#pragma once

#include <array>
#include <cstdint>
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
  // up a name already in the table allocates nothing.
  void Add(std::string_view name_field, int64_t count);

  // In the order in which the names first appeared.
  const store::ChunkedVector<TallyEntry>& entries() const { return entries_; }
  // The sum of the counts of all entries.
  int64_t total() const { return total_; }

 private:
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
      first_ = second_ = {id[0], id[1]};
    } else if (id.size() == 1) {
      first_ = {id[0], ' '};
      second_ = {' ', id[0]};
    } else if (id.empty()) {
      first_ = second_ = {' ', ' '};
    } else {
      none_ = true;  // longer than any field
    }
  }
  bool operator()(const std::array<char, 2>& field) const {
    return !none_ && (field == first_ || field == second_);
  }

 private:
  std::array<char, 2> first_{};
  std::array<char, 2> second_{};
  bool none_ = false;
};

// Streams the file in record order and sums the records whose Day is at least
// `first_day` and whose network is `network_id`. A read error ends the build,
// and so does running out of memory (error 7, naming the file).
template <typename Record>
[[nodiscard]] platform::Result<TallyTable> BuildTallyTable(
    store::RecordFile<Record> file, double first_day,
    std::string_view network_id) {
  using Layout = store::RecordLayout<Record>;
  const NetworkIdMatch requested(network_id);
  try {
    TallyTable table;
    platform::Status status = file.ForEach([&](const Record& record) {
      if (static_cast<double>(record.Day) < first_day) return;
      if (!requested(record.NetworkId)) return;
      table.Add(Layout::Name(record), record.Count);
    });
    if (!status) return status.error();
    return table;
  } catch (const std::bad_alloc&) {
    return platform::MakeError(platform::kOutOfMemory, file.path(),
                               "summing its records");
  }
}

}  // namespace zorvikan::reports
