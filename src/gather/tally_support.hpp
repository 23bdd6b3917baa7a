// Pieces both tallies of a gathering run use: the choice of the logs that no
// earlier run counted, the window texts of the counted lines, and the records
// of a report row.
#pragma once

#include <algorithm>
#include <cstdint>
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
  const char* first;         // file name
  const char* first_key;     // the text that finds its listing line
  const char* second;        // file name
  const char* second_alone;  // its spelling when the first was counted before
  const char* second_key;
};

// Names met in a call beyond which a tally frees what only its counting
// needed before it writes its report.
inline constexpr size_t kManyNames = size_t{1} << 16;

// Counts the lines of one open log.
using CountLog = std::function<platform::Status(platform::InputFile& log)>;

// Counts each log of `logs` whose line in `listing` (the run's own capture of
// the directory listing that names them) has no key in the ledger. The first
// log is opened before anything else, so that its absence ends the run
// whatever the ledger says; the second is opened only to be counted, after
// its lookup. Gives the file names of the logs counted (the usual spelling),
// or nothing when both were counted before. A missing log is error 53.
[[nodiscard]] platform::Result<std::optional<std::vector<std::string>>>
CountNewLogs(platform::FileSystem& fs, Ledger& ledger,
             const std::vector<std::string>& listing, const LogPair& logs,
             const CountLog& count);

// The names one thread meets in the regions it counts (the lines' nodes or
// destinations, and their areas), numbered in the order it meets them. The
// thread keeps adding to them from one region to the next; the tally that
// takes the parts reads only the names numbered before the part it takes.
struct RegionDictionary {
  KeyedNameIds names;
  KeyedNameIds areas;

  // Kept by the tally that takes the parts, which alone reads and writes
  // them: for each name and area, its number in the tally and, once known,
  // the row it counts in. A dictionary is renewed before it holds many
  // names, so these stay small, and plain arrays are the quickest to look
  // up for every name of every part taken.
  std::vector<uint32_t> name_key;
  std::vector<int32_t> name_row;
  std::vector<uint32_t> raw_area;
  std::vector<int32_t> area_row;

  // The names and areas numbered in all.
  size_t size() const { return names.size() + areas.size(); }
};

// What one thread makes of a region of a log: one event for each line
// counted, and how many lines each name and area counts, by their numbers
// in the thread's dictionary.
class RegionNames {
 public:
  using Dictionary = RegionDictionary;
  struct Event {
    uint32_t name;  // the node or destination
    uint32_t area;
  };

  const Dictionary& dictionary() const { return *dictionary_; }
  Dictionary& dictionary() { return *dictionary_; }
  const KeyedNameIds& names() const { return dictionary_->names; }
  const KeyedNameIds& areas() const { return dictionary_->areas; }
  // How many names and areas the dictionary held when the part was last
  // counted into: those the part's events and counts can refer to.
  uint32_t names_end() const { return names_end_; }
  uint32_t areas_end() const { return areas_end_; }
  const std::vector<Event>& events() const { return events_; }
  // Counted lines by name and by area number, and the numbers counted.
  const std::vector<uint32_t>& name_counts() const { return name_counts_; }
  const std::vector<uint32_t>& area_counts() const { return area_counts_; }
  const std::vector<uint32_t>& names_counted() const { return names_counted_; }
  const std::vector<uint32_t>& areas_counted() const { return areas_counted_; }
  // The lines read since the part was last taken, counted or not.
  uint64_t lines() const { return lines_; }

  void EndRegion() {
    names_end_ = static_cast<uint32_t>(dictionary_->names.size());
    areas_end_ = static_cast<uint32_t>(dictionary_->areas.size());
  }
  // Only the counts of the names counted are cleared: a part is taken after
  // every block of a log read by one thread, and a dictionary can hold
  // millions of names.
  void Taken() {
    events_.clear();
    for (uint32_t id : names_counted_) name_counts_[id] = 0;
    for (uint32_t id : areas_counted_) area_counts_[id] = 0;
    names_counted_.clear();
    areas_counted_.clear();
    lines_ = 0;
  }

 protected:
  // Starts a region counted with `dictionary`.
  void Begin(Dictionary& dictionary) {
    dictionary_ = &dictionary;
    // Room for a region's events at once: a vector grown in steps would
    // hand its old blocks back to the system, a stall for every thread.
    if (events_.capacity() == 0) {
      events_.reserve(kEventsAtOnce);
      // And for the counts of a busy hub's names, which would otherwise grow
      // in steps in every part at the start of a run.
      name_counts_.reserve(kNamesAtOnce);
      area_counts_.reserve(kNamesAtOnce);
    }
    // One count for each name of the dictionary, which may be another than
    // the last region's; every count is 0 again once a part is taken.
    name_counts_.resize(dictionary.names.size());
    area_counts_.resize(dictionary.areas.size());
  }
  [[gnu::always_inline]] uint32_t InternName(std::string_view name) {
    return dictionary_->names.Intern(name,
                                     [this] { name_counts_.push_back(0); });
  }
  [[gnu::always_inline]] uint32_t InternArea(std::string_view area) {
    return dictionary_->areas.Intern(area,
                                     [this] { area_counts_.push_back(0); });
  }
  [[gnu::always_inline]] void CountName(uint32_t id) {
    if (name_counts_[id]++ == 0) names_counted_.push_back(id);
  }
  [[gnu::always_inline]] void CountArea(uint32_t id) {
    if (area_counts_[id]++ == 0) areas_counted_.push_back(id);
  }

  Dictionary* dictionary_ = nullptr;
  std::vector<Event> events_;
  std::vector<uint32_t> name_counts_;
  std::vector<uint32_t> area_counts_;
  std::vector<uint32_t> names_counted_;
  std::vector<uint32_t> areas_counted_;
  uint64_t lines_ = 0;

 private:
  static constexpr size_t kEventsAtOnce = size_t{1} << 15;
  static constexpr size_t kNamesAtOnce = size_t{1} << 12;
  uint32_t names_end_ = 0;
  uint32_t areas_end_ = 0;
};

// Numbers the names that `part`'s dictionary met since a part of it was last
// taken: each name, leading and trailing spaces removed, gets its number in
// `keys` and the row `rows` holds for it (-1 for a name new to `keys`).
inline void NumberNames(RegionNames& part, NameIds& keys,
                        store::ChunkedVector<int32_t>& rows) {
  RegionDictionary& dictionary = part.dictionary();
  for (auto id = static_cast<uint32_t>(dictionary.name_key.size());
       id < part.names_end(); ++id) {
    const uint32_t key = keys.Intern(store::TrimSpaces(part.names().name(id)));
    if (key == rows.size()) rows.push_back(-1);
    dictionary.name_key.push_back(key);
    dictionary.name_row.push_back(rows[key]);
  }
}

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
    store::SetField(NameField(record), entry.name());
    store::SetField(record.NetworkId, network);
    records.push_back(record);
  });
}

}  // namespace zorvikan::gather
