// Record layouts byte for byte, record counts, streaming and appending.
#include "store/record_file.hpp"

#include <gtest/gtest.h>

#include "store/day_number.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::store {
namespace {

// The caller owns the returned file and must keep it while a RecordFile made from it is in use.
std::unique_ptr<platform::RandomFile> Open(testing::FakeFileSystem& fs,
                                           const std::string& path) {
  auto file = fs.OpenRandom(path, platform::Access::ReadWrite);
  EXPECT_TRUE(file.ok());
  return std::move(*file);
}

TEST(RecordLayoutTest, EncodesEachRecordByteForByte) {
  // Numbers are stored low byte first: 4773 is 0x12A5, so A5 12, and -2 is FE FF. In this record
  // the count stands before the name; in the other two it follows the name.
  SourceNodeTally node;
  node.Day = 4773;
  node.Count = -2;
  SetField(node.Node, "1:234/567");
  SetField(node.NetworkId, "4");
  // Encode gets a bare pointer, so the buffer must already have the full record size: 2 + 2 + 20 +
  // 2 = 26 bytes here and 2 + 40 + 2 + 2 = 46 for the others.
  std::string bytes(26, '\0');
  RecordLayout<SourceNodeTally>::Encode(node, bytes.data());
  EXPECT_EQ(bytes,
            std::string("\xa5\x12\xfe\xff", 4) + "1:234/567           4 ");

  EchoTally echo;
  echo.Day = 4700;
  SetField(echo.Area, "FIDO_SYSOPS");
  echo.Count = 300;
  SetField(echo.NetworkId, "12");
  std::string echo_bytes(46, '\0');
  RecordLayout<EchoTally>::Encode(echo, echo_bytes.data());
  // The literals are split because a hex escape takes in every hex digit after it: "\x12" directly
  // before FIDO would swallow the F.
  EXPECT_EQ(echo_bytes, std::string("\x5c\x12", 2) + "FIDO_SYSOPS" +
                            std::string(29, ' ') + std::string("\x2c\x01", 2) +
                            "12");

  DestNodeTally dest;
  dest.Day = 1;
  // Text longer than its field is cut, so 40 of the 50 characters remain, and an empty network id
  // becomes two spaces. The explicit length in the expected bytes keeps the zero byte of the day.
  SetField(dest.Node, std::string(50, 'x'));
  dest.Count = 32767;
  SetField(dest.NetworkId, "");
  std::string dest_bytes(46, '\0');
  RecordLayout<DestNodeTally>::Encode(dest, dest_bytes.data());
  EXPECT_EQ(dest_bytes, std::string("\x01\x00", 2) + std::string(40, 'x') +
                            std::string("\xff\x7f", 2) + "  ");

  DestNodeTally back = RecordLayout<DestNodeTally>::Decode(dest_bytes.data());
  EXPECT_EQ(back.Count, 32767);
  EXPECT_EQ(FieldText(back.Node), std::string(40, 'x'));
  EXPECT_EQ(RecordLayout<EchoTally>::Decode(echo_bytes.data()).Count, 300);
  EXPECT_EQ(RecordLayout<SourceNodeTally>::Decode(bytes.data()).Count, -2);
}

TEST(RecordFileTest, AppendsBehindTheLastWholeRecordAndReadsThemBack) {
  testing::FakeFileSystem fs;
  fs.Create("vtraf3.dat", std::string(46 * 10, ' ') + "damaged");
  auto file = Open(fs, "vtraf3.dat");
  RecordFile<DestNodeTally> records(*file);
  // 467 bytes hold ten records of 46; the seven left over do not count as one.
  EXPECT_EQ(*records.RecordCount(), 10u);

  std::vector<DestNodeTally> batch(2);
  batch[0].Count = 5;
  batch[1].Count = 6;
  ASSERT_TRUE(records.Append(batch).ok());
  // The new records start at byte 460 and overwrite the damaged tail. Had they gone behind it, the
  // size would be 559 instead of 552 and each later record would be read seven bytes off.
  EXPECT_EQ(fs.Read("vtraf3.dat").size(), 46u * 12);
  // Record numbers start at 1, so the first appended record is number 11, and asking for number 13
  // is an error.
  EXPECT_EQ(records.Read(11)->Count, 5);
  EXPECT_EQ(records.Read(12)->Count, 6);
  EXPECT_FALSE(records.Read(13).ok());
}

TEST(RecordFileTest, StreamsEveryWholeRecordInOrder) {
  testing::FakeFileSystem fs;
  fs.Create("vtraf1.dat", "");
  auto file = Open(fs, "vtraf1.dat");
  RecordFile<SourceNodeTally> records(*file);
  // Two full blocks and three records more, so the reading crosses block edges and ends with a
  // short block.
  std::vector<SourceNodeTally> batch(
      RecordFile<SourceNodeTally>::kBlockRecords * 2 + 3);
  for (size_t i = 0; i < batch.size(); ++i)
    batch[i].Count = static_cast<int16_t>(i % 30000);
  ASSERT_TRUE(records.Append(batch).ok());
  fs.Create("vtraf1.dat", fs.Read("vtraf1.dat") + "partial");
  // This assignment destroys the first file, which records was built on, so records must not be
  // used from here on.
  file = Open(fs, "vtraf1.dat");
  RecordFile<SourceNodeTally> reread(*file);
  size_t seen = 0;
  bool in_order = true;
  ASSERT_TRUE(reread
                  .ForEach([&](const SourceNodeTally& r) {
                    // One flag gathers the result, so an early slip gives one failure instead of
                    // one for each record after it.
                    in_order = in_order &&
                               r.Count == static_cast<int16_t>(seen % 30000);
                    ++seen;
                  })
                  .ok());
  EXPECT_EQ(seen, batch.size());
  EXPECT_TRUE(in_order);
}

TEST(DayNumberTest, DropsTheFractionOfTheDay) {
  // Day 0 is 18 February 1982. A time of 23:59:59 still belongs to its own day, and the last case
  // is the largest day a 16-bit field can hold.
  EXPECT_EQ(DayNumber(platform::LocalDateTime{1982, 2, 18, 0, 0, 0}), 0);
  EXPECT_EQ(DayNumber(platform::LocalDateTime{1995, 1, 1, 23, 59, 59}), 4700);
  EXPECT_EQ(DayNumber(platform::LocalDateTime{1995, 3, 15, 12, 0, 0}), 4773);
  EXPECT_EQ(DayNumber(platform::LocalDateTime{2000, 1, 1, 0, 0, 0}), 6526);
  EXPECT_EQ(DayNumber(platform::LocalDateTime{2071, 11, 5, 0, 0, 0}), 32767);
}

}  // namespace
}  // namespace zorvikan::store
