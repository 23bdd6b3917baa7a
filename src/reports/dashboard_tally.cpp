// Summing the dashboard's numbers: one range tally per kind, told of every
// record it counts so that the daily series come out of the same reading.
#include "reports/dashboard_tally.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "reports/report_output.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {
namespace {

// The messages of each network on each day of the range, summed as the
// records stream past: a network is found through its two stored bytes.
class DailyByNetwork {
 public:
  explicit DailyByNetwork(const DayRange& range)
      : range_(range), slot_of_(1 << 16, -1) {}

  void Add(int64_t day, const std::array<char, 2>& field, int64_t count) {
    // "4 " and " 4" are one network.
    const std::array<char, 2> id =
        field[0] == ' ' ? std::array<char, 2>{field[1], ' '} : field;
    const size_t key = static_cast<unsigned char>(id[0]) << 8 |
                       static_cast<unsigned char>(id[1]);
    int32_t slot = slot_of_[key];
    if (slot < 0) {
      slot = static_cast<int32_t>(ids_.size());
      slot_of_[key] = slot;
      ids_.emplace_back(store::TrimSpaces(std::string_view(id.data(), 2)));
      days_.emplace_back(static_cast<size_t>(range_.Days()), 0);
    }
    days_[static_cast<size_t>(slot)][static_cast<size_t>(day - range_.first)] +=
        count;
  }

  // Adds the sums of another part of the same range.
  void AddAll(const DailyByNetwork& other) {
    for (size_t i = 0; i < other.ids_.size(); ++i) {
      const std::string& id = other.ids_[i];
      const std::array<char, 2> field = {id.empty() ? ' ' : id[0],
                                         id.size() < 2 ? ' ' : id[1]};
      for (size_t day = 0; day < other.days_[i].size(); ++day) {
        if (other.days_[i][day] != 0)
          Add(range_.first + static_cast<int64_t>(day), field,
              other.days_[i][day]);
      }
    }
  }

  const std::vector<std::string>& ids() const { return ids_; }
  const std::vector<std::vector<int64_t>>& days() const { return days_; }

 private:
  DayRange range_;
  std::vector<int32_t> slot_of_;  // by the two bytes; -1 when not met yet
  std::vector<std::string> ids_;
  std::vector<std::vector<int64_t>> days_;
};

int64_t Sum(const std::vector<int64_t>& values) {
  int64_t sum = 0;
  for (const int64_t value : values) sum += value;
  return sum;
}

struct KindTally {
  DashboardRanking ranking;
  std::vector<QuietName> quiet;
  uint64_t quiet_left_out = 0;
};

platform::Result<KindTally> TallyKindOnce(BoardReader& board, Kind kind,
                                          const DashboardRequest& request,
                                          DailyByNetwork* daily) {
  TallyRequest tally_request{kind, request.range, request.networks};
  const std::optional<TrendPeriods> quiet_columns =
      QuietColumns(request.range, request.quiet_days);
  if (quiet_columns) {
    tally_request.grouping = Grouping::Day;  // columns of our own
    tally_request.periods = quiet_columns;
  }
  // Each part of the file the tally sums on a thread of its own has its
  // own daily sums, added up at the end.
  std::vector<DailyByNetwork> part_days;
  tally_request.threads = request.threads;
  if (daily != nullptr) {
    platform::Result<uint64_t> records = board.RecordCount(kind);
    if (!records) return records.error();
    tally_request.threads = TallyParts(*records, request.threads);
    part_days.assign(tally_request.threads, DailyByNetwork(request.range));
    tally_request.also =
        [&part_days](size_t part, int64_t day, const std::array<char, 2>& id,
                     int64_t count) { part_days[part].Add(day, id, count); };
  }
  platform::Result<RangeTally> tally = TallyRange(board, tally_request);
  if (!tally) return tally.error();
  for (const DailyByNetwork& part : part_days) daily->AddAll(part);

  KindTally result;
  result.ranking.total = tally->total;
  if (quiet_columns) {
    for (const TallyRow& row : tally->rows) {
      if (row.periods.front() > 0 && row.periods.back() == 0) {
        result.quiet.push_back(QuietName{kind, row.name, row.network,
                                         row.periods.front(), row.last_day});
      }
    }
    std::stable_sort(result.quiet.begin(), result.quiet.end(),
                     [](const QuietName& a, const QuietName& b) {
                       if (a.earlier != b.earlier) return a.earlier > b.earlier;
                       if (a.name != b.name) return a.name < b.name;
                       return a.network < b.network;
                     });
    if (result.quiet.size() > request.quiet_listed) {
      result.quiet_left_out = result.quiet.size() - request.quiet_listed;
      result.quiet.resize(request.quiet_listed);
    }
  }
  const ReportRows rows = SelectRows(
      *tally, SortOrder::Count,
      request.top > 0 ? std::optional<size_t>(request.top) : std::nullopt);
  for (const TallyRow& row : rows.rows) {
    result.ranking.top.push_back({row.name, row.network, row.count});
  }
  result.ranking.names = rows.rows.size() + rows.others_names;
  if (rows.others) result.ranking.others = rows.others->count;
  return result;
}

platform::Result<KindTally> TallyKind(BoardReader& board, Kind kind,
                                      const DashboardRequest& request,
                                      DailyByNetwork* daily) {
  try {
    return TallyKindOnce(board, kind, request, daily);
  } catch (const std::bad_alloc&) {
    return platform::MakeError(platform::kOutOfMemory,
                               board.prefix() + std::string(FactsOf(kind).file),
                               "while drawing the dashboard");
  }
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

  // The three kinds are independent: each reads its own file into its own
  // sums, so they run at once and the page takes about as long as the
  // largest file.
  DailyByNetwork in(request.range);
  DailyByNetwork out(request.range);
  std::optional<platform::Result<KindTally>> areas;
  std::optional<platform::Result<KindTally>> sources;
  std::optional<platform::Result<KindTally>> destinations;
  // What a kind throws (out of memory) is thrown again here once every
  // thread has ended, so that it ends the run as it would on one thread.
  std::array<std::exception_ptr, 3> thrown;
  const std::array<std::function<void()>, 3> tallies = {
      [&] { areas.emplace(TallyKind(board, Kind::Areas, request, &in)); },
      [&] {
        sources.emplace(TallyKind(board, Kind::Sources, request, nullptr));
      },
      [&] {
        destinations.emplace(
            TallyKind(board, Kind::Destinations, request, &out));
      },
  };
  const auto tally = [&](size_t kind) {
    try {
      tallies[kind]();
    } catch (...) {
      thrown[kind] = std::current_exception();
    }
  };
  // The kinds before `here` run on the calling thread, the others on
  // threads of their own, as far as the system gives threads.
  std::vector<std::thread> threads;
  size_t here = tallies.size();
  if (request.in_parallel) {
    threads.reserve(tallies.size() - 1);
    try {
      for (size_t kind = tallies.size() - 1; kind > 0; --kind) {
        threads.emplace_back(tally, kind);
        here = kind;
      }
    } catch (const std::system_error&) {
      // No more threads: the rest run here.
    }
  }
  for (size_t kind = 0; kind < here; ++kind) tally(kind);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : thrown) {
    if (failure) std::rethrow_exception(failure);
  }
  for (const auto* kind : {&areas, &sources, &destinations}) {
    if (!**kind) return (*kind)->error();
  }

  KindTally& area_tally = areas->value();
  KindTally& source_tally = sources->value();
  KindTally& destination_tally = destinations->value();
  model.areas = std::move(area_tally.ranking);
  model.sources = std::move(source_tally.ranking);
  model.destinations = std::move(destination_tally.ranking);
  model.total_in = model.areas.total;
  model.total_out = model.destinations.total;
  for (KindTally* kind : {&area_tally, &source_tally, &destination_tally}) {
    for (QuietName& quiet : kind->quiet)
      model.gone_quiet.push_back(std::move(quiet));
    model.quiet_left_out += kind->quiet_left_out;
  }

  // The networks, by id, with the name networks.lst gives them.
  const size_t days = static_cast<size_t>(request.range.Days());
  model.daily_in.assign(days, 0);
  model.daily_out.assign(days, 0);
  std::map<std::string, NetworkTraffic> networks;
  const auto add = [&](const DailyByNetwork& sums, bool inbound) {
    for (size_t i = 0; i < sums.ids().size(); ++i) {
      NetworkTraffic& network = networks[sums.ids()[i]];
      if (network.daily_in.empty()) {
        network.id = sums.ids()[i];
        network.daily_in.assign(days, 0);
        network.daily_out.assign(days, 0);
        const auto named = request.network_names.find(network.id);
        if (named != request.network_names.end()) network.name = named->second;
      }
      std::vector<int64_t>& series =
          inbound ? network.daily_in : network.daily_out;
      std::vector<int64_t>& whole = inbound ? model.daily_in : model.daily_out;
      for (size_t day = 0; day < days; ++day) {
        series[day] += sums.days()[i][day];
        whole[day] += sums.days()[i][day];
      }
    }
  };
  add(in, true);
  add(out, false);
  for (auto& [id, network] : networks) {
    network.in = Sum(network.daily_in);
    network.out = Sum(network.daily_out);
    model.networks.push_back(std::move(network));
  }
  return model;
}

}  // namespace zorvikan::reports
