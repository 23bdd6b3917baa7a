// The dashboard's numbers summed from a board: the rankings with their
// "others", the daily series with their empty days, the networks and the
// names that went quiet, worked out by hand from the fixture's records.
#include "reports/dashboard_tally.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/real_file_system.hpp"
#include "reports/modern_fixture.hpp"
#include "support/fake_file_system.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan::reports {
namespace {

using testing::Day;
using testing::FixtureTally;

struct Board {
  Board() {
    fs.Create("vtraf2.dat", testing::ModernAreaFile());
    fs.Create("vtraf1.dat", testing::ModernSourceFile());
    fs.Create("vtraf3.dat", testing::ModernDestinationFile());
  }
  DashboardModel Tally(DashboardRequest request) {
    request.in_parallel = false;  // the fake file system is not shared
    auto reader = BoardReader::Open(fs, "");
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto model = TallyDashboard(*reader, request);
    EXPECT_TRUE(model) << (model ? "" : model.error().Describe());
    return model ? *model : DashboardModel{};
  }
  testing::FakeFileSystem fs;
};

// The 90 days up to 15 March 2024: from 17 December 2023.
DashboardRequest NinetyDays(size_t top = 15) {
  DashboardRequest request;
  request.range = {Day(2023, 12, 17), Day(2024, 3, 15)};
  request.top = top;
  request.network_names = {{"4", "FidoNet"}, {"12", "LinuxNet"}};
  return request;
}

using Ranked = std::vector<std::tuple<std::string, std::string, int64_t>>;

Ranked RankedOf(const DashboardRanking& ranking) {
  Ranked ranked;
  for (const DashboardName& name : ranking.top)
    ranked.emplace_back(name.name, name.network, name.count);
  return ranked;
}

size_t Index(const DayRange& range, int year, int month, int day) {
  return static_cast<size_t>(Day(year, month, day) - range.first);
}

TEST(DashboardTallyTest, RanksEveryKindLargestFirstWithTiesByName) {
  Board board;
  const DashboardModel model = board.Tally(NinetyDays());
  EXPECT_EQ(RankedOf(model.areas), (Ranked{{"FIDO_SYSOPS", "4", 18},
                                           {"OLD", "4", 9},
                                           {"Caf\x82", "12", 8},
                                           {"LINUX", "12", 7},
                                           {"", "4", 6},
                                           {"SYSOP", "4", 5},
                                           {"LINUX", "4", 3},
                                           {"Sysop", "4", 3},
                                           {"BELL\x07", "AB", 1}}));
  EXPECT_EQ(model.areas.total, 60);
  EXPECT_EQ(model.areas.names, 9u);
  EXPECT_EQ(model.areas.others, 0);
  EXPECT_EQ(RankedOf(model.sources), (Ranked{{"1:234/5", "4", 11},
                                             {"2:250/1", "4", 10},
                                             {"1:234/5", "12", 5}}));
  EXPECT_EQ(model.sources.total, 26);
  EXPECT_EQ(RankedOf(model.destinations),
            (Ranked{{"21:1/100", "4", 4}, {"21:1/101", "4", 4}}));
  EXPECT_EQ(model.total_in, 60);
  EXPECT_EQ(model.total_out, 8);
}

TEST(DashboardTallyTest, TheTopNamesAndTheRestSummedKeepTheTotalTrue) {
  Board board;
  const DashboardModel model = board.Tally(NinetyDays(3));
  EXPECT_EQ(RankedOf(model.areas), (Ranked{{"FIDO_SYSOPS", "4", 18},
                                           {"OLD", "4", 9},
                                           {"Caf\x82", "12", 8}}));
  EXPECT_EQ(model.areas.others, 25);
  EXPECT_EQ(model.areas.names, 9u);
  EXPECT_EQ(model.areas.total, 60);
}

TEST(DashboardTallyTest, DailySeriesHoldEveryDayOfTheRange) {
  Board board;
  const DashboardModel model = board.Tally(NinetyDays());
  ASSERT_EQ(model.daily_in.size(), 90u);
  ASSERT_EQ(model.daily_out.size(), 90u);
  const DayRange range = model.range;
  EXPECT_EQ(model.daily_in[Index(range, 2023, 12, 31)], 9);
  EXPECT_EQ(model.daily_in[Index(range, 2024, 2, 29)], 7);  // Sysop, SYSOP
  EXPECT_EQ(model.daily_in[Index(range, 2024, 3, 4)], 6);
  EXPECT_EQ(model.daily_in[Index(range, 2024, 3, 15)], 2);  // not 16 March's
  EXPECT_EQ(model.daily_in[Index(range, 2024, 3, 14)], 3);
  EXPECT_EQ(model.daily_in[Index(range, 2024, 3, 13)], 0);
  EXPECT_EQ(model.daily_out[Index(range, 2024, 2, 28)], 4);
  EXPECT_EQ(model.daily_out[Index(range, 2024, 3, 15)], 4);
  int64_t in = 0;
  int64_t out = 0;
  for (size_t day = 0; day < 90; ++day) {
    in += model.daily_in[day];
    out += model.daily_out[day];
  }
  EXPECT_EQ(in, model.total_in);
  EXPECT_EQ(out, model.total_out);
}

TEST(DashboardTallyTest, NetworksAreListedByIdWithTheirNames) {
  Board board;
  const DashboardModel model = board.Tally(NinetyDays());
  ASSERT_EQ(model.networks.size(), 3u);
  const std::tuple<std::string, std::string, int64_t, int64_t> expected[] = {
      {"12", "LinuxNet", 15, 0}, {"4", "FidoNet", 44, 8}, {"AB", "", 1, 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const NetworkTraffic& network = model.networks[i];
    EXPECT_EQ(std::tie(network.id, network.name, network.in, network.out),
              expected[i]);
    EXPECT_EQ(network.daily_in.size(), 90u);
    EXPECT_EQ(network.daily_out.size(), 90u);
  }
  // " 4" and "4 " on the records are one network.
  EXPECT_EQ(model.networks[1].daily_in[Index(model.range, 2024, 3, 1)], 1);
  EXPECT_EQ(model.networks[1].daily_in[Index(model.range, 2024, 3, 11)], 10);
}

TEST(DashboardTallyTest, OnlyTheNetworksAskedForAreSummed) {
  Board board;
  DashboardRequest request = NinetyDays();
  request.networks = NetworkFilter({"12"});
  const DashboardModel model = board.Tally(request);
  EXPECT_EQ(model.total_in, 15);
  EXPECT_EQ(model.total_out, 0);
  EXPECT_EQ(model.sources.total, 5);
  ASSERT_EQ(model.networks.size(), 1u);
  EXPECT_EQ(model.networks[0].id, "12");
}

TEST(DashboardTallyTest, ANameWithTrafficOnlyEarlyHasGoneQuiet) {
  Board board;
  const DashboardModel model = board.Tally(NinetyDays());
  // OLD had 9 on 31 December and nothing since; FIDO_SYSOPS, also busy in
  // the first half, had traffic in the last 14 days.
  ASSERT_EQ(model.gone_quiet.size(), 1u);
  const QuietName& quiet = model.gone_quiet[0];
  EXPECT_EQ(quiet.kind, Kind::Areas);
  EXPECT_EQ(quiet.name, "OLD");
  EXPECT_EQ(quiet.network, "4");
  EXPECT_EQ(quiet.earlier, 9);
  EXPECT_EQ(quiet.last_day, Day(2023, 12, 31));
  EXPECT_EQ(model.quiet_days, 14);

  // Over the 30 days from 15 February, SYSOP and Sysop (29 February) and
  // 21:1/100 (28 February) had traffic in the first half and none since 2
  // March; Sysop's 1 on 1 March is between the two. Areas first, then
  // destinations, each the largest first.
  DashboardRequest month = NinetyDays();
  month.range = {Day(2024, 2, 15), Day(2024, 3, 15)};
  using Quiet = std::tuple<Kind, std::string, int64_t, int64_t>;
  std::vector<Quiet> quiet_names;
  for (const QuietName& q : board.Tally(month).gone_quiet)
    quiet_names.emplace_back(q.kind, q.name, q.earlier, q.last_day);
  EXPECT_EQ(quiet_names,
            (std::vector<Quiet>{
                {Kind::Areas, "SYSOP", 5, Day(2024, 2, 29)},
                {Kind::Areas, "Sysop", 2, Day(2024, 3, 1)},
                {Kind::Destinations, "21:1/100", 4, Day(2024, 2, 28)}}));
}

TEST(DashboardTallyTest, OnlyTheQuietNamesWithMostEarlierTrafficAreListed) {
  Board board;
  DashboardRequest month = NinetyDays();
  month.range = {Day(2024, 2, 15), Day(2024, 3, 15)};
  month.quiet_listed = 1;
  const DashboardModel model = board.Tally(month);
  ASSERT_EQ(model.gone_quiet.size(), 2u);
  EXPECT_EQ(model.gone_quiet[0].name, "SYSOP");
  EXPECT_EQ(model.gone_quiet[1].name, "21:1/100");
  EXPECT_EQ(model.quiet_left_out, 1u);
}

// On the real disk the three files are read at once, each in parts on
// threads of their own; the numbers are those of one reading after another.
TEST(DashboardTallyTest, FilesReadAtOnceInPartsGiveTheNumbersOfOneReading) {
  Board board;
  DashboardRequest request = NinetyDays(3);
  request.range = {Day(2024, 2, 15), Day(2024, 3, 15)};
  const DashboardModel one = board.Tally(request);

  testing::TempDir dir;
  dir.Write("vtraf2.dat", testing::ModernAreaFile());
  dir.Write("vtraf1.dat", testing::ModernSourceFile());
  dir.Write("vtraf3.dat", testing::ModernDestinationFile());
  platform::RealFileSystem fs;
  auto reader = BoardReader::Open(fs, dir.path().string() + "/");
  ASSERT_TRUE(reader);
  for (const size_t threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    request.in_parallel = true;
    request.threads = threads;
    auto model = TallyDashboard(*reader, request);
    ASSERT_TRUE(model);
    EXPECT_EQ(RankedOf(model->areas), RankedOf(one.areas));
    EXPECT_EQ(model->areas.others, one.areas.others);
    EXPECT_EQ(RankedOf(model->sources), RankedOf(one.sources));
    EXPECT_EQ(RankedOf(model->destinations), RankedOf(one.destinations));
    EXPECT_EQ(model->daily_in, one.daily_in);
    EXPECT_EQ(model->daily_out, one.daily_out);
    ASSERT_EQ(model->networks.size(), one.networks.size());
    for (size_t i = 0; i < one.networks.size(); ++i) {
      EXPECT_EQ(model->networks[i].id, one.networks[i].id);
      EXPECT_EQ(model->networks[i].daily_in, one.networks[i].daily_in);
      EXPECT_EQ(model->networks[i].daily_out, one.networks[i].daily_out);
    }
    ASSERT_EQ(model->gone_quiet.size(), one.gone_quiet.size());
    for (size_t i = 0; i < one.gone_quiet.size(); ++i) {
      EXPECT_EQ(model->gone_quiet[i].name, one.gone_quiet[i].name);
      EXPECT_EQ(model->gone_quiet[i].last_day, one.gone_quiet[i].last_day);
    }
  }
}

// A count may be negative. A name whose counts cancel out over the range is
// still ranked (with 0) when its first half or its quiet days are not 0, as
// the report shows it; one that cancels out within each is not.
TEST(DashboardTallyTest,
     ANameWhoseCountsCancelOutIsRankedOnlyWhenAColumnIsNot) {
  testing::FakeFileSystem fs;
  fs.Create("vtraf2.dat",
            testing::EncodeTallies<store::EchoTally>({
                {Day(2024, 1, 1), "EARLY_THEN_UNDONE", 3, "4"},  // first half
                {Day(2024, 2, 20), "EARLY_THEN_UNDONE", -3, "4"},
                {Day(2024, 3, 10), "UNDONE_AT_ONCE", 2, "4"},  // quiet days
                {Day(2024, 3, 11), "UNDONE_AT_ONCE", -2, "4"},
                {Day(2024, 3, 12), "PLAIN", 1, "4"},
            }));
  fs.Create("vtraf1.dat", "");
  // A network whose traffic is nothing but 0 is not listed.
  fs.Create("vtraf3.dat", testing::EncodeTallies<store::DestNodeTally>({
                              {Day(2024, 3, 1), "1:2/3", 0, "AB"},
                          }));
  auto reader = BoardReader::Open(fs, "");
  ASSERT_TRUE(reader);
  DashboardRequest request = NinetyDays();
  request.in_parallel = false;
  auto model = TallyDashboard(*reader, request);
  ASSERT_TRUE(model);
  EXPECT_EQ(RankedOf(model->areas),
            (Ranked{{"PLAIN", "4", 1}, {"EARLY_THEN_UNDONE", "4", 0}}));
  EXPECT_EQ(model->areas.names, 2u);
  ASSERT_EQ(model->gone_quiet.size(), 1u);
  EXPECT_EQ(model->gone_quiet[0].name, "EARLY_THEN_UNDONE");
  EXPECT_EQ(model->gone_quiet[0].earlier, 3);
  ASSERT_EQ(model->networks.size(), 1u);
  EXPECT_EQ(model->networks[0].id, "4");
}

// A board many times larger than what a thread takes at a time, its records
// in the order of their days as runs append them: every thread then sums
// records of the range, and the threads' sums are merged. Thousands of
// names make the sums grow, and a few names come back padded another way
// (" 4", a leading space) only near the end.
TEST(DashboardTallyTest, ThreadsTakingTheFileInSlicesGiveEverySumOnce) {
  constexpr int kRecords = 150'000;
  // Each thread's table of thousands of names fits the cache; of twelve
  // thousand it is looked up reading ahead.
  for (const int kNames : {3'000, 12'000}) {
    SCOPED_TRACE(kNames);
    const DayRange range = {Day(2024, 1, 1), Day(2024, 3, 15)};
    std::vector<FixtureTally> tallies;
    std::vector<std::string> names;
    for (int n = 0; n < kNames; ++n)
      names.push_back("AREA." + std::to_string(n));
    std::map<std::pair<std::string, std::string>, int64_t> counts;
    std::vector<int64_t> daily(static_cast<size_t>(range.Days()), 0);
    int64_t total = 0;
    std::vector<std::string> padded;  // kept alive for the records' views
    padded.reserve(kRecords);
    for (int r = 0; r < kRecords; ++r) {
      // From 20 days before the range to its last day.
      const auto day = static_cast<int16_t>(range.first - 20 +
                                            (range.Days() + 20) * r / kRecords);
      const int n = (r * 7919) % kNames;
      const auto count = static_cast<int16_t>(1 + r % 5);
      const bool late = r > kRecords - 1000 && n % 10 == 0;
      padded.push_back(late ? " " + names[n] : names[n]);
      tallies.push_back(
          {day, padded.back(), count, late ? " 4" : (n % 3 == 0 ? "12" : "4")});
      if (!range.Holds(day)) continue;
      counts[{names[n], late || n % 3 != 0 ? "4" : "12"}] += count;
      daily[static_cast<size_t>(day - range.first)] += count;
      total += count;
    }
    Ranked expected;
    for (const auto& [key, count] : counts)
      expected.emplace_back(key.first, key.second, count);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) {
                       return std::get<2>(a) > std::get<2>(b);
                     });

    testing::TempDir dir;
    dir.Write("vtraf2.dat", testing::EncodeTallies<store::EchoTally>(tallies));
    dir.Write("vtraf1.dat", "");
    dir.Write("vtraf3.dat", "");
    platform::RealFileSystem fs;
    auto reader = BoardReader::Open(fs, dir.path().string() + "/");
    ASSERT_TRUE(reader);
    DashboardRequest request;
    request.range = range;
    request.top = 0;  // every name
    for (const size_t threads : {1, 3, 8}) {
      SCOPED_TRACE(threads);
      request.threads = threads;
      auto model = TallyDashboard(*reader, request);
      ASSERT_TRUE(model);
      EXPECT_EQ(model->areas.total, total);
      EXPECT_EQ(model->areas.names, counts.size());
      EXPECT_EQ(RankedOf(model->areas), expected);
      EXPECT_EQ(model->daily_in, daily);
    }
  }
}

TEST(DashboardTallyTest, QuietColumnsSplitTheRangeOrNeedEnoughDays) {
  const int64_t first = Day(2023, 12, 17);
  const std::optional<TrendPeriods> ninety =
      QuietColumns({first, first + 89}, 14);
  ASSERT_TRUE(ninety);
  EXPECT_EQ(ninety->columns, (std::vector<DayRange>{{first, first + 44},
                                                    {first + 45, first + 75},
                                                    {first + 76, first + 89}}));
  // 27 days: a first half of 13 and the last 14, nothing between.
  const std::optional<TrendPeriods> shortest =
      QuietColumns({first, first + 26}, 14);
  ASSERT_TRUE(shortest);
  EXPECT_EQ(
      shortest->columns,
      (std::vector<DayRange>{{first, first + 12}, {first + 13, first + 26}}));
  EXPECT_FALSE(QuietColumns({first, first + 25}, 14));
  EXPECT_FALSE(QuietColumns({first, first}, 14));
}

}  // namespace
}  // namespace zorvikan::reports
