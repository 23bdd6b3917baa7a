// Summing the dashboard's numbers: each statistics file is read once, in
// slices taken by threads of their own, into the report's table of stored
// name fields (with two more sums for "gone quiet") and counts per network
// and day; the rankings then come out in the report's order.
#include "reports/dashboard_tally.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/worker_pool.hpp"
#include "reports/slice_sums.hpp"
#include "reports/stored_key_table.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {
namespace {

// The days a record is sorted into: the range, and for "gone quiet" its
// first half and its quiet days at the end.
struct DayColumns {
  DayRange range;
  bool quiet = false;       // the range is long enough for both
  int64_t early_last = 0;   // the last day of the first half
  int64_t quiet_first = 0;  // the first of the quiet days
};

// The messages of each network by day, for a part of a file: a row of days
// per NetworkId as stored, found through a few cached places so that a
// record costs one load and one add.
class NetworkDays {
 public:
  explicit NetworkDays(size_t days) : days_(days) {}

  [[gnu::always_inline]] void Add(uint16_t network, size_t day, int64_t count) {
    const uint64_t cached = cache_[Place(network)];
    const size_t row = (cached >> 32) == network + 1u
                           ? static_cast<size_t>(cached & 0xFFFF'FFFF)
                           : Row(network);
    counts_[row * days_ + day] += count;
  }

  // Adds another part's counts.
  void Merge(const NetworkDays& other) {
    for (size_t from = 0; from < other.ids_.size(); ++from) {
      const size_t row = Row(other.ids_[from]);  // may grow counts_
      int64_t* into = counts_.data() + row * days_;
      const int64_t* added = other.Daily(from);
      for (size_t day = 0; day < days_; ++day) into[day] += added[day];
    }
  }

  size_t days() const { return days_; }
  // The NetworkIds met, their two bytes as one number, as stored.
  const std::vector<uint16_t>& ids() const { return ids_; }
  const int64_t* Daily(size_t row) const {
    return counts_.data() + row * days_;
  }

 private:
  static constexpr size_t kPlaces = 64;

  static size_t Place(uint16_t network) {
    return (network * 40503u >> 10) & (kPlaces - 1);
  }

  [[gnu::noinline]] size_t Row(uint16_t network) {
    size_t row = 0;
    while (row < ids_.size() && ids_[row] != network) ++row;
    if (row == ids_.size()) {
      counts_.resize((ids_.size() + 1) * days_, 0);
      ids_.push_back(network);
    }
    cache_[Place(network)] = (uint64_t{network} + 1) << 32 | row;
    return row;
  }

  size_t days_;
  std::array<uint64_t, kPlaces> cache_{};  // (id + 1) << 32 | row; 0: none
  std::vector<uint16_t> ids_;
  std::vector<int64_t> counts_;  // ids_ by days_
};

// What the page sums per record, and where.
struct PagePlan {
  DayColumns days;
  bool daily = false;  // the messages in and out, by network and day
};

// The sums of one part of one file: an entry per stored name field and
// NetworkId with its count and last day, and when the range is long enough
// its first half's and its quiet days' counts as two more sums; and the
// daily counts per network.
template <typename Layout>
struct PartSums {
  explicit PartSums(const PagePlan& plan)
      : table(plan.days.quiet ? 2 : 0),
        daily(static_cast<size_t>(plan.days.range.Days())) {}

  void Merge(const PartSums& other) {
    table.Merge(other.table);
    daily.Merge(other.daily);
  }

  StoredKeyTable<Layout> table;
  NetworkDays daily;
};

// A record's NetworkId as stored, its two bytes as one number.
template <typename Layout>
[[gnu::always_inline]] inline uint16_t NetworkBytes(const char* record) {
  return static_cast<uint16_t>(
      stored_key::Load16(record + Layout::kRecordLength - 2));
}

// A table of more entries than this no longer fits the cache beside the
// block being read (a few hundred kilobytes in all), and its records are
// looked up reading ahead: the index slots of those kAhead to 2 * kAhead
// records ahead are fetched, and the entries of those up to kAhead ahead, so
// that a record seldom waits for memory. A table of tens of thousands of
// names is looked up about a third faster so; a smaller one is looked up
// record by record, as the report does, in fewer instructions.
constexpr size_t kReadAheadEntries = 4096;
constexpr size_t kAhead = 8;
// Records picked at a time (those of the range and the networks asked for).
constexpr size_t kPicked = 1024;

// Sums a block of `records` records, the first of them record `number` + 1.
template <typename Layout, bool kEvery, bool kQuiet, bool kDaily>
void SumRecords(PartSums<Layout>& sums, const char* bytes, size_t records,
                uint64_t number, const PagePlan& plan,
                const NetworkFilter& networks) {
  using Table = StoredKeyTable<Layout>;
  Table& table = sums.table;
  const int64_t first = plan.days.range.first;
  const int64_t last = plan.days.range.last;
  const int64_t early_last = plan.days.early_last;
  const int64_t quiet_first = plan.days.quiet_first;
  const auto picks = [&](const char* record) {
    const int16_t day = Layout::Day(record);
    if (day < first || day > last) return false;
    return kEvery || networks(Layout::Network(record));
  };
  const auto sum = [&](const char* record, size_t entry) {
    const int16_t day = Layout::Day(record);
    const int16_t add = Layout::Count(record);
    table[entry].last_day = std::max(table[entry].last_day, day);
    table.Add(entry, add);
    if constexpr (kQuiet) {
      int64_t* columns = table.Columns(entry);
      if (day <= early_last) {
        columns[0] += add;
      } else if (day >= quiet_first) {
        columns[1] += add;
      }
    }
    if constexpr (kDaily) {
      sums.daily.Add(NetworkBytes<Layout>(record),
                     static_cast<size_t>(day - first), add);
    }
  };
  if (table.size() < kReadAheadEntries) {
    for (size_t i = 0; i < records; ++i) {
      const char* record = bytes + i * Layout::kRecordLength;
      if (picks(record)) sum(record, table.Find(record, number + i + 1));
    }
    return;
  }
  std::array<uint16_t, kPicked> picked;
  constexpr size_t kRing = 4 * kAhead;
  std::array<uint64_t, kRing> hashes;
  for (size_t from = 0; from < records; from += kPicked) {
    const char* chunk = bytes + from * Layout::kRecordLength;
    const size_t size = std::min(kPicked, records - from);
    size_t count = 0;
    for (size_t i = 0; i < size; ++i) {
      if (picks(chunk + i * Layout::kRecordLength))
        picked[count++] = static_cast<uint16_t>(i);
    }
    const auto record_at = [&](size_t j) {
      return chunk + picked[j] * size_t{Layout::kRecordLength};
    };
    for (size_t j = 0; j < std::min(count, 2 * kAhead); ++j) {
      hashes[j] = Table::HashOf(record_at(j));
      table.FetchSlot(hashes[j]);
    }
    for (size_t j = 0; j < std::min(count, kAhead); ++j)
      table.FetchEntry(hashes[j]);
    // Past `steady` no record is left to hash, and then none to fetch.
    const size_t steady = count > 2 * kAhead ? count - 2 * kAhead : 0;
    for (size_t j = 0; j < count; ++j) {
      if (j < steady) [[likely]] {
        const uint64_t ahead = Table::HashOf(record_at(j + 2 * kAhead));
        hashes[(j + 2 * kAhead) % kRing] = ahead;
        table.FetchSlot(ahead);
        table.FetchEntry(hashes[(j + kAhead) % kRing]);
      } else if (j + kAhead < count) {
        table.FetchEntry(hashes[(j + kAhead) % kRing]);
      }
      const char* record = record_at(j);
      sum(record, table.FindHashed(record, hashes[j % kRing],
                                   number + from + picked[j] + 1));
    }
  }
}

// The loop for the plan.
template <typename Layout>
void SumBlock(PartSums<Layout>& sums, const char* bytes, size_t records,
              uint64_t number, const PagePlan& plan,
              const NetworkFilter& networks) {
  const auto run = [&]<bool kEvery, bool kQuiet, bool kDaily>() {
    SumRecords<Layout, kEvery, kQuiet, kDaily>(sums, bytes, records, number,
                                               plan, networks);
  };
  const bool every = networks.Every();
  const bool quiet = plan.days.quiet;
  if (plan.daily) {
    if (every) {
      quiet ? run.template operator()<true, true, true>()
            : run.template operator()<true, false, true>();
    } else {
      quiet ? run.template operator()<false, true, true>()
            : run.template operator()<false, false, true>();
    }
  } else if (every) {
    quiet ? run.template operator()<true, true, false>()
          : run.template operator()<true, false, false>();
  } else {
    quiet ? run.template operator()<false, true, false>()
          : run.template operator()<false, false, false>();
  }
}

// Threads that sum a file at once: one for a file under a million records;
// above, the usable CPUs shared between the files that large, at most eight
// a file. The count does not grow with the records, nor does the memory.
size_t ThreadsFor(uint64_t records, size_t asked, size_t large_files) {
  if (asked > 0) {
    return static_cast<size_t>(
        std::clamp<uint64_t>(asked, 1, std::max<uint64_t>(records, 1)));
  }
  constexpr uint64_t kParallelRecords = 1'000'000;
  if (records < kParallelRecords) return 1;
  return std::clamp<size_t>(
      platform::UsableCpus() / std::max<size_t>(large_files, 1), 1, 8);
}

// The records a thread takes at a time. Most records of a range of recent
// days sit at the end of a file, so the threads take slices in turn rather
// than a fixed share each: each then sums about as many in the range.
constexpr uint64_t kSliceRecords = 32768;

// A network and name with its sums over the whole file.
struct NameRow {
  std::string network;  // spaces removed
  std::string name;     // spaces removed; code page 437 bytes
  int64_t count = 0;
  int64_t early = 0;
  int64_t late = 0;
  int64_t last_day = 0;
};

// A file summed: its rows, and the daily counts of each network met (for
// the messages in and out only).
struct FileTotals {
  std::vector<NameRow> rows;
  std::vector<std::pair<std::string, std::vector<int64_t>>> networks;
};

// The daily counts of the NetworkIds met, those stored padded otherwise
// joined into one network; a network whose every day sums to 0 is left out,
// as it has no traffic to show.
std::vector<std::pair<std::string, std::vector<int64_t>>> NetworksOf(
    const NetworkDays& daily) {
  std::vector<std::pair<std::array<char, 2>, std::vector<int64_t>>> joined;
  for (size_t row = 0; row < daily.ids().size(); ++row) {
    const uint16_t id = daily.ids()[row];
    const std::array<char, 2> network = NormalNetwork(
        {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)});
    auto into = std::find_if(joined.begin(), joined.end(),
                             [&](const auto& j) { return j.first == network; });
    if (into == joined.end()) {
      into = joined.insert(joined.end(),
                           {network, std::vector<int64_t>(daily.days(), 0)});
    }
    const int64_t* counts = daily.Daily(row);
    for (size_t day = 0; day < daily.days(); ++day)
      into->second[day] += counts[day];
  }
  std::vector<std::pair<std::string, std::vector<int64_t>>> networks;
  for (auto& [network, counts] : joined) {
    if (std::all_of(counts.begin(), counts.end(),
                    [](int64_t count) { return count == 0; }))
      continue;
    networks.emplace_back(NetworkText(network), std::move(counts));
  }
  return networks;
}

// One file summed in parts on threads of their own, and then its rows: the
// stored fields of one network and name joined into one.
template <typename Layout>
platform::Status SumFile(BoardReader& board, Kind kind, uint64_t records,
                         size_t threads, const PagePlan& plan,
                         const DashboardRequest& request, FileTotals& totals) {
  std::vector<std::unique_ptr<PartSums<Layout>>> parts;
  for (size_t part = 0; part < threads; ++part)
    parts.push_back(std::make_unique<PartSums<Layout>>(plan));
  uint64_t read = 0;
  if (platform::Status s = SumInSlices(
          board, kind, records, kSliceRecords, request.in_parallel, parts,
          [&](PartSums<Layout>& sums, const char* bytes, size_t n,
              uint64_t number) {
            SumBlock(sums, bytes, n, number, plan, request.networks);
          },
          read);
      !s)
    return s;
  // Look-alike fields (padding, " 4" and "4 ") joined into one entry each.
  PartSums<Layout>& sums = *parts[0];
  StoredKeyTable<Layout>& rows = sums.table;
  const std::vector<char> joined = rows.Join(JoinedKeyOf<Layout>);
  const bool quiet = plan.days.quiet;
  totals.rows.reserve(rows.size());
  for (size_t entry = 0; entry < rows.size(); ++entry) {
    if (entry < joined.size() && joined[entry] != 0) continue;
    const char* key = rows[entry].key;
    NameRow& row = totals.rows.emplace_back();
    row.network = NetworkText(Layout::NetworkField(key));
    row.name = std::string(store::TrimPaddedField(Layout::NameField(key)));
    row.count = rows.Count(entry);
    if (quiet) {
      row.early = rows.Columns(entry)[0];
      row.late = rows.Columns(entry)[1];
    }
    row.last_day = rows[entry].last_day;
  }
  if (plan.daily) totals.networks = NetworksOf(sums.daily);
  return platform::Status::Ok();
}

struct KindTally {
  DashboardRanking ranking;
  std::vector<QuietName> quiet;
  uint64_t quiet_left_out = 0;
};

// The ranking and the quiet names of one file's rows. The ranking is the
// report's: the rows with something to show, largest first, ties by name,
// then network.
KindTally RankKind(Kind kind, const std::vector<NameRow>& rows,
                   const DayColumns& days, const DashboardRequest& request) {
  KindTally result;
  std::vector<const NameRow*> shown;
  for (const NameRow& row : rows) {
    result.ranking.total += row.count;
    // A name whose counts cancel out over the range still has something to
    // show when its first half or its quiet days do not.
    if (row.count != 0 || (days.quiet && (row.early != 0 || row.late != 0)))
      shown.push_back(&row);
    if (days.quiet && row.early > 0 && row.late == 0) {
      result.quiet.push_back(
          QuietName{kind, row.name, row.network, row.early, row.last_day});
    }
  }
  const size_t top =
      request.top > 0 ? std::min(request.top, shown.size()) : shown.size();
  std::partial_sort(shown.begin(), shown.begin() + static_cast<ptrdiff_t>(top),
                    shown.end(), [](const NameRow* a, const NameRow* b) {
                      return std::tie(b->count, a->name, a->network) <
                             std::tie(a->count, b->name, b->network);
                    });
  for (size_t i = 0; i < top; ++i)
    result.ranking.top.push_back(
        {shown[i]->name, shown[i]->network, shown[i]->count});
  for (size_t i = top; i < shown.size(); ++i)
    result.ranking.others += shown[i]->count;
  result.ranking.names = shown.size();

  std::sort(result.quiet.begin(), result.quiet.end(),
            [](const QuietName& a, const QuietName& b) {
              if (a.earlier != b.earlier) return a.earlier > b.earlier;
              if (a.name != b.name) return a.name < b.name;
              return a.network < b.network;
            });
  if (result.quiet.size() > request.quiet_listed) {
    result.quiet_left_out = result.quiet.size() - request.quiet_listed;
    result.quiet.resize(request.quiet_listed);
  }
  return result;
}

// Runs every task at once, as far as the system gives threads; what no
// thread could be started for runs here. What a task throws is thrown again
// once every thread has ended.
void RunAtOnce(const std::vector<std::function<void()>>& tasks,
               bool in_parallel) {
  std::vector<std::exception_ptr> thrown(tasks.size());
  const auto run = [&](size_t task) {
    try {
      tasks[task]();
    } catch (...) {
      thrown[task] = std::current_exception();
    }
  };
  platform::RunParts(tasks.size(), in_parallel, run);
  for (const std::exception_ptr& failure : thrown) {
    if (failure) std::rethrow_exception(failure);
  }
}

platform::Error OutOfMemory(const BoardReader& board, Kind kind) {
  return platform::MakeError(platform::kOutOfMemory,
                             board.prefix() + std::string(FactsOf(kind).file),
                             "while drawing the dashboard");
}

}  // namespace

std::optional<TrendPeriods> QuietColumns(const DayRange& range,
                                         int64_t quiet_days) {
  const int64_t half = range.Days() / 2;
  if (half < 1 || quiet_days < 1 || half + quiet_days > range.Days())
    return std::nullopt;
  TrendPeriods periods;
  const DayRange first_half{range.first, range.first + half - 1};
  const DayRange quiet{range.last - quiet_days + 1, range.last};
  periods.columns.push_back(first_half);
  if (first_half.last + 1 < quiet.first)
    periods.columns.push_back({first_half.last + 1, quiet.first - 1});
  periods.columns.push_back(quiet);
  periods.previous = {range.first, range.first - 1};  // none
  return periods;
}

platform::Result<DashboardModel> TallyDashboard(
    BoardReader& board, const DashboardRequest& request) {
  DashboardModel model;
  model.board = request.board;
  model.made = request.made;
  model.version = request.version;
  model.range = request.range;
  model.quiet_days = request.quiet_days;

  DayColumns days;
  days.range = request.range;
  if (const std::optional<TrendPeriods> quiet =
          QuietColumns(request.range, request.quiet_days)) {
    days.quiet = true;
    days.early_last = quiet->columns.front().last;
    days.quiet_first = quiet->columns.back().first;
  }

  // The three files are independent: each is read once, on a thread of its
  // own, and in parts on more when large, the usable CPUs shared between the
  // large ones; each is then joined and ranked on its thread.
  std::array<uint64_t, 3> records{};
  for (Kind kind : AllKinds()) {
    platform::Result<uint64_t> count = board.RecordCount(kind);
    if (!count) return count.error();
    records[static_cast<size_t>(kind)] = *count;
  }
  constexpr uint64_t kLargeFile = 1'000'000;
  const auto large_files = static_cast<size_t>(
      std::count_if(records.begin(), records.end(),
                    [](uint64_t count) { return count >= kLargeFile; }));
  std::array<FileTotals, 3> totals;
  std::array<KindTally, 3> tallies;
  std::array<platform::Status, 3> finished;
  const auto tally = [&](Kind kind) {
    const auto k = static_cast<size_t>(kind);
    PagePlan plan;
    plan.days = days;
    plan.daily = kind != Kind::Sources;
    const size_t threads = ThreadsFor(records[k], request.threads, large_files);
    try {
      finished[k] =
          kind == Kind::Sources
              ? SumFile<SourceRecordKey>(board, kind, records[k], threads, plan,
                                         request, totals[k])
              : SumFile<NamedRecordKey>(board, kind, records[k], threads, plan,
                                        request, totals[k]);
      if (finished[k]) {
        tallies[k] = RankKind(kind, totals[k].rows, days, request);
      }
    } catch (const std::bad_alloc&) {
      finished[k] = OutOfMemory(board, kind);
    }
  };
  RunAtOnce({[&] { tally(Kind::Areas); }, [&] { tally(Kind::Sources); },
             [&] { tally(Kind::Destinations); }},
            request.in_parallel);
  for (const platform::Status& status : finished) {
    if (!status) return status.error();
  }

  model.areas = std::move(tallies[0].ranking);
  model.sources = std::move(tallies[1].ranking);
  model.destinations = std::move(tallies[2].ranking);
  model.total_in = model.areas.total;
  model.total_out = model.destinations.total;
  for (KindTally& kind : tallies) {
    for (QuietName& quiet : kind.quiet)
      model.gone_quiet.push_back(std::move(quiet));
    model.quiet_left_out += kind.quiet_left_out;
  }

  // The networks, by id, with the name networks.lst gives them.
  const size_t day_count = static_cast<size_t>(request.range.Days());
  model.daily_in.assign(day_count, 0);
  model.daily_out.assign(day_count, 0);
  std::map<std::string, NetworkTraffic> networks;
  const auto add = [&](const FileTotals& file, bool inbound) {
    for (const auto& [id, daily] : file.networks) {
      NetworkTraffic& network = networks[id];
      if (network.daily_in.empty()) {
        network.id = id;
        network.daily_in.assign(day_count, 0);
        network.daily_out.assign(day_count, 0);
        const auto named = request.network_names.find(network.id);
        if (named != request.network_names.end()) network.name = named->second;
      }
      std::vector<int64_t>& series =
          inbound ? network.daily_in : network.daily_out;
      std::vector<int64_t>& whole = inbound ? model.daily_in : model.daily_out;
      int64_t& sum = inbound ? network.in : network.out;
      for (size_t day = 0; day < day_count; ++day) {
        series[day] += daily[day];
        whole[day] += daily[day];
        sum += daily[day];
      }
    }
  };
  add(totals[0], true);
  add(totals[2], false);
  for (auto& [id, network] : networks)
    model.networks.push_back(std::move(network));
  return model;
}

}  // namespace zorvikan::reports
