// Summing tallies per name: order of first appearance, trimmed exact names,
// the window and network filters, streaming a statistics file.
#include "reports/tally_table.hpp"

#include <gtest/gtest.h>

#include "platform/real_file_system.hpp"
#include "reports/report_fixture.hpp"
#include "support/fake_file_system.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan::reports {
namespace {

// Holds its name as a string of its own, so expected rows can be written as literals. The
// defaulted comparison looks at the exact name, padding included, and the count.
struct Row {
  std::string name;
  int64_t count;
  friend bool operator==(const Row&, const Row&) = default;
};

// Keeps the order of the entries, so comparing two results checks order as well as sums.
std::vector<Row> RowsOf(const TallyTable& table) {
  std::vector<Row> rows;
  for (const TallyEntry& e : table.entries())
    rows.push_back({std::string(e.name), e.count});
  return rows;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. The
// quotes make padding visible in a failure message.
void PrintTo(const Row& row, std::ostream* os) {
  *os << "{\"" << row.name << "\", " << row.count << "}";
}

TEST(TallyTableTest, SumsTrimmedNamesInOrderOfFirstAppearance) {
  // FIDO_SYSOPS sums to 4 + 7 + 9 = 20 and Sysop to 2 + 3 = 5. SYSOP stays apart because case
  // counts, and the blank and the empty name share one entry with 2. Each entry keeps the spelling
  // it was first added with, outer spaces included.
  TallyTable table;
  table.Add("FIDO_SYSOPS ", 4);
  table.Add(" Sysop", 2);
  table.Add("SYSOP", 5);
  table.Add("  FIDO_SYSOPS", 7);
  table.Add("Sysop    ", 3);
  table.Add("    ", 1);
  table.Add("", 1);
  table.Add("FIDO_SYSOPS", 9);
  EXPECT_EQ(
      RowsOf(table),
      (std::vector<Row>{
          {"FIDO_SYSOPS ", 20}, {" Sysop", 5}, {"SYSOP", 5}, {"    ", 2}}));
  EXPECT_EQ(table.total(), 32);
}

TEST(TallyTableTest, MatchesNamesWhateverTheirPadding) {
  struct Case {
    std::string first;
    std::string second;
    bool same;
  };
  // Only outer spaces are ignored: inner spaces make a different name, even where the letters
  // agree. A zero byte is not a space, so it is not trimmed; the explicit length 2 is needed to
  // get it into the string at all.
  const Case cases[] = {
      {"A" + std::string(39, ' '), "A", true},
      {"A" + std::string(7, ' '), "A" + std::string(8, ' '), true},
      {std::string(17, ' ') + "A", "A" + std::string(16, ' '), true},
      {"A        B" + std::string(30, ' '), "A        B", true},
      {"A        B", "A B", false},
      {"AB", "A" + std::string(8, ' ') + "B", false},
      {std::string(40, ' '), "", true},
      {std::string(9, ' ') + "x" + std::string(9, ' '), "x", true},
      {"Sysop", "SYSOP", false},
      {std::string("A\0", 2), "A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.first + "' and '" + c.second + "'");
    TallyTable table;
    table.Add(c.first, 1);
    table.Add(c.second, 2);
    // A match adds the second count to the first entry; otherwise a second entry appears. In both
    // cases entry 0 must still carry the first spelling, not the later one.
    EXPECT_EQ(table.entries().size(), c.same ? 1u : 2u);
    EXPECT_EQ(table.entries()[0].name, c.first);
  }
}

TEST(TallyTableTest, KeepsFindingNamesWhileTheIndexGrows) {
  TallyTable table;
  // The first round creates the 5000 entries and the next two must find every one of them again. A
  // name lost while the index grew would show up as an extra entry.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 5000; ++i) table.Add("NODE " + std::to_string(i), i);
  }
  ASSERT_EQ(table.entries().size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    EXPECT_EQ(table.entries()[static_cast<size_t>(i)].name,
              "NODE " + std::to_string(i));
    EXPECT_EQ(table.entries()[static_cast<size_t>(i)].count, 3 * i);
  }
  // Three times the sum of 0 to 4999, which is 37492500. Starting from int64_t{3} keeps the whole
  // product in 64 bits.
  EXPECT_EQ(table.total(), int64_t{3} * 5000 * 4999 / 2);
}

TEST(TallyTableTest, SumsBeyondSixteenBitsExactly) {
  TallyTable table;
  // The largest 16-bit count added 100000 times gives 3276700000, which is beyond a signed 32-bit
  // sum too. The -7 then checks that negative counts are subtracted exactly.
  for (int i = 0; i < 100000; ++i) table.Add("BIG", 32767);
  table.Add("BIG", -7);
  ASSERT_EQ(table.entries().size(), 1u);
  EXPECT_EQ(table.entries()[0].count, int64_t{3276700000} - 7);
  EXPECT_EQ(table.total(), int64_t{3276700000} - 7);
}

// Ownership passes to the caller, who keeps the file in a local while the table is built.
// EXPECT_TRUE is used because the ASSERT macros work only in functions that return void.
std::unique_ptr<platform::RandomFile> OpenFile(testing::FakeFileSystem& fs,
                                               const char* name) {
  auto file = fs.OpenRandom(name, platform::Access::ReadWrite);
  EXPECT_TRUE(file.ok());
  return std::move(*file);
}

TEST(BuildTallyTableTest, KeepsTheWindowAndTheNetwork) {
  struct Case {
    double first_day;
    const char* network;
    std::vector<Row> rows;
  };
  const std::string name40 = "A_VERY_LONG_ECHO_AREA_NAME_THAT_FILLS_40";
  // Pads a name to the 40 bytes of the record's field, since entries keep their padding. The name
  // must not be longer than 40, or the unsigned subtraction wraps round to a huge length.
  auto field = [](std::string_view name) {
    return std::string(name) + std::string(40 - name.size(), ' ');
  };
  // The first day itself belongs to the window: 4766 keeps SYSOP and the 40-character name, while
  // 4766.5 drops them. ZERO_SUM stays in the table with 0, as leaving out zero rows is the
  // printer's work. An empty network asks for the records whose id is blank, not for all networks,
  // and a window or network without records gives an empty table, not an error.
  const Case cases[] = {
      {4766,
       "4",
       {{field("FIDO_SYSOPS"), 11},
        {field(" Sysop"), 2},
        {field(""), 1},
        {field("ZERO_SUM"), 0},
        {field("SYSOP"), 5},
        {name40, 6},
        {field("FUTURE"), 1}}},
      // A day earlier the records of day 4765 come in; the order is still the
      // file's.
      {4765,
       " 4 ",
       {{field("FIDO_SYSOPS"), 111},
        {field(" Sysop"), 2},
        {field(""), 1},
        {field("ZERO_SUM"), 0},
        {field("SYSOP"), 5},
        {name40, 6},
        {field("OLD_AREA"), 9},
        {field("FUTURE"), 1}}},
      {4766.5,
       "4",
       {{field("FIDO_SYSOPS"), 11},
        {field(" Sysop"), 2},
        {field(""), 1},
        {field("ZERO_SUM"), 0},
        {field("FUTURE"), 1}}},
      {4773, "12", {{field("LINUX"), 30}}},
      {4773, "", {{field("FIDO_SYSOPS"), 9}}},
      {4770, "ab", {}},
      {4801, "4", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first_day) + " network '" + c.network + "'");
    testing::FakeFileSystem fs;
    fs.Create("vtraf2.dat", testing::FixtureEchoFile());
    auto file = OpenFile(fs, "vtraf2.dat");
    auto table = BuildTallyTable(store::RecordFile<store::EchoTally>(*file),
                                 c.first_day, c.network);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(RowsOf(*table), c.rows);
    int64_t total = 0;
    for (const Row& row : c.rows) total += row.count;
    EXPECT_EQ(table->total(), total);
  }
}

// The two-byte test must give what trimming both sides and comparing gives,
// for every field made of these bytes.
TEST(NetworkIdMatchTest, AgreesWithComparingTrimmedIds) {
  // Eight bytes: a space, digits, both cases of a letter and a zero byte, which must not be taken
  // for a space. That makes 64 fields for each requested id.
  const std::string bytes = std::string(" 4127aA", 7) + '\0';
  // Padded forms must act like the bare id, so " 12 " matches the field "12". "1 2" and "124" are
  // still three characters after trimming and can match no two-byte field.
  const char* const requested[] = {"",   " ",   "  ",  "4",   " 4",
                                   "4 ", " 4 ", "12",  "21",  "a",
                                   "A",  "aA",  "1 2", "124", " 12 "};
  for (const char* id : requested) {
    // Built once for each id and then applied to every field, the way a reading of many records
    // uses it.
    const NetworkIdMatch match(id);
    for (char first : bytes) {
      for (char second : bytes) {
        const std::array<char, 2> field = {first, second};
        SCOPED_TRACE(std::string("id '") + id + "' field '" +
                     std::string(field.data(), 2) + "'");
        EXPECT_EQ(match(field), store::TrimSpaces(store::FieldText(field)) ==
                                    store::TrimSpaces(id));
      }
    }
  }
}

TEST(BuildTallyTableTest, ReadsTheNameAndCountOfEachRecordLayout) {
  testing::FakeFileSystem fs;
  fs.Create("vtraf1.dat", testing::FixtureSourceNodeFile());
  fs.Create("vtraf3.dat", testing::FixtureDestNodeFile());
  auto sources = OpenFile(fs, "vtraf1.dat");
  auto dests = OpenFile(fs, "vtraf3.dat");
  auto source_table = BuildTallyTable(
      store::RecordFile<store::SourceNodeTally>(*sources), 4773, "4");
  auto dest_table = BuildTallyTable(
      store::RecordFile<store::DestNodeTally>(*dests), 4773, "4");
  ASSERT_TRUE(source_table.ok());
  ASSERT_TRUE(dest_table.ok());
  // The padding shows the width of the name field: 20 bytes for source nodes, 40 for destination
  // nodes. Reading with the wrong layout would change the names as well as the counts.
  EXPECT_EQ(RowsOf(*source_table),
            (std::vector<Row>{{"1:234/5" + std::string(13, ' '), 10},
                              {"3:633/267" + std::string(11, ' '), 1}}));
  EXPECT_EQ(
      RowsOf(*dest_table),
      (std::vector<Row>{{"1:234/5" + std::string(33, ' '), 22},
                        {"1:234/5.12345678901234567890123456789012", 1}}));
}

TEST(BuildTallyTableTest, VisitsWholeRecordsOnly) {
  testing::FakeFileSystem fs;
  // Two whole records and a damaged partial third.
  const std::string records = testing::EncodeTallies<store::EchoTally>(
      {{4773, "A", 1, "4"}, {4773, "B", 2, "4"}, {4773, "C", 4, "4"}});
  // The cut leaves 112 bytes. The third record still has its day and the first 18 bytes of its
  // name, but not its count, so C must not appear and the total is 1 + 2 = 3.
  fs.Create("vtraf2.dat", records.substr(0, 2 * 46 + 20));
  auto file = OpenFile(fs, "vtraf2.dat");
  auto table =
      BuildTallyTable(store::RecordFile<store::EchoTally>(*file), 0, "4");
  ASSERT_TRUE(table.ok());
  EXPECT_EQ(table->entries().size(), 2u);
  EXPECT_EQ(table->total(), 3);
}

TEST(BuildTallyTableTest, ReturnsTheReadError) {
  testing::FakeFileSystem fs;
  fs.Create("vtraf2.dat", testing::FixtureEchoFile());
  // Only ReadAt is made to fail, so opening the file still works and the error arises while the
  // records are being read.
  fs.FailOn("ReadAt", "vtraf2.dat", platform::kDeviceIoError);
  auto file = OpenFile(fs, "vtraf2.dat");
  auto table =
      BuildTallyTable(store::RecordFile<store::EchoTally>(*file), 0, "4");
  ASSERT_FALSE(table.ok());
  EXPECT_EQ(table.error().number, platform::kDeviceIoError);
}

TEST(BuildTallyTableTest, LowestWholeDayIsTheFirstDayInTheWindow) {
  // The day is rounded up, as 4766.5 gives 4767 and -0.5 gives 0, and then held between -32768 and
  // 32768. The upper limit is one more than the largest 16-bit day, so a window starting beyond
  // 32767 lets no record in. That value is also why the result needs 32 bits.
  const std::pair<double, int32_t> cases[] = {
      {4766, 4766},     {4766.5, 4767},     {-0.5, 0},      {-1, -1},
      {-32768, -32768}, {-1e9, -32768},     {32767, 32767}, {32767.5, 32768},
      {1e9, 32768},     {-32768.5, -32768},
  };
  for (const auto& [first_day, lowest] : cases) {
    SCOPED_TRACE(first_day);
    EXPECT_EQ(LowestWholeDay(first_day), lowest);
  }
}

// A file on disk, summed in parts on threads of their own.
class PartsTest : public ::testing::Test {
 protected:
  // One part gives the reference table that the tests compare the others with. The default window
  // and network are the ones the tallies below are made for.
  TallyTable Build(const std::string& records, size_t parts,
                   double first_day = 4770, const char* network = "4") {
    dir_.Write("vtraf2.dat", records);
    auto file = fs_.OpenRandom((dir_.path() / "vtraf2.dat").string(),
                               platform::Access::ReadOnly);
    EXPECT_TRUE(file.ok());
    auto table = BuildTallyTable(store::RecordFile<store::EchoTally>(**file),
                                 first_day, network, parts);
    EXPECT_TRUE(table.ok());
    // The file is closed when this returns, while the tests go on reading the table, so its
    // entries must not depend on the open file.
    return std::move(*table);
  }

  testing::TempDir dir_;
  platform::RealFileSystem fs_;
};

// Names first met in later parts, padded differently in different parts,
// summing to zero, out of the window or of another network: merged in file
// order, the table is the one of a single reading.
TEST_F(PartsTest, PartsGiveTheTableOfOneReading) {
  const char* const names[] = {
      "FIDO_SYSOPS", " FIDO_SYSOPS", "LINUX", "ZERO", "", "  Sysop", "SYSOP"};
  std::vector<testing::FixtureTally> tallies;
  std::vector<std::string> late;  // names that appear only further on
  // All late names exist before the first tally is made from one.
  for (int i = 0; i < 3000; ++i) late.push_back("AREA_" + std::to_string(i));
  for (int i = 0; i < 3000; ++i) {
    // The days run from 4765 to 4773, so the window from 4770 keeps four records in nine.
    const auto day = static_cast<int16_t>(4765 + i % 9);
    // Every fifth record belongs to network 12 and is skipped. The id " 4" must count as "4", or
    // part of FIDO_SYSOPS would be missing.
    const char* network = i % 5 == 0 ? "12" : (i % 7 == 0 ? " 4" : "4");
    const bool zero = names[i % 7] == std::string_view("ZERO");
    // ZERO changes sign from one appearance to the next: -3 at i = 3, then 3 at i = 10. Its sum
    // can thus be 0 within a part while the name must still keep its place in the order. The other
    // counts end at 2999 and fit 16 bits.
    const auto count = static_cast<int16_t>(zero ? (i % 2 == 0 ? 3 : -3) : i);
    tallies.push_back({day, names[i % 7], count, network});
    // The integer division comes first: i = 3 gives late[2] and i = 2997 gives late[1998]. So 1000
    // different names appear once each, spread over the whole file, and most parts meet names that
    // no earlier part has seen.
    if (i % 3 == 0) tallies.push_back({4772, late[i / 3 * 2], 1, "4"});
  }
  const std::string records = testing::EncodeTallies<store::EchoTally>(tallies);
  const TallyTable one = Build(records, 1);
  ASSERT_GT(one.entries().size(), 1000u);
  // There are 4000 records, so 64 parts would average between 62 and 63 records each.
  for (size_t parts : {2, 3, 7, 64}) {
    SCOPED_TRACE(parts);
    const TallyTable table = Build(records, parts);
    // Order and spelling are compared too: an entry must carry the padding of its first appearance
    // in the file, not that of whichever part finished first.
    EXPECT_EQ(RowsOf(table), RowsOf(one));
    EXPECT_EQ(table.total(), one.total());
  }
}

// A file of mostly distinct names is summed by the first part alone once a
// later part meets too many: the same table, without every name held twice.
TEST_F(PartsTest, ManyDistinctNamesGiveTheTableOfOneReading) {
  std::vector<std::string> names;
  for (int i = 0; i < 40000; ++i) names.push_back("N" + std::to_string(i));
  std::vector<testing::FixtureTally> tallies;
  for (int i = 0; i < 40000; ++i) {
    tallies.push_back({4771, names[static_cast<size_t>(i)], 1, "4"});
    // N0 comes back 40 times through the file with 2 each, so its count is 1 + 40 * 2 = 81. Its
    // later records lie far from its first one, which tests adding to a name already met.
    if (i % 1000 == 0) tallies.push_back({4771, "N0", 2, "4"});
  }
  const std::string records = testing::EncodeTallies<store::EchoTally>(tallies);
  const TallyTable one = Build(records, 1);
  ASSERT_EQ(one.entries().size(), 40000u);
  EXPECT_EQ(one.entries()[0].count, 81);
  // Records summed by both the later part and the first would make counts too high, and records
  // dropped between them would make them too low; the rows and the total would show either.
  const TallyTable two = Build(records, 2);
  EXPECT_EQ(RowsOf(two), RowsOf(one));
  EXPECT_EQ(two.total(), 40000 + 80);
}

}  // namespace
}  // namespace zorvikan::reports
