// Pieces both tallies of a gathering run use: the choice of the logs that no
// earlier run counted, the window texts of the counted lines, and the records
// of a report row.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gather/ledger.hpp"
#include "gather/name_table.hpp"
#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/types.hpp"

namespace zorvikan::gather {

// The two logs of a tally, in the order they are looked at.
struct LogPair {
  const char* listing;       // the directory listing that names them
  const char* first;         // file name
  const char* first_key;     // the text that finds its listing line
  const char* second;        // file name
  const char* second_alone;  // its spelling when the first was counted before
  const char* second_key;
};

// Counts the lines of one open log.
using CountLog = std::function<platform::Status(platform::InputFile& log)>;

// Counts each log of `logs` whose listing line's key is not in the ledger.
// The first log is opened before anything else, so that its absence ends the
// run whatever the ledger says; the second is opened only to be counted, after
// its lookup. Gives the file names of the logs counted (the usual spelling),
// or nothing when both were counted before. A missing log or listing is
// error 53.
[[nodiscard]] platform::Result<std::optional<std::vector<std::string>>>
CountNewLogs(platform::FileSystem& fs, Ledger& ledger, const LogPair& logs,
             const CountLog& count);

// What one thread makes of a region of a log: the names of the lines it
// counts (their nodes or destinations) and their areas, each numbered in the
// order met, and one event for each line counted.
class RegionNames {
 public:
  struct Event {
    uint32_t name;  // the node or destination
    uint32_t area;
  };

  const NameIds& names() const { return names_; }
  const NameIds& areas() const { return areas_; }
  const std::vector<Event>& events() const { return events_; }
  // The lines read since the part was last taken, counted or not.
  uint64_t lines() const { return lines_; }
  void Taken() {
    events_.clear();
    lines_ = 0;
  }

  // Kept by the tally that takes the part: for each name and area of the
  // part, its number in the tally and, once known, the row it counts in.
  std::vector<uint32_t> name_key;
  std::vector<int32_t> name_row;
  std::vector<uint32_t> raw_area;
  std::vector<int32_t> area_row;

 protected:
  // Room for a region's events at once: a vector grown in steps would hand
  // its old blocks back to the system, a stall for every thread.
  void Reserve() {
    if (events_.capacity() == 0) events_.reserve(kEventsAtOnce);
  }

  NameIds names_;
  NameIds areas_;
  std::vector<Event> events_;
  uint64_t lines_ = 0;

 private:
  static constexpr size_t kEventsAtOnce = size_t{1} << 15;
};

// " " followed by a name, as the window shows the current area and node,
// built in one reused buffer.
class WindowName {
 public:
  std::string_view operator()(std::string_view name) {
    // The leading space stays in place; only the name is copied, twice for
    // every counted line.
    if (text_.size() <= name.size()) text_.resize(name.size() + 1, ' ');
    if (!name.empty()) std::memcpy(text_.data() + 1, name.data(), name.size());
    return std::string_view(text_.data(), name.size() + 1);
  }

 private:
  std::string text_ = " ";
};

// The records of one report row, stamped with `day`: one per piece of the
// count that a record holds.
inline auto& NameField(store::SourceNodeTally& record) { return record.Node; }
inline auto& NameField(store::EchoTally& record) { return record.Area; }
inline auto& NameField(store::DestNodeTally& record) { return record.Node; }

template <typename Record>
void AddRowRecords(std::vector<Record>& records, const NameTable::Entry& entry,
                   std::string_view network, int day) {
  ForEachRecordCount(entry.count, [&](int16_t count) {
    Record record;
    record.Day = static_cast<int16_t>(day);
    record.Count = count;
    store::SetField(NameField(record), entry.name);
    store::SetField(record.NetworkId, network);
    records.push_back(record);
  });
}

}  // namespace zorvikan::gather
