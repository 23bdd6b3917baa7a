// Summing the dashboard's numbers: each statistics file is read once, in
// parts on threads of their own, into compact sums per name and per network
// and day; the rankings then come out of the report's own row selection.
#include "reports/dashboard_tally.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/worker_pool.hpp"
#include "store/name_key.hpp"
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

// A record's name field and NetworkId as stored, padding and all, in words:
// a key made with a few loads and compared without trimming. A name stored
// padded in more than one way (leading spaces, " 4" and "4 ") has more than
// one such key; they become one row once the file is summed.
template <size_t kNameBytes>
struct StoredKey {
  static constexpr size_t kNameWords = (kNameBytes + 7) / 8;
  static constexpr size_t kWords = kNameWords + 1;
  std::array<uint64_t, kWords> words;  // the name, then the network

  [[gnu::always_inline]] static StoredKey Of(const AnyTally& t) {
    using store::name_key::Load32;
    using store::name_key::Load64;
    StoredKey key;
    const char* name = t.name_field.data();
    for (size_t w = 0; w < kNameBytes / 8; ++w)
      key.words[w] = Load64(name + 8 * w);
    if constexpr (kNameBytes % 8 != 0) {
      static_assert(kNameBytes % 8 == 4);
      key.words[kNameBytes / 8] = Load32(name + kNameBytes - 4);
    }
    key.words[kNameWords] =
        static_cast<unsigned char>(t.network[0]) |
        static_cast<unsigned>(static_cast<unsigned char>(t.network[1])) << 8;
    return key;
  }

  // The words folded into two, each turned by its place, and those two
  // multiplied: one multiplication a key.
  [[gnu::always_inline]] uint64_t Hash() const {
    uint64_t a = store::name_key::kSeed0;
    uint64_t b = store::name_key::kSeed1;
    for (size_t w = 0; w < kWords; ++w) {
      const uint64_t turned = std::rotl(words[w], static_cast<int>(w / 2 * 21));
      (w % 2 == 0 ? a : b) ^= turned;
    }
    return store::name_key::Fold(a, b);
  }

  [[gnu::always_inline]] bool Same(const StoredKey& other) const {
    uint64_t differ = 0;
    for (size_t w = 0; w < kWords; ++w) differ |= words[w] ^ other.words[w];
    return differ == 0;
  }

  // The name field's bytes as stored.
  std::string_view Field(std::array<char, kNameBytes>& bytes) const {
    std::memcpy(bytes.data(), words.data(), kNameBytes);
    return {bytes.data(), kNameBytes};
  }
  std::array<char, 2> Network() const {
    return {static_cast<char>(words.back() & 0xFF),
            static_cast<char>(words.back() >> 8 & 0xFF)};
  }

  // The key of the same name and network stored as most are: the name
  // left-justified, the id as in "4 ".
  StoredKey Justified() const {
    if ((words[0] & 0xFF) != ' ' && (words.back() & 0xFF) != ' ') return *this;
    std::array<char, kNameBytes> field;
    const std::string_view name = store::TrimPaddedField(Field(field));
    std::array<char, sizeof(words)> bytes;
    std::memcpy(bytes.data(), words.data(), bytes.size());
    std::memset(bytes.data(), ' ', kNameBytes);
    std::memcpy(bytes.data(), name.data(), name.size());
    const std::array<char, 2> network = NormalNetwork(Network());
    bytes[8 * kNameWords] = network[0];
    bytes[8 * kNameWords + 1] = network[1];
    StoredKey key;
    std::memcpy(key.words.data(), bytes.data(), bytes.size());
    return key;
  }
};

// What a file adds up for one stored key.
template <size_t kNameBytes>
struct StoredRow {
  StoredKey<kNameBytes> key;
  int64_t count;     // over the range
  int64_t early;     // in the first half
  int64_t late;      // in the quiet days
  int16_t last_day;  // the last day it has a record on, or 0
  uint16_t network;  // its network's place in the daily sums
  bool used;         // false: a free slot
};

// The sums of one part of one file: a row per stored key, held in the
// slots of an open-addressing table so that a record touches one place,
// and for the messages in and out one count per network and day of the
// range. Records wait in a short queue while the slots they need are
// fetched from memory, the next ones' fetches overlapping.
template <size_t kNameBytes>
class PartSums {
 public:
  using Key = StoredKey<kNameBytes>;
  using Row = StoredRow<kNameBytes>;

  PartSums(const DayColumns& days, bool daily)
      : days_(days),
        daily_(daily),
        day_count_(static_cast<size_t>(days.range.Days())),
        rows_(kInitialSlots, Row{}) {}

  // Adds a record whose day is in the range.
  [[gnu::always_inline]] void Add(const AnyTally& t) {
    Waiting& waiting = queue_[queued_];
    waiting.key = Key::Of(t);
    waiting.hash = waiting.key.Hash();
    waiting.day = t.day;
    waiting.count = t.count;
    Fetch(waiting.hash);
    if (++queued_ == kQueue) Flush();
  }

  // Sums the records still waiting.
  void Flush() {
    for (size_t i = 0; i < queued_; ++i) Count(queue_[i]);
    queued_ = 0;
  }

  // Adds what the sums of another part of the same file hold, justified.
  void Merge(const PartSums& other) {
    AddRows(other.rows_, other.padded_otherwise_);
    for (size_t n = 0; n < other.networks_.size(); ++n) {
      const size_t at = NetworkSlot(other.networks_[n]) * day_count_;
      const int64_t* from = other.Daily(n);
      for (size_t day = 0; day < day_count_; ++day)
        traffic_[at + day] += from[day];
    }
  }

  // Joins the rows of names stored padded otherwise (" 4", spaces before
  // the name) into the rows of the same names stored justified, so that
  // every row is a network and name of its own.
  void Justify() {
    if (!padded_otherwise_) return;
    std::vector<Row> stored(rows_.size(), Row{});
    stored.swap(rows_);
    used_ = 0;
    padded_otherwise_ = false;
    AddRows(stored, true);
  }

  const std::vector<Row>& rows() const { return rows_; }
  size_t day_count() const { return day_count_; }
  size_t size() const { return used_; }
  // Networks met, as their two normalised bytes.
  const std::vector<std::array<char, 2>>& networks() const { return networks_; }
  // The daily counts of networks()[network], one per day of the range.
  const int64_t* Daily(size_t network) const {
    return traffic_.data() + network * day_count_;
  }

 private:
  static constexpr size_t kQueue = 16;
  static constexpr size_t kInitialSlots = 64;

  struct Waiting {
    Key key;
    uint64_t hash;
    int16_t day;
    int16_t count;
  };

  size_t Mask() const { return rows_.size() - 1; }

  // Adds `rows` of another table, their keys justified if `justify`. The
  // rows wait too while their slots here are fetched.
  void AddRows(const std::vector<Row>& rows, bool justify) {
    struct Moving {
      Key key;
      uint64_t hash;
      const Row* row;
    };
    std::array<Moving, kQueue> waiting;
    size_t queued = 0;
    const auto add = [&] {
      for (size_t i = 0; i < queued; ++i) {
        const Row& row = *waiting[i].row;
        Row& into = Find(waiting[i].key, waiting[i].hash);
        into.count += row.count;
        into.early += row.early;
        into.late += row.late;
        into.last_day = std::max(into.last_day, row.last_day);
      }
      queued = 0;
    };
    for (const Row& row : rows) {
      if (!row.used) continue;
      Moving& moving = waiting[queued++];
      moving.key = justify ? row.key.Justified() : row.key;
      moving.hash = moving.key.Hash();
      moving.row = &row;
      Fetch(moving.hash);
      if (queued == kQueue) add();
    }
    add();
  }

  // Starts fetching the slot a key of this hash goes to.
  [[gnu::always_inline]] void Fetch(uint64_t hash) const {
    const Row* slot = &rows_[hash & Mask()];
    __builtin_prefetch(slot, 1);
    if constexpr (sizeof(Row) > 64)
      __builtin_prefetch(reinterpret_cast<const char*>(slot) + 64, 1);
  }

  [[gnu::always_inline]] void Count(const Waiting& t) {
    Row& row = Find(t.key, t.hash);
    row.count += t.count;
    row.last_day = std::max(row.last_day, t.day);
    if (days_.quiet) {
      if (t.day <= days_.early_last) {
        row.early += t.count;
      } else if (t.day >= days_.quiet_first) {
        row.late += t.count;
      }
    }
    if (daily_) {
      traffic_[row.network * day_count_ +
               static_cast<size_t>(t.day - days_.range.first)] += t.count;
    }
  }

  [[gnu::always_inline]] Row& Find(const Key& key, uint64_t hash) {
    for (size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      Row& row = rows_[at];
      if (!row.used) return Insert(key, hash);
      if (row.key.Same(key)) [[likely]]
        return row;
    }
  }

  // A key met for the first time; the slots double when half are used.
  [[gnu::noinline]] Row& Insert(const Key& key, uint64_t hash) {
    if (4 * (used_ + 1) > 3 * rows_.size()) Grow();
    size_t at = hash & Mask();
    while (rows_[at].used) at = (at + 1) & Mask();
    Row& row = rows_[at];
    row.key = key;
    row.used = true;
    padded_otherwise_ = padded_otherwise_ || !key.Justified().Same(key);
    if (daily_)
      row.network =
          static_cast<uint16_t>(NetworkSlot(NormalNetwork(key.Network())));
    ++used_;
    return row;
  }

  void Grow() {
    std::vector<Row> old(rows_.size() * 2, Row{});
    old.swap(rows_);
    for (const Row& row : old) {
      if (!row.used) continue;
      size_t at = row.key.Hash() & Mask();
      while (rows_[at].used) at = (at + 1) & Mask();
      rows_[at] = row;
    }
  }

  size_t NetworkSlot(const std::array<char, 2>& network) {
    for (size_t slot = 0; slot < networks_.size(); ++slot) {
      if (networks_[slot] == network) return slot;
    }
    networks_.push_back(network);
    traffic_.resize(networks_.size() * day_count_, 0);
    return networks_.size() - 1;
  }

  DayColumns days_;
  bool daily_;
  size_t day_count_;
  std::vector<Row> rows_;  // a power of two in size, at most half used
  size_t used_ = 0;
  bool padded_otherwise_ = false;  // a key is not Justified()
  std::array<Waiting, kQueue> queue_{};
  size_t queued_ = 0;
  std::vector<std::array<char, 2>> networks_;
  std::vector<int64_t> traffic_;  // networks_ by days, a row per network
};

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

// One file, summed by several threads each into sums of its own, which are
// merged at the end.
template <size_t kNameBytes>
struct FileSums {
  explicit FileSums(Kind of) : kind(of) {}

  Kind kind;
  uint64_t records = 0;
  std::atomic<uint64_t> next_slice{0};
  std::vector<std::unique_ptr<PartSums<kNameBytes>>> parts;  // a thread's
  std::vector<platform::Status> statuses;
  std::vector<char> out_of_memory;

  void Split(size_t threads) {
    parts.resize(threads);
    statuses.resize(threads);
    out_of_memory.assign(threads, 0);
  }

  // Thread `part`'s share: slices until none is left or one fails.
  void SumPart(BoardReader& board, const DashboardRequest& request,
               const DayColumns& days, size_t part) {
    try {
      parts[part] =
          std::make_unique<PartSums<kNameBytes>>(days, kind != Kind::Sources);
      PartSums<kNameBytes>& sums = *parts[part];
      const DayRange range = days.range;
      const auto add = [&](const AnyTally& t) {
        if (t.day < range.first || t.day > range.last) return;
        if (!request.networks(t.network)) return;
        sums.Add(t);
      };
      for (;;) {
        const uint64_t first = kSliceRecords * next_slice.fetch_add(1);
        if (first >= records && !(first == 0 && records == 0)) break;
        // The last slice reads on to the end, whatever came meanwhile.
        const bool last = first + kSliceRecords >= records;
        statuses[part] = board.StreamPart(
            kind, first, last ? ~uint64_t{0} : kSliceRecords, add);
        if (!statuses[part] || last) break;
      }
      sums.Flush();
    } catch (const std::bad_alloc&) {
      parts[part].reset();
      out_of_memory[part] = 1;
    }
  }

  // The threads' sums together, each name once whatever its padding.
  // Running out of memory throws.
  FileTotals Finish() {
    PartSums<kNameBytes>& sums = *parts[0];
    sums.Justify();
    for (size_t part = 1; part < parts.size(); ++part) {
      sums.Merge(*parts[part]);
      parts[part].reset();
    }
    FileTotals totals;
    totals.rows.reserve(sums.size());
    std::array<char, kNameBytes> field;
    for (const StoredRow<kNameBytes>& stored : sums.rows()) {
      if (!stored.used) continue;
      NameRow& row = totals.rows.emplace_back();
      row.network = NetworkText(stored.key.Network());
      row.name = std::string(store::TrimPaddedField(stored.key.Field(field)));
      row.count = stored.count;
      row.early = stored.early;
      row.late = stored.late;
      row.last_day = stored.last_day;
    }
    // A network is shown where its traffic is: one whose every day sums to
    // 0 is left out.
    for (size_t n = 0; n < sums.networks().size(); ++n) {
      const int64_t* daily = sums.Daily(n);
      if (std::all_of(daily, daily + sums.day_count(),
                      [](int64_t count) { return count == 0; }))
        continue;
      totals.networks.emplace_back(
          NetworkText(sums.networks()[n]),
          std::vector<int64_t>(daily, daily + sums.day_count()));
    }
    parts[0].reset();
    return totals;
  }
};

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
  std::vector<std::thread> threads;
  size_t here = tasks.size();
  if (in_parallel && tasks.size() > 1) {
    threads.reserve(tasks.size() - 1);
    try {
      for (size_t task = tasks.size() - 1; task > 0; --task) {
        threads.emplace_back(run, task);
        here = task;
      }
    } catch (const std::system_error&) {
      // No more threads: the rest run here.
    }
  }
  for (size_t task = 0; task < here; ++task) run(task);
  for (std::thread& thread : threads) thread.join();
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

  // The three files are independent: each is read once, every part of
  // each at once, the usable CPUs shared between the large ones.
  FileSums<40> areas(Kind::Areas);
  FileSums<20> sources(Kind::Sources);
  FileSums<40> destinations(Kind::Destinations);
  for (Kind kind : AllKinds()) {
    platform::Result<uint64_t> records = board.RecordCount(kind);
    if (!records) return records.error();
    (kind == Kind::Areas     ? areas.records
     : kind == Kind::Sources ? sources.records
                             : destinations.records) = *records;
  }
  constexpr uint64_t kLargeFile = 1'000'000;
  const size_t large_files = (areas.records >= kLargeFile ? 1 : 0) +
                             (sources.records >= kLargeFile ? 1 : 0) +
                             (destinations.records >= kLargeFile ? 1 : 0);
  std::vector<std::function<void()>> tasks;
  try {
    const auto split = [&](auto& file) {
      file.Split(ThreadsFor(file.records, request.threads, large_files));
      for (size_t part = 0; part < file.parts.size(); ++part) {
        tasks.emplace_back([&file, &board, &request, &days, part] {
          file.SumPart(board, request, days, part);
        });
      }
    };
    split(areas);
    split(sources);
    split(destinations);
  } catch (const std::bad_alloc&) {
    return OutOfMemory(board, Kind::Areas);
  }
  RunAtOnce(tasks, request.in_parallel);

  // Each file's sums are merged and ranked on a thread of its own too.
  std::array<FileTotals, 3> totals;
  std::array<KindTally, 3> tallies;
  std::array<platform::Status, 3> finished;
  const auto finish = [&](auto& file, size_t k) {
    for (size_t part = 0; part < file.parts.size(); ++part) {
      if (file.out_of_memory[part] != 0) {
        finished[k] = OutOfMemory(board, file.kind);
        return;
      }
      if (!file.statuses[part]) {
        finished[k] = file.statuses[part];
        return;
      }
    }
    try {
      totals[k] = file.Finish();
      tallies[k] = RankKind(file.kind, totals[k].rows, days, request);
    } catch (const std::bad_alloc&) {
      finished[k] = OutOfMemory(board, file.kind);
    }
  };
  RunAtOnce({[&] { finish(areas, 0); }, [&] { finish(sources, 1); },
             [&] { finish(destinations, 2); }},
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
