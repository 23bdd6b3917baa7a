// Tally tables keep the order of first acceptance; large counts take several
// records.
#include "gather/name_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvikan::gather {
namespace {

TEST(NameTableTest, FindsNamesExactlyAndKeepsTheirOrder) {
  NameTable table;
  table.Add("2:292/854.1", "2", 1);
  table.Add("1:234/567", "1", 1);
  ASSERT_NE(table.Find("1:234/567"), nullptr);
  table.Find("1:234/567")->count += 4;
  EXPECT_EQ(table.Find("1:234/56"), nullptr);
  EXPECT_EQ(table.Find("1:234/567 "), nullptr);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].name, "2:292/854.1");
  EXPECT_EQ(table.entries()[1].name, "1:234/567");
  EXPECT_EQ(table.entries()[1].count, 5u);
  EXPECT_EQ(table.entries()[1].network, "1");
  EXPECT_EQ(table.Total(), 6u);
}

TEST(NameTableTest, FindsEveryNameOfABusyHub) {
  // Enough names to grow the index several times, some of them prefixes or
  // near copies of each other.
  NameTable table;
  std::vector<std::string> names = {"", "1", "1:", "1:2/3", "1:2/3.4"};
  for (int i = 0; i < 3000; ++i) names.push_back("2:" + std::to_string(i));
  for (const std::string& name : names) {
    ASSERT_EQ(table.Find(name), nullptr) << name;
    table.Add(name, "", 1);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    NameTable::Entry* entry = table.Find(names[i]);
    ASSERT_NE(entry, nullptr) << names[i];
    EXPECT_EQ(entry, &table.entries()[i]) << names[i];
  }
  EXPECT_EQ(table.Find("2:3000"), nullptr);
  EXPECT_EQ(table.Find("1:2/3.5"), nullptr);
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
