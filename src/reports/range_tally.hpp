// The sums behind the report, export and html commands: for one kind of
// statistics (echo areas, source nodes, destination nodes), a range of days
// and a set of networks, the count of every network and name, optionally
// split into trend periods. Memory grows with the distinct names (and the
// periods asked for), never with the records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "reports/day_range.hpp"
#include "reports/stored_key_table.hpp"
#include "reports/tally_table.hpp"
#include "store/statistics_files.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {

enum class Kind { Areas, Sources, Destinations };

struct KindFacts {
  Kind kind;
  std::string_view plural;    // "areas", the word on the command line
  std::string_view singular;  // "area", the kind in an export
  std::string_view file;      // "vtraf2.dat"
  std::string_view heading;   // "Echo area", the name column's heading
  size_t record_length;
};

const KindFacts& FactsOf(Kind kind);
// Areas, sources, destinations: the order an export writes them in.
const std::array<Kind, 3>& AllKinds();

// The networks asked for with --network; none means every network. Ids are
// compared as every reader compares them: leading and trailing spaces
// removed, letter case significant.
class NetworkFilter {
 public:
  NetworkFilter() = default;
  explicit NetworkFilter(std::vector<std::string> ids);

  bool Every() const { return ids_.empty(); }
  const std::vector<std::string>& ids() const { return ids_; }
  bool operator()(const std::array<char, 2>& field) const {
    if (matches_.empty()) return true;
    for (const NetworkIdMatch& match : matches_) {
      if (match(field)) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> ids_;
  std::vector<NetworkIdMatch> matches_;
};

// One network and name.
struct TallyRow {
  std::string network;           // the NetworkId, spaces removed
  std::string name;              // spaces removed; code page 437 bytes
  uint64_t first_record = 0;     // the record that brought it in, from 1
  int64_t count = 0;             // summed over the range
  std::vector<int64_t> periods;  // one per trend column, when asked
  int64_t previous = 0;  // in the period before the last column, when asked
  int64_t last_day = 0;  // the last day of the range it has a record on
};

struct TallyRequest {
  Kind kind = Kind::Areas;
  DayRange range;
  NetworkFilter networks;
  Grouping grouping = Grouping::None;
  // Columns of the caller's own instead of the grouping's (the grouping must
  // then be set): they must cover the range, none overlapping another, and
  // `previous` may be empty (first > last).
  std::optional<TrendPeriods> periods{};
  // Threads that sum parts of the file at once; 0 chooses by the file's size
  // and the machine.
  size_t threads = 0;
};

struct RangeTally {
  Kind kind = Kind::Areas;
  DayRange range;
  Grouping grouping = Grouping::None;
  TrendPeriods periods;        // empty columns without a grouping
  std::vector<TallyRow> rows;  // in order of first appearance
  int64_t total = 0;
  std::vector<int64_t> period_totals;
  int64_t previous_total = 0;
  uint64_t records = 0;  // records read
};

// One record of any kind, as read from its file.
struct AnyTally {
  uint64_t number = 0;  // from 1, in file order
  int16_t day = 0;
  std::string_view name_field;  // whole, padding included
  int16_t count = 0;
  std::array<char, 2> network{};
};

// The statistics files of a board in its data directory, opened for reading
// only: nothing is created, and a missing file reads as empty.
class BoardReader {
 public:
  // `files` opened for reading (store::OpenStatisticsFilesForReading) from
  // `prefix`, the data directory with its "\" (empty for the current
  // directory), as syspaths.cfg gives it.
  BoardReader(platform::FileSystem& fs, std::string prefix,
              store::StatisticsFiles files)
      : fs_(fs), prefix_(std::move(prefix)), files_(std::move(files)) {}

  // Opens the files below `prefix` for reading only.
  [[nodiscard]] static platform::Result<BoardReader> Open(
      platform::FileSystem& fs, std::string prefix);

  const std::string& prefix() const { return prefix_; }
  // The whole records of a kind's file; 0 when it is missing.
  [[nodiscard]] platform::Result<uint64_t> RecordCount(Kind kind);
  // Network id -> the name networks.lst gives it (the third word of the
  // line that starts with the id); empty when the file is missing.
  [[nodiscard]] platform::Result<std::map<std::string, std::string>>
  NetworkNames();

  // The same visit, without a call per record: the loop the report runs.
  template <typename Visit>
  [[nodiscard]] platform::Status Stream(Kind kind, Visit&& visit) {
    return StreamPart(kind, 0, ~uint64_t{0}, visit);
  }
  // Records first + 1 to first + count only (fewer at the end of the file).
  // Parts of one file may be streamed on several threads at once.
  template <typename Visit>
  [[nodiscard]] platform::Status StreamPart(Kind kind, uint64_t first,
                                            uint64_t count, Visit&& visit);
  // The same records as stored, in blocks of whole records: `block(bytes,
  // size)` for `size` bytes, a multiple of the record length.
  [[nodiscard]] platform::Status ReadBlocks(
      Kind kind, uint64_t first, uint64_t count,
      const std::function<void(const char*, size_t)>& block);

 private:
  platform::RandomFile& File(Kind kind);

  platform::FileSystem& fs_;
  std::string prefix_;
  store::StatisticsFiles files_;
};

// Sums the records of the request's kind that fall in its range (and, for a
// trend, in the period before its last column) and belong to its networks.
[[nodiscard]] platform::Result<RangeTally> TallyRange(
    BoardReader& board, const TallyRequest& request);

// The network names of networks.lst lines, by id.
std::map<std::string, std::string> ParseNetworkNames(std::string_view text);

// The id of a left-justified NetworkId, spaces removed.
inline std::string NetworkText(const std::array<char, 2>& normal) {
  return std::string(store::TrimSpaces(std::string_view(normal.data(), 2)));
}

// --- the decoding the stream runs, inline ---

inline int16_t TallyInt16(const char* in) {
  return static_cast<int16_t>(static_cast<uint16_t>(
      static_cast<unsigned char>(in[0]) |
      static_cast<unsigned>(static_cast<unsigned char>(in[1])) << 8));
}

// Sources (vtraf1.dat): Day, Count, Node (20), NetworkId. Areas and
// destinations: Day, name (40), Count, NetworkId.
inline AnyTally DecodeAnyTally(Kind kind, const char* in, uint64_t number) {
  AnyTally tally;
  tally.number = number;
  tally.day = TallyInt16(in);
  if (kind == Kind::Sources) {
    tally.count = TallyInt16(in + 2);
    tally.name_field = std::string_view(in + 4, 20);
    tally.network = {in[24], in[25]};
  } else {
    tally.name_field = std::string_view(in + 2, 40);
    tally.count = TallyInt16(in + 42);
    tally.network = {in[44], in[45]};
  }
  return tally;
}

template <typename Visit>
platform::Status BoardReader::StreamPart(Kind kind, uint64_t first,
                                         uint64_t count, Visit&& visit) {
  const size_t length = FactsOf(kind).record_length;
  uint64_t number = first;
  return ReadBlocks(kind, first, count, [&](const char* bytes, size_t size) {
    if (kind == Kind::Sources) {
      for (size_t at = 0; at + length <= size; at += length)
        visit(DecodeAnyTally(Kind::Sources, bytes + at, ++number));
    } else {
      for (size_t at = 0; at + length <= size; at += length)
        visit(DecodeAnyTally(Kind::Areas, bytes + at, ++number));
    }
  });
}

}  // namespace zorvikan::reports
