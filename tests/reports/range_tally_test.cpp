// Sums per network and name over a range, per trend period, and the reading
// of a board for reading only.
#include "reports/range_tally.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <tuple>

#include "platform/real_file_system.hpp"
#include "reports/modern_fixture.hpp"
#include "support/fake_file_system.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan::reports {
namespace {

using testing::Day;

// Checks the summing of tally files: records within a day range are added up per network and name,
// optionally split into periods. The results are compared with hand-worked figures, with a plain
// second sum or with a run on one thread. The small tests mostly go through Board, whose Tally
// opens a reader on a fake file system and runs one request. The large ones write a file to a
// temporary directory, make that the current directory and repeat the request with several thread
// counts. SumsOf and RowLines flatten the rows into lists, so row order is compared as well as the
// sums.
int64_t Today() { return Day(2024, 3, 15); }

struct Board {
  Board() {
    fs.Create("vtraf2.dat", testing::ModernAreaFile());
    fs.Create("vtraf1.dat", testing::ModernSourceFile());
    fs.Create("vtraf3.dat", testing::ModernDestinationFile());
    fs.Create("networks.lst", testing::kModernNetworks);
  }
  // Opens a new reader on each call, so a test may replace a file in fs between calls. An empty
  // network list selects every network, and a failure is reported here and gives back an empty
  // tally.
  RangeTally Tally(Kind kind, DayRange range,
                   std::vector<std::string> networks = {},
                   Grouping grouping = Grouping::None) {
    auto reader = BoardReader::Open(fs, "");
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto tally = TallyRange(
        *reader, TallyRequest{kind, range, NetworkFilter(networks), grouping});
    EXPECT_TRUE(tally) << (tally ? "" : tally.error().Describe());
    return tally ? *tally : RangeTally{};
  }
  testing::FakeFileSystem fs;
};

using Sums = std::vector<std::tuple<std::string, std::string, int64_t>>;

// Keeps the order of the rows, so comparing with a Sums literal also checks first-appearance
// order.
Sums SumsOf(const RangeTally& tally) {
  Sums sums;
  for (const TallyRow& row : tally.rows)
    sums.emplace_back(row.network, row.name, row.count);
  return sums;
}

// The same sums computed the plain way from the fixture's records.
std::map<std::pair<std::string, std::string>, int64_t> PlainSums(
    const std::vector<testing::FixtureTally>& tallies, DayRange range) {
  std::map<std::pair<std::string, std::string>, int64_t> sums;
  for (const testing::FixtureTally& t : tallies) {
    // Both ends of the range count: 29 February to 29 February still holds that day's two records,
    // 2 + 5 = 7.
    if (!range.Holds(t.day)) continue;
    // The name is cut to 40 characters and then trimmed, so "Sysop   " and "Sysop" share one key
    // while "SYSOP" keeps its own.
    std::string name(store::TrimSpaces(std::string(t.name).substr(0, 40)));
    sums[{std::string(store::TrimSpaces(t.network)), name}] += t.count;
  }
  return sums;
}

TEST(RangeTallyTest, RowsStandInFirstAppearanceOrderWithExactSums) {
  Board board;
  const RangeTally tally = board.Tally(Kind::Areas, {Day(2024, 1, 1), Today()});
  // Sysop and "Sysop   " are one area, SYSOP another; " 4", "4 " and "4"
  // are one network; LINUX of network 12 and of network 4 are two rows.
  EXPECT_EQ(SumsOf(tally), (Sums{{"4", "FIDO_SYSOPS", 18},
                                 {"12", "LINUX", 7},
                                 {"4", "Sysop", 3},
                                 {"4", "SYSOP", 5},
                                 {"4", "", 6},
                                 {"12", "Caf\x82", 8},
                                 {"4", "LINUX", 3},
                                 {"AB", "BELL\x07", 1}}));
  // 18 + 7 + 3 + 5 + 6 + 8 + 3 + 1 = 51; the records of 31 December and 16 March stay out.
  EXPECT_EQ(tally.total, 51);
  // Counts every record read, also the two outside the range.
  EXPECT_EQ(tally.records, 14u);
  // Record numbers start at 1 and count skipped records too: record 1 is OLD, before the range, so
  // FIDO_SYSOPS first stands at 2.
  EXPECT_EQ(tally.rows[0].first_record, 2u);
  EXPECT_EQ(tally.rows[2].first_record, 5u);
  EXPECT_TRUE(tally.rows[0].periods.empty());
}

TEST(RangeTallyTest, RangesAndNetworksSelectTheRecordsTheRawDataSays) {
  Board board;
  struct Case {
    DayRange range;
    std::vector<std::string> networks;
    int64_t total;
  };
  // The totals can be checked against the fixture: network 4 has 51 less LINUX 7, Caf 8 and BELL
  // 1, so 35. A filter is trimmed like the field (" 4 " finds "4"), but letter case counts ("ab"
  // misses "AB") and a longer id is not cut to fit ("ABC" finds nothing).
  const Case cases[] = {
      {{Day(2024, 3, 1), Today()}, {}, 30},
      {{Day(2024, 2, 29), Today()}, {}, 37},  // the leap day's 7 more
      {{Day(2024, 2, 29), Day(2024, 2, 29)}, {}, 7},
      {{Day(2024, 3, 16), Day(2024, 4, 1)}, {}, 2},
      {{Day(2025, 1, 1), Day(2025, 2, 1)}, {}, 0},
      {{Day(2024, 1, 1), Today()}, {"4"}, 35},
      {{Day(2024, 1, 1), Today()}, {"12"}, 15},
      {{Day(2024, 1, 1), Today()}, {" 4 "}, 35},
      {{Day(2024, 3, 1), Today()}, {"4", "AB"}, 22},
      {{Day(2024, 1, 1), Today()}, {"ab"}, 0},
      {{Day(2024, 1, 1), Today()}, {"ABC"}, 0},
  };
  for (const Case& c : cases) {
    const RangeTally tally = board.Tally(Kind::Areas, c.range, c.networks);
    EXPECT_EQ(tally.total, c.total) << IsoDate(c.range.first);
    // PlainSums knows no network filter, so only the unfiltered cases can be compared row by row.
    if (!c.networks.empty()) continue;
    auto plain = PlainSums(testing::ModernAreaTallies(), c.range);
    // A map drops the row order, which another test checks. Since counts are assigned and not
    // added, a name wrongly split over two rows would show up as a wrong count.
    std::map<std::pair<std::string, std::string>, int64_t> got;
    for (const TallyRow& row : tally.rows)
      got[{row.network, row.name}] = row.count;
    EXPECT_EQ(got, plain) << IsoDate(c.range.first);
  }
}

TEST(RangeTallyTest, EachKindReadsItsOwnFile) {
  Board board;
  // Record 4 of the sources, " 1:234/5", joins the first row: 10 + 1 = 11. The destination of 28
  // February falls just before the range.
  const DayRange march{Day(2024, 3, 1), Today()};
  EXPECT_EQ(
      SumsOf(board.Tally(Kind::Sources, march)),
      (Sums{{"4", "1:234/5", 11}, {"4", "2:250/1", 10}, {"12", "1:234/5", 5}}));
  EXPECT_EQ(SumsOf(board.Tally(Kind::Destinations, march)),
            (Sums{{"4", "21:1/101", 4}}));
}

TEST(RangeTallyTest, TrendsSplitEveryRowAndMeasureThePeriodBeforeTheLast) {
  Board board;
  const RangeTally months = board.Tally(Kind::Areas, {Day(2024, 1, 1), Today()},
                                        {"4"}, Grouping::Month);
  ASSERT_EQ(months.periods.columns.size(), 3u);
  ASSERT_EQ(months.rows[0].name, "FIDO_SYSOPS");
  // March holds 10 + 1 = 11, the record of network "4 " included.
  EXPECT_EQ(months.rows[0].periods, (std::vector<int64_t>{4, 3, 11}));
  // The last period is only 15 days long, so it is measured against the same stretch of the month
  // before. The 7 of 29 February are therefore in February's 10 but not in previous_total.
  EXPECT_EQ(months.rows[0].previous, 3);  // 1 to 15 February
  EXPECT_EQ(months.period_totals, (std::vector<int64_t>{4, 10, 21}));
  EXPECT_EQ(months.previous_total, 3);
  EXPECT_EQ(months.total, 35);

  // A row seen only in the period before the range: it counts nothing in
  // the range, and its drop shows.
  const RangeTally weeks =
      board.Tally(Kind::Areas, {Day(2024, 3, 6), Today()}, {}, Grouping::Week);
  ASSERT_EQ(weeks.periods.columns.size(), 2u);
  // The blank name's only record is of 4 March, before the range starts on the 6th. Its row still
  // comes first, because record 8 stands ahead of the first record in range, number 9.
  const TallyRow& blank = weeks.rows[0];
  EXPECT_EQ(blank.name, "");
  EXPECT_EQ(blank.count, 0);
  EXPECT_EQ(blank.previous, 6);
  EXPECT_EQ(weeks.total, 23);
  // The 10 March record falls in the second column: 8 + 10 + 3 + 1 + 1 = 23.
  EXPECT_EQ(weeks.period_totals, (std::vector<int64_t>{0, 23}));

  const RangeTally days =
      board.Tally(Kind::Areas, {Day(2024, 3, 13), Today()}, {}, Grouping::Day);
  EXPECT_EQ(days.period_totals, (std::vector<int64_t>{0, 3, 2}));
  // For days the period before the last is 14 March, with LINUX's 3.
  EXPECT_EQ(days.previous_total, 3);
}

TEST(RangeTallyTest, AMissingBoardReadsAsEmptyAndCreatesNothing) {
  testing::FakeFileSystem fs;
  auto opened = BoardReader::Open(fs, "");
  ASSERT_TRUE(opened);
  BoardReader& reader = *opened;
  auto tally = TallyRange(reader, TallyRequest{Kind::Areas, {0, 100}, {}, {}});
  ASSERT_TRUE(tally);
  EXPECT_TRUE(tally->rows.empty());
  EXPECT_EQ(tally->total, 0);
  auto names = reader.NetworkNames();
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
  auto count = reader.RecordCount(Kind::Sources);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 0u);
  for (const std::string& op : fs.operations()) {
    // rfind with position 0 finds only a match at the very start, so this is a prefix test: no
    // operation of any other kind may have been logged.
    EXPECT_EQ(op.rfind("OpenRandomIfExists", 0), 0u) << op;
  }
  EXPECT_FALSE(fs.Exists("vtraf2.dat"));
}

TEST(RangeTallyTest, ACutLastRecordIsPassedOver) {
  Board board;
  // Three stray bytes after the last whole record must neither fail the reading nor change the
  // sum, 4 + 4 = 8.
  board.fs.Create("vtraf3.dat", testing::ModernDestinationFile() + "xyz");
  EXPECT_EQ(board.Tally(Kind::Destinations, {0, Today()}).total, 8);
}

TEST(RangeTallyTest, NetworkNamesAreTheThirdWordOfTheirLines) {
  EXPECT_EQ(ParseNetworkNames(testing::kModernNetworks),
            (std::map<std::string, std::string>{
                {"4", "FidoNet"}, {"12", "LinuxNet"}, {"9", "Local"}}));
  // The first line for an id wins, a line with too few words is dropped, and so is one whose id
  // has three characters.
  EXPECT_EQ(ParseNetworkNames("4 4 First\n4 4 Second\nshort\n123 4 Long\n"),
            (std::map<std::string, std::string>{{"4", "First"}}));
}

}  // namespace
}  // namespace zorvikan::reports

namespace zorvikan::reports {
namespace {

// Every row of a tally, all its sums, and the tally's totals, a line each:
// what two ways of summing the same file are compared by.
std::vector<std::string> RowLines(const RangeTally& tally) {
  std::vector<std::string> rows;
  for (const TallyRow& row : tally.rows) {
    std::string text =
        row.network + "/" + row.name + " " + std::to_string(row.first_record) +
        " " + std::to_string(row.count) + " " + std::to_string(row.previous) +
        " " + std::to_string(row.last_day);
    for (int64_t n : row.periods) text += " " + std::to_string(n);
    rows.push_back(text);
  }
  // The closing line holds the total and the number of records read; the first big-file test reads
  // it through back().
  rows.push_back(std::to_string(tally.total) + " " +
                 std::to_string(tally.records));
  return rows;
}

// A big file is summed in parts on several threads: the rows, their order
// and every sum are those of one reading from the start.
TEST(RangeTallyTest, PartsSummedAtOnceGiveWhatOneReadingGives) {
  testing::TempDir dir;
  std::vector<testing::FixtureTally> tallies;
  for (int round = 0; round < 50; ++round) {
    for (const testing::FixtureTally& t : testing::ModernAreaTallies())
      tallies.push_back(t);
  }
  dir.Write("vtraf2.dat", testing::EncodeTallies<store::EchoTally>(tallies));
  // The board is opened with an empty path, so its files are looked up in the current directory.
  // Declared after dir, this object is destroyed before it.
  testing::CurrentDirectory here(dir.path());
  platform::RealFileSystem fs;
  auto board = BoardReader::Open(fs, "");
  ASSERT_TRUE(board);
  auto sums = [&](size_t threads, Grouping grouping) {
    TallyRequest request{
        Kind::Areas, {Day(2024, 1, 6), Day(2024, 3, 15)}, {}, grouping};
    request.threads = threads;
    auto tally = TallyRange(*board, request);
    EXPECT_TRUE(tally);
    return RowLines(*tally);
  };
  for (Grouping grouping : {Grouping::None, Grouping::Week}) {
    const auto one = sums(1, grouping);
    // The range starts on 6 January and so loses the 4 of the 5th: 51 - 4 = 47 a round, and 50
    // rounds give 2350.
    EXPECT_EQ(one.back(), "2350 700");  // 47 a round, 14 records a round
    for (size_t threads : {2, 3, 7, 64}) {
      EXPECT_EQ(sums(threads, grouping), one) << threads;
    }
  }
}

// Threads take slices of a file in turn, so they meet names in any order;
// the rows still come in order of first appearance, look-alike fields
// (padded either way, the network " 4" or "4") join the row of the earliest,
// and every sum is that of one reading from the start.
TEST(RangeTallyTest, SlicesTakenInTurnKeepFirstAppearanceOrder) {
  testing::TempDir dir;
  std::vector<testing::FixtureTally> tallies;
  // A deque leaves its elements in place when it grows at the end. In a vector the strings would
  // move and the views in tallies could dangle.
  std::deque<std::string> names;  // what the tallies' names point into
  constexpr int kRecords = 300'000;
  for (int i = 0; i < kRecords; ++i) {
    // New names all along the file; older ones come back scattered.
    const int newest = i / 700;
    // Every third record takes the newest name, the others one from 0 to newest. The product needs
    // 64 bits: 299999 * 7919 is about 2.38 billion, past the 32-bit limit of about 2.15 billion.
    const int64_t name = i % 3 == 0 ? newest : int64_t{i} * 7919 % (newest + 1);
    const bool padded = i % 5 == 0;
    names.push_back((padded ? " 1:" : "1:") + std::to_string(name) + "/1");
    tallies.push_back({static_cast<int16_t>(Day(2024, 3, 1) + i % 20),
                       names.back(), static_cast<int16_t>(1 + i % 7),
                       padded ? " 4" : "4"});
  }
  dir.Write("vtraf1.dat",
            testing::EncodeTallies<store::SourceNodeTally>(tallies));
  testing::CurrentDirectory here(dir.path());
  platform::RealFileSystem fs;
  auto board = BoardReader::Open(fs, "");
  ASSERT_TRUE(board);
  auto sums = [&](size_t threads, Grouping grouping) {
    TallyRequest request{
        Kind::Sources, {Day(2024, 3, 5), Day(2024, 3, 31)}, {}, grouping};
    request.threads = threads;
    auto tally = TallyRange(*board, request);
    EXPECT_TRUE(tally);
    // Record numbers start at 1, so zero lets the first row pass the strict comparison.
    uint64_t before = 0;
    for (const TallyRow& row : tally->rows) {
      EXPECT_GT(row.first_record, before) << row.name;
      before = row.first_record;
    }
    return RowLines(*tally);
  };
  for (Grouping grouping : {Grouping::None, Grouping::Week}) {
    const auto one = sums(1, grouping);
    // The names run from 0 to 299999 / 700 = 428, which makes 429 rows, and RowLines adds one line
    // for the totals.
    ASSERT_EQ(one.size(), size_t{kRecords / 700 + 1} + 1);
    // Days run from 1 March by i % 20, so the first record on or after 5 March is i = 4, record
    // number 5, with name 0.
    EXPECT_EQ(one.front().substr(0, 10), "4/1:0/1 5 ");
    for (size_t threads : {2, 3, 8}) {
      EXPECT_EQ(sums(threads, grouping), one) << threads;
    }
  }
}

// A name's sum may pass what 32 bits hold, in one part and over several;
// look-alike fields of it (padded either way) still make one row.
TEST(RangeTallyTest, SumsPast32BitsStayExactInOnePartAndInSeveral) {
  testing::TempDir dir;
  std::vector<testing::FixtureTally> tallies;
  constexpr int kRecords = 140'000;
  for (int i = 0; i < kRecords; ++i) {
    // The two spellings pull apart: 70000 times 32767 is 2293690000 and 70000 times -32768 is
    // -2293760000, each past 32 bits. Only their joined sum is small, -70000, so a sum kept per
    // raw field must be wide as well.
    const bool odd = i % 2 != 0;
    tallies.push_back({Day(2024, 3, 1), odd ? " 1:1/1" : "1:1/1",
                       static_cast<int16_t>(odd ? 32767 : -32768),
                       odd ? " 4" : "4"});
  }
  dir.Write("vtraf1.dat",
            testing::EncodeTallies<store::SourceNodeTally>(tallies));
  testing::CurrentDirectory here(dir.path());
  platform::RealFileSystem fs;
  auto board = BoardReader::Open(fs, "");
  ASSERT_TRUE(board);
  for (Grouping grouping : {Grouping::None, Grouping::Month}) {
    for (size_t threads : {1, 3}) {
      TallyRequest request{
          Kind::Sources, {Day(2024, 3, 1), Day(2024, 3, 15)}, {}, grouping};
      request.threads = threads;
      auto tally = TallyRange(*board, request);
      ASSERT_TRUE(tally);
      ASSERT_EQ(tally->rows.size(), 1u);
      EXPECT_EQ(tally->rows[0].name, "1:1/1");
      EXPECT_EQ(tally->rows[0].network, "4");
      EXPECT_EQ(tally->rows[0].count, -int64_t{kRecords / 2}) << threads;
      EXPECT_EQ(tally->total, -int64_t{kRecords / 2});
    }
  }
  // With only positive counts the final total itself, 2293690000, passes 32 bits.
  std::vector<testing::FixtureTally> up(kRecords / 2,
                                        {Day(2024, 3, 1), "UP", 32767, "4"});
  dir.Write("vtraf1.dat", testing::EncodeTallies<store::SourceNodeTally>(up));
  // The file was rewritten after the first reader was opened, so the new content gets a reader of
  // its own.
  auto again = BoardReader::Open(fs, "");
  ASSERT_TRUE(again);
  for (size_t threads : {1, 3}) {
    TallyRequest request{
        Kind::Sources, {Day(2024, 3, 1), Day(2024, 3, 15)}, {}, {}};
    request.threads = threads;
    auto tally = TallyRange(*again, request);
    ASSERT_TRUE(tally);
    EXPECT_EQ(tally->total, int64_t{32767} * (kRecords / 2)) << threads;
  }
}

}  // namespace
}  // namespace zorvikan::reports
