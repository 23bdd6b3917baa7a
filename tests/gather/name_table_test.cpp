// Tally tables keep the order of first acceptance, names are numbered in the
// order first met and keep their texts; large counts take several records.
#include "gather/name_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvikan::gather {
namespace {

TEST(NameTableTest, KeepsTheRowsInTheOrderTheyWereAdded) {
  NameTable table;
  EXPECT_EQ(table.Add("2:292/854.1", "2", 1), 0u);
  EXPECT_EQ(table.Add("1:234/567", "1", 1), 1u);
  table.at(1).count += 4;
  EXPECT_EQ(table.Add("2:292/854.2", "2", 0), 2u);
  ASSERT_EQ(table.entries().size(), 3u);
  EXPECT_EQ(table.entries()[0].name(), "2:292/854.1");
  EXPECT_EQ(table.entries()[1].name(), "1:234/567");
  EXPECT_EQ(table.entries()[1].count, 5u);
  EXPECT_EQ(table.network(table.entries()[0]), "2");
  EXPECT_EQ(table.network(table.entries()[1]), "1");
  EXPECT_EQ(table.network(table.entries()[2]), "2");
  EXPECT_EQ(table.Total(), 6u);
}

TEST(NameIdsTest, NumbersNamesExactlyInTheOrderFirstMet) {
  NameIds ids;
  EXPECT_EQ(ids.Intern("2:292/854.1"), 0u);
  EXPECT_EQ(ids.Intern("1:234/567"), 1u);
  EXPECT_EQ(ids.Intern("2:292/854.1"), 0u);
  EXPECT_EQ(ids.Intern("1:234/56"), 2u);
  EXPECT_EQ(ids.Intern("1:234/567 "), 3u);
  EXPECT_EQ(ids.Intern(""), 4u);
  EXPECT_EQ(ids.Intern(std::string("1\0", 2)), 5u);
  EXPECT_EQ(ids.Intern("1"), 6u);
  EXPECT_EQ(ids.size(), 7u);
  EXPECT_EQ(ids.name(1), "1:234/567");
  EXPECT_EQ(ids.name(4), "");
  EXPECT_EQ(ids.name(5), std::string("1\0", 2));
}

TEST(NameIdsTest, FindsEveryNameOfABusyHubAndKeepsItsText) {
  // Enough names to grow the index and the storage several times, some of
  // them prefixes or near copies of each other, short and long; and names
  // too long to share a block.
  NameIds ids;
  std::vector<std::string> names = {"",
                                    "1",
                                    "1:",
                                    "1:2/3",
                                    "1:2/3.4",
                                    std::string(10000, 'L'),
                                    std::string(10000, 'L') + "M"};
  for (int i = 0; i < 30000; ++i) {
    names.push_back("2:" + std::to_string(i));
    names.push_back("A_LONGER_AREA_NAME_THAN_SIXTEEN_BYTES." +
                    std::to_string(i));
  }
  std::vector<std::string_view> kept;
  int new_names = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(ids.Intern(names[i], [&] { ++new_names; }), i) << names[i];
    kept.push_back(ids.name(static_cast<uint32_t>(i)));
  }
  EXPECT_EQ(new_names, static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(ids.Intern(names[i], [&] { ++new_names; }), i) << names[i];
    // The views taken when the names were new still show them.
    EXPECT_EQ(kept[i], names[i]);
  }
  EXPECT_EQ(new_names, static_cast<int>(names.size()));
  ids.FinishNumbering();
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(ids.name(static_cast<uint32_t>(i)), names[i]);
}

// A keyed dictionary tells names apart by their key's words up to 16 bytes:
// names of every size to 24 bytes that differ in one byte only, in their
// size only, or in a NUL byte get the numbers plain numbering gives them.
TEST(NameIdsTest, KeyedNumbersAsPlainDoes) {
  std::vector<std::string> names;
  for (size_t size = 0; size <= 24; ++size) {
    const std::string base(size, 'n');
    names.push_back(base);
    names.push_back(base + std::string(1, '\0'));
    for (size_t at = 0; at < size; ++at) {
      std::string changed = base;
      changed[at] = 'm';
      names.push_back(changed);
      changed[at] = '\0';
      names.push_back(changed);
    }
  }
  NameIds plain;
  KeyedNameIds keyed;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      ASSERT_EQ(keyed.Intern(name), plain.Intern(name))
          << "name of " << name.size() << " bytes, round " << round;
    }
  }
  ASSERT_EQ(keyed.size(), plain.size());
  for (uint32_t id = 0; id < keyed.size(); ++id)
    EXPECT_EQ(keyed.name(id), plain.name(id));
}

TEST(NameTableTest, SplitsCountsAboveWhatOneRecordHolds) {
  struct Case {
    uint64_t count;
    std::vector<int16_t> records;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {32767, {32767}},
      {32768, {32767, 1}},
      {70000, {32767, 32767, 4466}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<int16_t> records;
    ForEachRecordCount(c.count,
                       [&](int16_t count) { records.push_back(count); });
    EXPECT_EQ(records, c.records);
  }
}

}  // namespace
}  // namespace zorvikan::gather
