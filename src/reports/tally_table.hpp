// Per-name sums of the tallies of one statistics file that fall in a report
// window and belong to the requested network.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "store/record_file.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {

struct TallyEntry {
  std::string name;  // the name field of the first record with this name, whole
  int64_t count = 0;  // exact sum of the records' counts
};

class TallyTable {
 public:
  // Adds `count` to the entry whose trimmed name equals the trimmed
  // `name_field`, or appends an entry keeping `name_field` as given. Looking
  // up a name already in the table allocates nothing.
  void Add(std::string_view name_field, int64_t count);

  // In the order in which the names first appeared.
  const std::vector<TallyEntry>& entries() const { return entries_; }
  // The sum of the counts of all entries.
  int64_t total() const { return total_; }

 private:
  // One slot of the open-addressing index over the trimmed names.
  struct Slot {
    size_t hash = 0;
    size_t entry = 0;  // index into entries_ plus 1; 0 marks a free slot
  };

  void Grow();

  std::vector<TallyEntry> entries_;
  std::vector<std::string> keys_;  // the trimmed names, parallel to entries_
  std::vector<Slot> slots_;        // a power of two in size, at most half used
  int64_t total_ = 0;
};

// Streams the file in record order and sums the records whose Day is at least
// `first_day` and whose network is `network_id`. A read error ends the build.
template <typename Record>
[[nodiscard]] platform::Result<TallyTable> BuildTallyTable(
    store::RecordFile<Record> file, double first_day,
    std::string_view network_id) {
  using Layout = store::RecordLayout<Record>;
  const std::string_view requested = store::TrimSpaces(network_id);
  TallyTable table;
  platform::Status status = file.ForEach([&](const Record& record) {
    if (static_cast<double>(record.Day) < first_day) return;
    if (store::TrimSpaces(store::FieldText(record.NetworkId)) != requested)
      return;
    table.Add(Layout::Name(record), record.Count);
  });
  if (!status) return status.error();
  return table;
}

}  // namespace zorvikan::reports
