// The table of sums by stored name and network: keys byte for byte, order of
// first appearance, sums past 32 bits, and growth.
#include "reports/stored_key_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvikan::reports {
namespace {

// A vtraf2.dat record: Day, Area (40), Count, NetworkId, the fields given as
// they are to lie (padded here to their widths).
std::string NamedRecord(int16_t day, std::string area, int16_t count,
                        std::string network) {
  // Pads a short area with spaces and cuts a long one at 40. A zero byte inside the area is kept,
  // as std::string carries its length.
  area.resize(40, ' ');
  network.resize(2, ' ');
  // 2 + 40 + 2 + 2 = 46 bytes. Numbers lie with the low byte first, so a count of 256 is stored as
  // 0x00 0x01. The count stands between the area and the network, so the key of this layout is not
  // one unbroken piece of the record.
  std::string record(46, '\0');
  record[0] = static_cast<char>(day & 0xFF);
  record[1] = static_cast<char>((day >> 8) & 0xFF);
  record.replace(2, 40, area);
  record[42] = static_cast<char>(count & 0xFF);
  record[43] = static_cast<char>((count >> 8) & 0xFF);
  record.replace(44, 2, network);
  return record;
}

// A vtraf1.dat record: Day, Count, Node (20), NetworkId.
std::string SourceRecord(int16_t day, int16_t count, std::string node,
                         std::string network) {
  // Here the count comes before the node, so the 22 bytes from offset 4, node and network, are the
  // key just as they lie.
  node.resize(20, ' ');
  network.resize(2, ' ');
  std::string record(4, '\0');
  record[0] = static_cast<char>(day & 0xFF);
  record[1] = static_cast<char>((day >> 8) & 0xFF);
  record[2] = static_cast<char>(count & 0xFF);
  record[3] = static_cast<char>((count >> 8) & 0xFF);
  return record + node + network;
}

template <typename Layout>
std::string KeyOf(const StoredKeyTable<Layout>& table, size_t entry) {
  // The length is given because a key has no closing zero and may hold zero bytes of its own.
  return std::string(table[entry].key, Layout::kKeyLength);
}

TEST(StoredKeyTableTest, FieldsAreOneKeyOnlyWhenEveryStoredByteIsEqual) {
  StoredKeyTable<NamedRecordKey> table;
  // Records 1, 5 and 6 have the same area and network and must share an entry. The others differ
  // from them by a leading space, the place of the network digit, the case, an empty name or a
  // zero byte, and each gets its own.
  const std::string records[] = {
      NamedRecord(10, "FIDO", 1, "4"),
      NamedRecord(11, " FIDO", 2, "4"),
      NamedRecord(12, "FIDO", 4, " 4"),
      NamedRecord(13, "fido", 8, "4"),
      NamedRecord(14, "FIDO", 16, "4"),
      NamedRecord(9, "FIDO", 32, "4"),
      NamedRecord(15, "", 64, "4"),
      NamedRecord(16, std::string("FIDO\0", 5), 128, "4"),
      NamedRecord(17, "", 256, std::string(2, '\0')),
  };
  uint64_t number = 0;
  for (const std::string& record : records) {
    // Find returns the entry of the key and makes one when the key is new, noting the record
    // number then. Later finds do not change it, so the first entry keeps 1 after records 5 and 6.
    const size_t entry = table.Find(record.data(), ++number);
    // Days do not come in order: the last record of the first entry has day 9, and the entry must
    // stay at 14.
    table[entry].last_day =
        std::max(table[entry].last_day, NamedRecordKey::Day(record.data()));
    table.Add(entry, NamedRecordKey::Count(record.data()));
  }
  ASSERT_EQ(table.size(), 7u);
  struct Want {
    std::string key;
    uint64_t first;
    int64_t count;
    int16_t last_day;
  };
  // Entries stand in order of first appearance. Entry 0 adds up 1 + 16 + 32, and the empty name
  // comes fifth with record 7, as records 5 and 6 made no entry.
  const Want want[] = {
      {std::string("FIDO") + std::string(36, ' ') + "4 ", 1, 1 + 16 + 32, 14},
      {std::string(" FIDO") + std::string(35, ' ') + "4 ", 2, 2, 11},
      {std::string("FIDO") + std::string(36, ' ') + " 4", 3, 4, 12},
      {std::string("fido") + std::string(36, ' ') + "4 ", 4, 8, 13},
      {std::string(40, ' ') + "4 ", 7, 64, 15},
      {std::string("FIDO\0", 5) + std::string(35, ' ') + "4 ", 8, 128, 16},
      {std::string(40, ' ') + std::string(2, '\0'), 9, 256, 17},
  };
  for (size_t e = 0; e < table.size(); ++e) {
    EXPECT_EQ(KeyOf(table, e), want[e].key) << e;
    EXPECT_EQ(table.FirstRecord(e), want[e].first) << e;
    EXPECT_EQ(table.Count(e), want[e].count) << e;
    EXPECT_EQ(table[e].last_day, want[e].last_day) << e;
  }
}

TEST(StoredKeyTableTest, ASourceKeyIsTheNodeAndTheNetworkAsTheyLie) {
  StoredKeyTable<SourceRecordKey> table;
  const std::string a = SourceRecord(5, 3, "1:234/5", "12");
  const std::string b = SourceRecord(6, 4, "1:234/5 ", "12");
  const std::string c = SourceRecord(7, 5, "1:234/5", "1");
  // The first two records differ only in a space that the padding supplies anyway, so they are one
  // key. The last pass finds that entry again, giving 3 + 4 + 3 = 10.
  for (const std::string* record : {&a, &b, &c, &a}) {
    table.Add(table.Find(record->data(), 1),
              SourceRecordKey::Count(record->data()));
  }
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(KeyOf(table, 0), a.substr(4));
  EXPECT_EQ(KeyOf(table, 0),
            std::string("1:234/5") + std::string(13, ' ') + "12");
  EXPECT_EQ(table.Count(0), 3 + 4 + 3);
  EXPECT_EQ(KeyOf(table, 1), c.substr(4));
  EXPECT_EQ(table.Count(1), 5);
  // The field comes back at its full width of 20, padding included.
  EXPECT_EQ(SourceRecordKey::NameField(table[1].key),
            "1:234/5" + std::string(13, ' '));
  EXPECT_EQ(SourceRecordKey::NetworkField(table[1].key),
            (std::array<char, 2>{'1', ' '}));
}

TEST(StoredKeyTableTest, SumsPast32BitsStayExact) {
  StoredKeyTable<NamedRecordKey> table;
  const std::string up = NamedRecord(1, "UP", 32767, "1");
  const std::string down = NamedRecord(1, "DOWN", -32768, "1");
  // 32767 times 200,000 is 6,553,400,000, about three times 2^31, and the other entry goes as far
  // below zero.
  const int64_t times = 200'000;  // both pass 2^31 several times
  for (int64_t i = 0; i < times; ++i) {
    table.Add(table.Find(up.data(), 1), NamedRecordKey::Count(up.data()));
    table.Add(table.Find(down.data(), 2), NamedRecordKey::Count(down.data()));
  }
  // Adds 2^40 in one step, an amount that would not fit in 32 bits.
  table.AddWide(table.Find(up.data(), 1), int64_t{1} << 40);
  EXPECT_EQ(table.Count(0), 32767 * times + (int64_t{1} << 40));
  EXPECT_EQ(table.Count(1), -32768 * times);
}

// Look-alike fields (a leading space, " 4" for "4 ") are added into the
// entry of the joined field, found or made, and marked; an all-space name
// joins into itself and stays as it is.
TEST(StoredKeyTableTest, JoiningAddsLookAlikesIntoOneEntryAndMarksThem) {
  // The argument is the number of extra sums kept with each entry, here one.
  StoredKeyTable<NamedRecordKey> table(1);
  const std::string records[] = {
      NamedRecord(10, "FIDO", 1, "4"),    NamedRecord(20, " FIDO", 2, "4"),
      NamedRecord(5, "LINUX", 4, " 4"),   NamedRecord(7, "", 8, "4"),
      NamedRecord(30, " LINUX", 16, "4"),
  };
  uint64_t number = 0;
  for (const std::string& record : records) {
    const size_t entry = table.Find(record.data(), ++number);
    table[entry].last_day = NamedRecordKey::Day(record.data());
    table.Add(entry, NamedRecordKey::Count(record.data()));
    // Holds 100 times the count, so after the join it shows whether the extra sums moved along
    // with the counts.
    table.Columns(entry)[0] += 100 * NamedRecordKey::Count(record.data());
  }
  const std::vector<char> joined = table.Join(JoinedKeyOf<NamedRecordKey>);
  // There is one mark for each entry that stood before the join. Entries 1, 2 and 4 went into
  // another, while 0 took one in and 3 joins into itself.
  EXPECT_EQ(joined, (std::vector<char>{0, 1, 1, 0, 1}));
  ASSERT_EQ(table.size(), 6u);  // "LINUX" on "4 " made
  // The key is put together from the area and the network on either side of the count, so the
  // count in the record given does not matter.
  const auto expect = [&](size_t entry, const std::string& record,
                          int64_t count, int16_t last_day, uint64_t first) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(KeyOf(table, entry), record.substr(2, 40) + record.substr(44));
    EXPECT_EQ(table.Count(entry), count);
    EXPECT_EQ(table.Columns(entry)[0], 100 * count);
    EXPECT_EQ(table[entry].last_day, last_day);
    EXPECT_EQ(table.FirstRecord(entry), first);
  };
  // Takes in " FIDO": 1 + 2 = 3, with the later day, 20, and the earlier record, 1.
  expect(0, records[0], 3, 20, 1);
  expect(3, records[3], 8, 7, 4);
  // No record was spelled like this, so the entry is made at the end. It adds up 4 + 16 = 20 and
  // takes the later day, 30, and the earlier record, 3.
  expect(5, NamedRecord(0, "LINUX", 0, "4"), 20, 30, 3);
}

// Growing as entries come, or with room made before or between the rounds
// (the index then placed again over the entries there are).
TEST(StoredKeyTableTest, GrowingKeepsEveryEntryItsPlaceAndSums) {
  constexpr int kNames = 20'000;
  enum class Room { None, Before, Between };
  for (Room room : {Room::None, Room::Before, Room::Between}) {
    StoredKeyTable<SourceRecordKey> table(2);
    if (room == Room::Before) table.Reserve(kNames);
    for (int round = 0; round < 2; ++round) {
      // The table already holds all the names by now, so making room has to keep them findable for
      // the second round.
      if (room == Room::Between && round == 1) table.Reserve(4 * kNames);
      for (int n = 0; n < kNames; ++n) {
        const std::string record =
            SourceRecord(1, 1, "2:" + std::to_string(n), "4");
        // The second round must find the entries of the first. If growth lost one, a new entry
        // would be made and the size would pass 20,000.
        const size_t entry =
            table.Find(record.data(), static_cast<uint64_t>(n) + 1);
        table.Add(entry, n);
        // Each round counts in a column of its own, so a column that slipped to a neighbouring
        // entry while the table grew would show.
        table.Columns(entry)[round] += 1;
      }
    }
    ASSERT_EQ(table.size(), static_cast<size_t>(kNames));
    for (int n = 0; n < kNames; ++n) {
      const auto e = static_cast<size_t>(n);
      ASSERT_EQ(KeyOf(table, e),
                SourceRecord(1, 1, "2:" + std::to_string(n), "4").substr(4));
      ASSERT_EQ(table.FirstRecord(e), e + 1);
      // The value n was added once in each round.
      ASSERT_EQ(table.Count(e), 2 * n);
      ASSERT_EQ(table.Columns(e)[0], 1);
      ASSERT_EQ(table.Columns(e)[1], 1);
    }
  }
}

}  // namespace
}  // namespace zorvikan::reports
