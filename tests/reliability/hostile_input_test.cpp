// Damaged and hostile files under whole gathering and report runs: logs with
// binary garbage, NUL bytes, overlong lines, CR-only line ends and Ctrl-Z,
// code page 437 names, damaged ledgers, configuration files and statistics
// files. Each run ends normally with the result a sysop can predict from the
// log grammar: a line counts by what stands in its columns, a line longer than
// the line reader's block counts by its first block, nothing else is guessed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gather/ledger.hpp"
#include "gather/tally_board.hpp"
#include "platform/line_reader.hpp"
#include "reports/report_run.hpp"
#include "store/record_codec.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan {
namespace {

using gather::test_board::Lines;
using gather::test_board::NetConfigRecord;
using gather::test_board::PacketLine;
using gather::test_board::TossLine;

constexpr size_t kBlock = platform::LineReader::kDefaultBlock;
// Code page 437 for the area name "ÄÖRSK".
const std::string kCp437Area = "\x8e\x99RSK";

// "name count network" for each record of a statistics file.
template <typename Record>
std::vector<std::string> Rows(const std::string& bytes) {
  using Layout = store::RecordLayout<Record>;
  std::vector<std::string> rows;
  for (size_t at = 0; at + Layout::kLength <= bytes.size();
       at += Layout::kLength) {
    const Record record = Layout::Decode(bytes.data() + at);
    rows.push_back(
        std::string(store::TrimSpaces(Layout::Name(record))) + " " +
        std::to_string(record.Count) + " " +
        std::string(store::TrimSpaces(store::FieldText(record.NetworkId))));
  }
  return rows;
}

struct Board {
  Board() : paths(gather::test_board::MakePaths("DATA", "AREAS")) {
    fs.Create("DATA\\dbnetcfg.1",
              NetConfigRecord("FIDO_SYSOPS LINUX " + kCp437Area));
    fs.Create("DATA\\networks.lst", "1 4\r\n");
    for (const std::string& area :
         {std::string("FIDO_SYSOPS"), std::string("LINUX"), kCp437Area})
      fs.Create("AREAS\\" + area + ".NET", "1=\r\n");
    fs.Create("DATA\\seen.dat", "");
    fs.Create("VFIDO1.TOS", "", {1995, 12, 21, 21, 45, 0});
    fs.Create("VFIDO0.TOS", "", {1995, 12, 21, 21, 46, 0});
    fs.Create("VFIDO0.pac", "", {1995, 12, 21, 21, 47, 0});
    fs.Create("VFIDO1.pac", "", {1995, 12, 21, 21, 48, 0});
  }

  platform::Status Gather() {
    return gather::test_board::GatherOnce(fs, clock, screen, paths);
  }

  std::vector<std::string> SourceNodes() const {
    return Rows<store::SourceNodeTally>(fs.Read("DATA\\vtraf1.dat"));
  }
  std::vector<std::string> Echoes() const {
    return Rows<store::EchoTally>(fs.Read("DATA\\vtraf2.dat"));
  }
  std::vector<std::string> DestNodes() const {
    return Rows<store::DestNodeTally>(fs.Read("DATA\\vtraf3.dat"));
  }

  testing::FakeFileSystem fs;
  testing::FakeClock clock{{1995, 12, 22, 8, 0, 0}};
  platform::StringSink out;
  platform::Screen screen{out, {}};
  store::SysPathsRecord paths;
};

// Bytes that no log holds: every value except the line feed and "{".
std::string Garbage(size_t length) {
  std::string bytes;
  for (size_t i = 0; bytes.size() < length; ++i) {
    const char c = static_cast<char>((i * 37 + 11) % 256);
    if (c != '\n' && c != '{') bytes += c;
  }
  return bytes;
}

TEST(HostileInputTest, ATossLogCountsOnlyWhatItsColumnsSay) {
  Board board;
  const std::string stamp(gather::test_board::kTossStamp);
  board.fs.Create(
      "VFIDO1.TOS",
      TossLine("FIDO_SYSOPS", "1:234/567") + "\r\n" + Garbage(300) + "\r\n" +
          // A NUL byte is part of the name: no configuration names it, so
          // the area is not counted, but its node (known already) is.
          stamp + std::string("{FIDO\0SYSOPS} 1:234/567 x\r\n", 27) +
          // Ctrl-Z belongs to no line: the name reads LINUX.
          stamp + "{LIN\x1aUX} 1:234/568 x\r\n" +
          // Megabytes without a line end: the first block is one line (no
          // "{" in column 24), the rest is skipped.
          std::string(size_t{3} << 20, 'x') + "\r\n" +
          TossLine("LINUX", "1:234/567") + "\r\n" +
          TossLine(kCp437Area, "2:292/854.1") + "\r\n" +
          // The last line has no line end; a Ctrl-Z closes the file.
          TossLine("FIDO_SYSOPS", "1:234/567") + "\x1a",
      {1995, 12, 21, 21, 45, 0});
  // CR-only line ends: the whole log is one line, the first message in it.
  board.fs.Create("VFIDO0.TOS",
                  TossLine("LINUX", "1:1/1") + "\r" +
                      TossLine("FIDO_SYSOPS", "1:1/2") + "\r",
                  {1995, 12, 21, 21, 46, 0});

  ASSERT_TRUE(board.Gather().ok());
  EXPECT_EQ(board.Echoes(),
            (std::vector<std::string>{"FIDO_SYSOPS 2 1", "LINUX 3 1",
                                      kCp437Area + " 1 1"}));
  EXPECT_EQ(board.SourceNodes(),
            (std::vector<std::string>{"1:234/567 4 1", "1:234/568 1 1",
                                      "2:292/854.1 1 1", "1:1/1 1 1"}));
}

TEST(HostileInputTest, APacketLogCountsOnlyWhatItsColumnsSay) {
  Board board;
  board.fs.Create(
      "VFIDO0.pac",
      PacketLine("FIDO_SYSOPS", "1:234/1") + "\r\n" + Garbage(500) + "\r\n" +
          // An area with a NUL byte names no file: no network, no entry.
          std::string("Exp {FIDO\0SYS} #1 > 1:234/9\r\n", 29) +
          // An area that would reach outside the area directory is not
          // looked up either.
          PacketLine("..\\DATA\\networks", "1:234/8") + "\r\n" +
          std::string(2 * kBlock + 17, 'y') + "\n" +
          "Exp {LIN\x1aUX} #1 > 1:234/2\r\n" +
          PacketLine(kCp437Area, "2:292/1") + "\r",
      {1995, 12, 21, 21, 47, 0});

  ASSERT_TRUE(board.Gather().ok());
  EXPECT_EQ(
      board.DestNodes(),
      (std::vector<std::string>{"1:234/1 1 1", "1:234/2 1 1", "2:292/1 1 1"}));
}

// Configuration files of the board with damage: records cut short, garbage
// between records, NUL bytes and lines without ends. What can be read is
// used; nothing ends the run.
TEST(HostileInputTest, DamagedNetworkFilesAreReadAsFarAsTheyGo) {
  Board board;
  // Record 1 garbage, record 2 names LINUX, then half a record naming AMIGA
  // (a partial record is not read).
  board.fs.Create("DATA\\dbnetcfg.1",
                  Garbage(92) + NetConfigRecord("LINUX") +
                      NetConfigRecord("AMIGA").substr(0, 60));
  board.fs.Create("DATA\\dbnetcfg.2", NetConfigRecord("AMIGA"));
  board.fs.Create("DATA\\networks.lst", std::string("\0\xff\r\n", 4) +
                                            Garbage(1000) + "\r\n2 4\r\n1 4");
  board.fs.Create("AREAS\\AMIGA.NET", std::string("x\0=\r\n2=", 7));
  board.fs.Create("AREAS\\LINUX.NET",
                  "\x1a"
                  "1=\r\n");
  board.fs.Create("VFIDO1.TOS",
                  Lines({TossLine("LINUX", "1:1/1"), TossLine("AMIGA", "2:2/2"),
                         TossLine("FIDO_SYSOPS", "1:1/3")}));
  board.fs.Create(
      "VFIDO0.pac",
      Lines({PacketLine("AMIGA", "2:2/9"), PacketLine("LINUX", "1:1/9")}),
      {1995, 12, 21, 21, 47, 0});

  ASSERT_TRUE(board.Gather().ok());
  EXPECT_EQ(board.Echoes(),
            (std::vector<std::string>{"LINUX 1 1", "AMIGA 1 2"}));
  // AMIGA.NET's first id "x\0" is listed nowhere, its second is; the last
  // line of networks.lst has no line end and still confirms network 1.
  EXPECT_EQ(board.DestNodes(),
            (std::vector<std::string>{"2:2/9 1 2", "1:1/9 1 1"}));
}

// The ledger is a text file a sysop may have edited. Keys appended later must
// stand on lines of their own, or their logs would be counted again.
TEST(HostileInputTest, NewLedgerKeysStartOnALineOfTheirOwn) {
  const struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"empty", "", "9512212145 128\r\n"},
      {"whole lines", "010101\r\n", "010101\r\n9512212145 128\r\n"},
      {"no line end", "010101", "010101\r\n9512212145 128\r\n"},
      {"CR only", "010101\r", "010101\r\n9512212145 128\r\n"},
      {"Ctrl-Z after the last line end", "010101\r\n\x1a",
       "010101\r\n\x1a\r\n9512212145 128\r\n"},
      {"Ctrl-Z after the last key", "010101\x1a",
       "010101\x1a\r\n9512212145 128\r\n"},
      {"binary garbage", std::string("\0\xff\x1a\r\r0101", 9),
       std::string("\0\xff\x1a\r\r0101\r\n9512212145 128\r\n", 27)},
  };
  const std::vector<std::string> listing = {
      "VFIDO1   TOS           128 12-21-95   9:45p"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeFileSystem fs;
    fs.Create("seen.dat", c.before);
    gather::Ledger ledger(fs, "seen.dat");
    ASSERT_TRUE(ledger.Record({listing}).ok());
    EXPECT_EQ(fs.Read("seen.dat"), c.after);
    gather::Ledger reread(fs, "seen.dat");
    auto found = reread.Contains("9512212145 128");
    ASSERT_TRUE(found.ok());
    EXPECT_TRUE(*found);
  }
}

TEST(HostileInputTest, AGarbageLedgerCountsTheLogsOnceAndRecordsThem) {
  Board board;
  board.fs.Create("DATA\\seen.dat", Garbage(3 * kBlock) + "0101");
  board.fs.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
                  {1995, 12, 21, 21, 45, 0});
  ASSERT_TRUE(board.Gather().ok());
  EXPECT_EQ(board.Echoes(), (std::vector<std::string>{"LINUX 1 1"}));
  const std::string ledger = board.fs.Read("DATA\\seen.dat");
  EXPECT_EQ(ledger.substr(3 * kBlock),
            "0101\r\n9512212147 0\r\n9512212148 0\r\n9512212146 0\r\n"
            "9512212145 44\r\n");

  ASSERT_TRUE(board.Gather().ok());
  EXPECT_EQ(board.Echoes(), (std::vector<std::string>{"LINUX 1 1"}));
}

// A statistics file whose last record was cut short (a copy broken off, a
// disk that filled up under another program): reports read the whole records
// only, and the next gathering run writes its first record over the piece.
TEST(HostileInputTest, APartialLastRecordIsNeverReportedAndIsOverwritten) {
  Board board;
  store::EchoTally old;
  old.Day = 5055;  // 12-22-1995
  old.Count = 7;
  store::SetField(old.Area, "LINUX");
  store::SetField(old.NetworkId, "1");
  std::string history(46, '\0');
  store::RecordLayout<store::EchoTally>::Encode(old, history.data());
  board.fs.Create("DATA\\vtraf2.dat", history + history.substr(0, 30));

  auto files = store::OpenStatisticsFiles(board.fs, "DATA\\");
  ASSERT_TRUE(files.ok());
  platform::StringSink report_out;
  platform::Screen report_screen(report_out, {});
  ASSERT_TRUE(reports::RunReport("/RED7 NETWORKID=1", *files, board.clock,
                                 report_screen)
                  .ok());
  EXPECT_NE(report_out.text().find("LINUX"), std::string::npos)
      << report_out.text();
  EXPECT_NE(report_out.text().find(" 7 "), std::string::npos)
      << report_out.text();

  board.fs.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
                  {1995, 12, 21, 21, 45, 0});
  ASSERT_TRUE(board.Gather().ok());
  EXPECT_EQ(board.fs.Read("DATA\\vtraf2.dat").size(), 2 * 46u);
  EXPECT_EQ(board.Echoes(),
            (std::vector<std::string>{"LINUX 7 1", "LINUX 1 1"}));
}

// A journal that is not ours, or cut short, was never completed: nothing was
// appended under it, so it is dropped and the run counts as usual.
TEST(HostileInputTest, AJournalOfGarbageIsDroppedAndTheRunCounts) {
  const struct Case {
    const char* name;
    std::string journal;
  } cases[] = {
      {"garbage", Garbage(5000)},
      {"cut short", "ZORVIKAN ROLLBACK JOURNAL 1\nvtraf1.dat 26 \nvtraf2"},
      {"no trailer", "ZORVIKAN ROLLBACK JOURNAL 1\nvtraf1.dat 0 \n"},
      {"lengths not numbers",
       "ZORVIKAN ROLLBACK JOURNAL 1\nvtraf1.dat x1 \nEND\n"},
      {"megabytes", std::string(size_t{3} << 20, 'j')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.fs.Create("DATA\\vtraf1.dat", std::string(26, 'h'));
    board.fs.Create("DATA\\zorvikan.jnl", c.journal);
    board.fs.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
                    {1995, 12, 21, 21, 45, 0});
    ASSERT_TRUE(board.Gather().ok());
    EXPECT_FALSE(board.fs.Exists("DATA\\zorvikan.jnl"));
    EXPECT_EQ(board.fs.Read("DATA\\vtraf1.dat").substr(0, 26),
              std::string(26, 'h'));
    EXPECT_EQ(board.Echoes(), (std::vector<std::string>{"LINUX 1 1"}));
  }
}

}  // namespace
}  // namespace zorvikan
