// Reading a board's statistics files for reading only, and summing them per
// network and name over a range of days.
#include "reports/range_tally.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/worker_pool.hpp"
#include "reports/slice_sums.hpp"
#include "reports/stored_key_table.hpp"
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

// What decides where a record's count goes.
struct SumPlan {
  DayRange range;
  DayRange previous;  // for a trend: the period before its last column
  int64_t low = 0;    // the first day read
  bool trend = false;
  size_t columns = 0;
  std::vector<int32_t> column_of_day;  // for a trend: by day - low, or -1
};

// A trend keeps, by entry, one sum per column and then the previous period's.
size_t ExtraSums(const SumPlan& plan) {
  return plan.trend ? plan.columns + 1 : 0;
}

// Sums `records` records of a block, the first of them record `number` + 1;
// with `kEvery`, of every network.
template <typename Layout, bool kTrend, bool kEvery>
void SumRecords(StoredKeyTable<Layout>& table, const char* bytes,
                size_t records, uint64_t number, const SumPlan& plan,
                const NetworkFilter& networks) {
  const int64_t low = plan.low;
  const int64_t last = plan.range.last;
  for (size_t i = 0; i < records; ++i) {
    const char* record = bytes + i * Layout::kRecordLength;
    const int16_t day = Layout::Day(record);
    if (day < low || day > last) continue;
    if (!kEvery && !networks(Layout::Network(record))) continue;
    const size_t entry = table.Find(record, number + i + 1);
    const int16_t count = Layout::Count(record);
    if (!kTrend || plan.range.Holds(day)) {
      // (In a trend, days before the range count for the previous period
      // only.)
      table[entry].last_day = std::max(table[entry].last_day, day);
    }
    if constexpr (!kTrend) {
      table.Add(entry, count);
    } else {
      int64_t* sums = table.Columns(entry);
      if (plan.previous.Holds(day)) sums[plan.columns] += count;
      const int32_t column = plan.column_of_day[static_cast<size_t>(day - low)];
      if (column < 0) continue;
      table.Add(entry, count);
      sums[column] += count;
    }
  }
}

// The loop for the request.
template <typename Layout>
void SumBlock(StoredKeyTable<Layout>& table, const char* bytes, size_t records,
              uint64_t number, const SumPlan& plan,
              const NetworkFilter& networks) {
  const bool every = networks.Every();
  if (plan.trend) {
    if (every) {
      SumRecords<Layout, true, true>(table, bytes, records, number, plan,
                                     networks);
    } else {
      SumRecords<Layout, true, false>(table, bytes, records, number, plan,
                                      networks);
    }
  } else if (every) {
    SumRecords<Layout, false, true>(table, bytes, records, number, plan,
                                    networks);
  } else {
    SumRecords<Layout, false, false>(table, bytes, records, number, plan,
                                     networks);
  }
}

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
  // Not cleared first: every byte handed on was read into it. (Callers read
  // a file slice by slice, so clearing it would cost a pass per slice.)
  const size_t capacity = kBlockRecords * length;
  const std::unique_ptr<char[]> buffer =
      std::make_unique_for_overwrite<char[]>(capacity);
  uint64_t offset = first * length;
  while (offset < end) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(capacity, end - offset));
    platform::Result<size_t> got = file.ReadAt(offset, buffer.get(), want);
    if (!got) return got.error();
    const size_t whole = *got - *got % length;
    if (whole > 0) block(buffer.get(), whole);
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

namespace {

// Records a thread takes at a time: slices handed out in turn, so that a
// thread held up (descheduled, or slower) delays only the slice it holds.
constexpr uint64_t kSliceRecords = 65536;

// Sums the file on threads of their own, each taking the next slice of
// records and summing it into a table of its own, and adds the tables into
// the rows' table; rows first appear at their earliest record whatever
// thread met them.
template <typename Layout>
platform::Status SumParts(BoardReader& board, const TallyRequest& request,
                          const SumPlan& plan, uint64_t records,
                          StoredKeyTable<Layout>& rows, uint64_t& read) {
  const size_t extra_sums = ExtraSums(plan);
  const size_t parts = PartsFor(records, request.threads);
  std::vector<std::unique_ptr<StoredKeyTable<Layout>>> tables;
  for (size_t part = 0; part < parts; ++part)
    tables.push_back(std::make_unique<StoredKeyTable<Layout>>(extra_sums));
  if (platform::Status s = SumInSlices(
          board, request.kind, records, kSliceRecords, true, tables,
          [&](StoredKeyTable<Layout>& table, const char* bytes, size_t n,
              uint64_t number) {
            SumBlock(table, bytes, n, number, plan, request.networks);
          },
          read);
      !s)
    return s;
  // The entries of every look-alike stored field join into one row.
  rows.Reserve(rows.size() + tables[0]->size());
  rows.Merge(*tables[0], JoinedKeyOf<Layout>);
  return platform::Status::Ok();
}

template <typename Layout>
platform::Status TallyRows(BoardReader& board, const TallyRequest& request,
                           const SumPlan& plan, uint64_t records,
                           RangeTally& tally) {
  const size_t extra_sums = ExtraSums(plan);
  StoredKeyTable<Layout> rows(extra_sums);
  if (platform::Status s =
          SumParts(board, request, plan, records, rows, tally.records);
      !s)
    return s;
  tally.period_totals.assign(plan.columns, 0);
  // Rows in order of first appearance: the threads met them in any order.
  std::vector<std::pair<uint64_t, uint32_t>> order(rows.size());
  bool sorted = true;
  for (size_t entry = 0; entry < rows.size(); ++entry) {
    order[entry] = {rows.FirstRecord(entry), static_cast<uint32_t>(entry)};
    if (entry > 0 && order[entry - 1].first > order[entry].first)
      sorted = false;
  }
  if (!sorted) std::sort(order.begin(), order.end());
  tally.rows.reserve(rows.size());
  for (const auto& [first_record, entry] : order) {
    const auto& stored = rows[entry];
    TallyRow row;
    row.network = NetworkText(Layout::NetworkField(stored.key));
    row.name =
        std::string(store::TrimPaddedField(Layout::NameField(stored.key)));
    row.first_record = rows.FirstRecord(entry);
    row.count = rows.Count(entry);
    row.last_day = stored.last_day;
    if (plan.trend) {
      const int64_t* sums = rows.Columns(entry);
      row.periods.assign(sums, sums + plan.columns);
      row.previous = sums[plan.columns];
    }
    tally.total += row.count;
    tally.previous_total += row.previous;
    for (size_t c = 0; c < row.periods.size(); ++c)
      tally.period_totals[c] += row.periods[c];
    tally.rows.push_back(std::move(row));
  }
  return platform::Status::Ok();
}

}  // namespace

platform::Result<RangeTally> TallyRange(BoardReader& board,
                                        const TallyRequest& request) {
  RangeTally tally;
  tally.kind = request.kind;
  tally.range = request.range;
  tally.grouping = request.grouping;
  SumPlan plan;
  plan.range = request.range;
  plan.trend = request.grouping != Grouping::None;
  if (plan.trend) {
    tally.periods = request.periods
                        ? *request.periods
                        : SplitRange(request.range, request.grouping);
  }
  plan.columns = tally.periods.columns.size();
  plan.previous = tally.periods.previous;
  plan.low = plan.trend ? std::min(plan.range.first, plan.previous.first)
                        : plan.range.first;
  if (plan.trend) {
    plan.column_of_day.assign(
        static_cast<size_t>(plan.range.last - plan.low + 1), -1);
    for (size_t c = 0; c < plan.columns; ++c) {
      const DayRange& period = tally.periods.columns[c];
      for (int64_t day = period.first; day <= period.last; ++day) {
        plan.column_of_day[static_cast<size_t>(day - plan.low)] =
            static_cast<int32_t>(c);
      }
    }
  }

  platform::Result<uint64_t> records = board.RecordCount(request.kind);
  if (!records) return records.error();
  const platform::Status status =
      request.kind == Kind::Sources
          ? TallyRows<SourceRecordKey>(board, request, plan, *records, tally)
          : TallyRows<NamedRecordKey>(board, request, plan, *records, tally);
  if (!status) return status.error();
  return tally;
}

}  // namespace zorvikan::reports
