// Reading a board's statistics files for reading only, and summing them per
// network and name over a range of days.
#include "reports/range_tally.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "platform/worker_pool.hpp"
#include "store/name_key.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {
namespace {

constexpr std::array<KindFacts, 3> kFacts = {{
    {Kind::Areas, "areas", "area", store::kEchoFile, "Echo area",
     store::kEchoRecordLength},
    {Kind::Sources, "sources", "source", store::kSourceNodeFile, "From node",
     store::kSourceNodeRecordLength},
    {Kind::Destinations, "destinations", "destination", store::kDestNodeFile,
     "To node", store::kDestNodeRecordLength},
}};

constexpr std::array<Kind, 3> kAllKinds = {Kind::Areas, Kind::Sources,
                                           Kind::Destinations};

// Whole records per read: a few hundred kilobytes.
constexpr size_t kBlockRecords = 8192;

// The two bytes of a NetworkId with its id left-justified: "4 ", " 4" and
// "4" all become "4 ", so that the pair is one key per trimmed id.
std::array<char, 2> NormalNetwork(const std::array<char, 2>& field) {
  if (field[0] == ' ') return {field[1], ' '};
  return field;
}

std::string NetworkText(const std::array<char, 2>& normal) {
  return std::string(store::TrimSpaces(std::string_view(normal.data(), 2)));
}

// The rows being summed, looked up by network and name.
class RowTable {
 public:
  RowTable(size_t columns, bool trend) : columns_(columns), trend_(trend) {}

  struct Entry {
    std::string key;  // two network bytes, then the trimmed name
    uint64_t first_record;
    int64_t count = 0;
    int64_t previous = 0;
    std::vector<int64_t> periods;
    int64_t last_day = 0;
  };

  Entry& Find(const AnyTally& tally) {
    char key[2 + 40];
    const std::array<char, 2> network = NormalNetwork(tally.network);
    key[0] = network[0];
    key[1] = network[1];
    const std::string_view field = tally.name_field;
    const std::string_view name = store::TrimPaddedField(field);
    // The whole field in copies of a fixed size (the two field lengths there
    // are), then the name moved to the front if spaces led it.
    if (field.size() == 40) {
      std::memcpy(key + 2, field.data(), 40);
    } else if (field.size() == 20) {
      std::memcpy(key + 2, field.data(), 20);
    } else {
      std::memcpy(key + 2, field.data(), std::min<size_t>(field.size(), 40));
    }
    const auto offset = static_cast<size_t>(name.data() - field.data());
    if (offset != 0) std::memmove(key + 2, key + 2 + offset, name.size());
    return FindKey(std::string_view(key, 2 + name.size()), tally.number);
  }

  // Adds what the table of a later part of the file summed.
  void Merge(std::vector<Entry>& later) {
    for (Entry& entry : later) {
      Entry& into = FindKey(entry.key, entry.first_record);
      into.count += entry.count;
      into.previous += entry.previous;
      into.last_day = std::max(into.last_day, entry.last_day);
      for (size_t c = 0; c < entry.periods.size(); ++c)
        into.periods[c] += entry.periods[c];
    }
  }

  // Inlined into the loop over the records; a name met for the first time
  // takes the call.
  [[gnu::always_inline]] Entry& FindKey(std::string_view whole,
                                        uint64_t number) {
    const store::NameKey name_key(whole);
    const size_t at = index_.Find(name_key, whole, [this](size_t entry) {
      return std::string_view(entries_[entry].key);
    });
    if (at != store::NameIndex::kNone) [[likely]]
      return entries_[at];
    return Append(name_key, whole, number);
  }

  std::vector<Entry>& entries() { return entries_; }

 private:
  [[gnu::noinline]] Entry& Append(const store::NameKey& name_key,
                                  std::string_view whole, uint64_t number) {
    index_.Insert(name_key, entries_.size());
    Entry& entry =
        entries_.emplace_back(Entry{std::string(whole), number, 0, 0, {}, 0});
    if (trend_) entry.periods.assign(columns_, 0);
    return entry;
  }

  size_t columns_;
  bool trend_;
  std::vector<Entry> entries_;
  store::NameIndex index_;
};

// Parts of a file summed at once: one for a file under a million records,
// else as many as the CPUs the process may run on, at most eight. The count
// does not grow with the records, and neither does the memory (a table per
// part, each of no more names than the file holds).
size_t PartsFor(uint64_t records, size_t asked) {
  if (asked > 0) {
    return static_cast<size_t>(
        std::clamp<uint64_t>(asked, 1, std::max<uint64_t>(records, 1)));
  }
  constexpr uint64_t kParallelRecords = 1'000'000;
  if (records < kParallelRecords) return 1;
  return std::clamp<size_t>(platform::UsableCpus(), 1, 8);
}

}  // namespace

size_t TallyParts(uint64_t records, size_t threads) {
  return PartsFor(records, threads);
}

const KindFacts& FactsOf(Kind kind) {
  return kFacts[static_cast<size_t>(kind)];
}

const std::array<Kind, 3>& AllKinds() { return kAllKinds; }

NetworkFilter::NetworkFilter(std::vector<std::string> ids)
    : ids_(std::move(ids)) {
  for (const std::string& id : ids_) matches_.emplace_back(id);
}

platform::Result<BoardReader> BoardReader::Open(platform::FileSystem& fs,
                                                std::string prefix) {
  auto files = store::OpenStatisticsFilesForReading(fs, prefix);
  if (!files) return files.error();
  return BoardReader(fs, std::move(prefix), std::move(*files));
}

platform::RandomFile& BoardReader::File(Kind kind) {
  switch (kind) {
    case Kind::Areas:
      return *files_.echoes;
    case Kind::Sources:
      return *files_.source_nodes;
    case Kind::Destinations:
      break;
  }
  return *files_.dest_nodes;
}

platform::Result<uint64_t> BoardReader::RecordCount(Kind kind) {
  platform::Result<uint64_t> size = File(kind).Size();
  if (!size) return size.error();
  return *size / FactsOf(kind).record_length;
}

platform::Status BoardReader::ReadBlocks(
    Kind kind, uint64_t first, uint64_t count,
    const std::function<void(const char*, size_t)>& block) {
  platform::RandomFile& file = File(kind);
  platform::Result<uint64_t> records = RecordCount(kind);
  if (!records) return records.error();
  const size_t length = FactsOf(kind).record_length;
  // The records there when the reading starts; a file cut shorter meanwhile
  // ends it early.
  if (first >= *records) return platform::Status::Ok();
  const uint64_t end = (first + std::min(*records - first, count)) * length;
  std::vector<char> buffer(kBlockRecords * length);
  uint64_t offset = first * length;
  while (offset < end) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - offset));
    platform::Result<size_t> got = file.ReadAt(offset, buffer.data(), want);
    if (!got) return got.error();
    const size_t whole = *got - *got % length;
    if (whole > 0) block(buffer.data(), whole);
    if (*got < want) break;
    offset += want;
  }
  return platform::Status::Ok();
}

platform::Result<std::map<std::string, std::string>>
BoardReader::NetworkNames() {
  std::map<std::string, std::string> names;
  auto file = fs_.OpenRandomIfExists(prefix_ + "networks.lst");
  if (!file) return file.error();
  if (!*file) return names;
  // A network list is a few lines; a megabyte of it is plenty.
  std::string text(1 << 20, '\0');
  platform::Result<size_t> got = (*file)->ReadAt(0, text.data(), text.size());
  if (!got) return got.error();
  text.resize(*got);
  return ParseNetworkNames(text);
}

std::map<std::string, std::string> ParseNetworkNames(std::string_view text) {
  std::map<std::string, std::string> names;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{}
                                         : text.substr(end + 1);
    std::vector<std::string_view> words;
    size_t at = 0;
    while (words.size() < 3) {
      at = line.find_first_not_of(" \t\r", at);
      if (at == std::string_view::npos) break;
      const size_t stop =
          std::min(line.find_first_of(" \t\r", at), line.size());
      words.push_back(line.substr(at, stop - at));
      at = stop;
    }
    // "4 4 FidoNet 1:234/567": the id, the mark, the name.
    if (words.size() == 3 && words[0].size() <= 2 &&
        names.find(std::string(words[0])) == names.end()) {
      names.emplace(words[0], words[2]);
    }
  }
  return names;
}

platform::Result<RangeTally> TallyRange(BoardReader& board,
                                        const TallyRequest& request) {
  RangeTally tally;
  tally.kind = request.kind;
  tally.range = request.range;
  tally.grouping = request.grouping;
  const bool trend = request.grouping != Grouping::None;
  if (trend) {
    tally.periods = request.periods
                        ? *request.periods
                        : SplitRange(request.range, request.grouping);
  }
  const size_t columns = tally.periods.columns.size();

  // The days read, and for a trend the column of each day.
  const DayRange range = request.range;
  const DayRange previous = tally.periods.previous;
  const int64_t low =
      trend ? std::min(range.first, previous.first) : range.first;
  std::vector<int32_t> column_of_day;
  if (trend) {
    column_of_day.assign(static_cast<size_t>(range.last - low + 1), -1);
    for (size_t c = 0; c < columns; ++c) {
      const DayRange& period = tally.periods.columns[c];
      for (int64_t day = period.first; day <= period.last; ++day)
        column_of_day[static_cast<size_t>(day - low)] = static_cast<int32_t>(c);
    }
  }

  auto sum = [&](RowTable& table, size_t part, const AnyTally& t) {
    if (t.day < low || t.day > range.last) return;
    if (!request.networks(t.network)) return;
    RowTable::Entry& entry = table.Find(t);
    if (range.Holds(t.day)) {
      entry.last_day = std::max<int64_t>(entry.last_day, t.day);
      if (request.also) request.also(part, t.day, t.network, t.count);
    }
    if (!trend) {
      entry.count += t.count;
      return;
    }
    if (previous.Holds(t.day)) entry.previous += t.count;
    const int32_t column = column_of_day[static_cast<size_t>(t.day - low)];
    if (column < 0) return;
    entry.count += t.count;
    entry.periods[static_cast<size_t>(column)] += t.count;
  };

  platform::Result<uint64_t> records = board.RecordCount(request.kind);
  if (!records) return records.error();
  const size_t parts = PartsFor(*records, request.threads);
  std::vector<std::unique_ptr<RowTable>> tables;
  for (size_t part = 0; part < parts; ++part)
    tables.push_back(std::make_unique<RowTable>(columns, trend));
  std::vector<platform::Status> statuses(parts);
  std::vector<uint64_t> read(parts, 0);
  std::vector<char> out_of_memory(parts, 0);
  auto sum_part = [&](size_t part) {
    const uint64_t first = *records * part / parts;
    const uint64_t last = *records * (part + 1) / parts;
    try {
      RowTable& table = *tables[part];
      // Counted here and stored once: counters of the parts side by side
      // would share a cache line that every thread writes to.
      uint64_t counted = 0;
      // The last part reads on to the end, whatever came meanwhile.
      statuses[part] = board.StreamPart(
          request.kind, first, part + 1 == parts ? ~uint64_t{0} : last - first,
          [&](const AnyTally& t) {
            ++counted;
            sum(table, part, t);
          });
      read[part] = counted;
    } catch (const std::bad_alloc&) {
      out_of_memory[part] = 1;
    }
  };
  if (parts == 1) {
    sum_part(0);
  } else {
    // Parts no thread could be started for are summed here.
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    size_t here = parts;
    try {
      for (size_t part = parts - 1; part > 0; --part) {
        threads.emplace_back(sum_part, part);
        here = part;
      }
    } catch (const std::system_error&) {
      // No more threads: the rest run here.
    }
    for (size_t part = 0; part < here; ++part) sum_part(part);
    for (std::thread& thread : threads) thread.join();
  }
  for (size_t part = 0; part < parts; ++part) {
    if (out_of_memory[part] != 0) throw std::bad_alloc();
    if (!statuses[part]) return statuses[part].error();
  }
  // The parts in file order: a name new to the first table joins it in the
  // order of its first appearance, so the rows keep that order.
  RowTable& table = *tables[0];
  for (size_t part = 1; part < parts; ++part) {
    table.Merge(tables[part]->entries());
    tables[part].reset();
  }
  uint64_t records_read = 0;
  for (uint64_t n : read) records_read += n;

  tally.records = records_read;
  tally.period_totals.assign(columns, 0);
  tally.rows.reserve(table.entries().size());
  for (RowTable::Entry& entry : table.entries()) {
    TallyRow row;
    row.network = NetworkText({entry.key[0], entry.key[1]});
    row.name = entry.key.substr(2);
    row.first_record = entry.first_record;
    row.count = entry.count;
    row.previous = entry.previous;
    row.periods = std::move(entry.periods);
    row.last_day = entry.last_day;
    tally.total += row.count;
    tally.previous_total += row.previous;
    for (size_t c = 0; c < row.periods.size(); ++c)
      tally.period_totals[c] += row.periods[c];
    tally.rows.push_back(std::move(row));
  }
  return tally;
}

}  // namespace zorvikan::reports
