// Both tallies over one board whose logs use every rule of the line grammars
// and of the network lookups: the whole run report and the records' bytes
// against golden files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gather/packet_tally.hpp"
#include "gather/tally_board.hpp"
#include "gather/toss_tally.hpp"

namespace zorvikan::gather {
namespace {

using test_board::Lines;
using test_board::NetConfigRecord;

std::string GoldenPath(const std::string& name) {
  return std::string(ZORVIKAN_SOURCE_DIR) + "/tests/golden/gather/" + name;
}

// Compares with a golden file and names the first differing offset. With
// ZORVIKAN_WRITE_GOLDEN=1 set, writes the golden file instead: a deliberate
// edit, to be read column by column before it is committed.
void ExpectGolden(const std::string& name, const std::string& actual) {
  if (std::getenv("ZORVIKAN_WRITE_GOLDEN") != nullptr) {
    std::ofstream(GoldenPath(name), std::ios::binary) << actual;
    return;
  }
  std::ifstream in(GoldenPath(name), std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string expected = bytes.str();
  if (actual == expected) return;
  size_t at = 0;
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at]) {
    ++at;
  }
  ADD_FAILURE() << name << " differs from offset " << at << " (actual "
                << actual.size() << " bytes, golden " << expected.size()
                << " bytes)";
}

void PutBoard(testing::FakeFileSystem& fs) {
  // Network 1 is FidoNet, 3 is fsxNet; file 2 is empty and goes, file 4 is
  // missing. FIDONEWS is in 1 and 3: 1 wins. LINUX is found in LINUX-FEDORA.
  fs.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDONEWS FIDO_SYSOPS") +
                                    NetConfigRecord("LINUX-FEDORA BBS-SCENE") +
                                    NetConfigRecord("NETMAIL"));
  fs.Create("DATA\\dbnetcfg.2", "");
  fs.Create("DATA\\dbnetcfg.3", NetConfigRecord("FSX_GEN FSX_BBS AMIGA") +
                                    NetConfigRecord("FIDONEWS"));
  fs.Create("DATA\\networks.lst",
            Lines({"1 4 FidoNet", "3 4 fsxNet", "7 1 LocalNet"}));
  fs.Create("AREAS\\FIDONEWS.NET", "1=C:\\VBBS\\FIDO\\FIDONEWS\r\n");
  fs.Create("AREAS\\FIDO_SYSOPS.NET", "1=C:\\VBBS\\FIDO\\SYSOPS\r\n");
  // "Z" is listed nowhere, nor is "Z=3": the next line gives 3.
  fs.Create("AREAS\\FSX_GEN.NET", "Z=3=old\r\n3=C:\\VBBS\\FSX\\GEN\r\n");
  // 7 is listed but not marked: the rest of the line is not tried.
  fs.Create("AREAS\\LOCAL_CHAT.NET", "7=1=C:\\VBBS\\LOCAL\r\n");
  fs.Create("AREAS\\NetMail.NET", "1=C:\\VBBS\\FIDO\\NETMAIL\r\n");

  const std::string s = std::string(test_board::kTossStamp);
  fs.Create("VFIDO1.TOS",
            Lines({
                "12-21-95 21:40:00 VFIDO 2.10 toss of C:\\VBBS\\INBOUND",
                s + "{FIDONEWS} 1:234/567 #1",
                s + "{FIDONEWS} 1:234/567 #2",
                s + "{FIDO_SYSOPS} 2:292/854.1 #3",
                s + "{ARCMAIL} 1:234/567 #4",
                s + "{NetMail} 1:234/567 #5",
                s + "{NETMAIL} 1:234/100 #6",
                s + "{LINUX} 21:1/100 #7",
                // A new node whose area no configuration names: not taken.
                s + "{LOCAL_CHAT} 1:234/999 #8",
                s + "{FSX_GEN} 1:234/999 #9",
                // No space after the address: the node of the line before.
                s + "{AMIGA} 21:1/101",
                s + "{FIDONEWS}  1:234/567 #11",
                s + "{} 2:292/854.1 #12",
                s + "{EMAIL} 2:292/854.1 #13",
                "12-21-95 21:41:10 13 messages tossed",
            }));
  fs.Create("VFIDO0.TOS", Lines({
                              s + "{FSX_GEN} 21:1/100 #1",
                              s + "{FSX_BBS} 2:292/854.1 #2",
                              s + "{FIDONEWS} 2:292/854.1 #3",
                          }));
  fs.Create("VFIDO0.pac", Lines({
                              "Scan of C:\\VBBS\\ECHOMAIL 12-21-95 21:45",
                              "Exp {FIDONEWS} #0001 > 1:234/100",
                              "Exp {FIDONEWS} #0002 > 1:234/100",
                              "Exp {FIDO_SYSOPS} #0003 > 2:292/854",
                              "Exp {ARCMAIL} #0004 > 1:234/100",
                              "Exp {NETMAILX} #0005 > 1:234/100",
                              "Exp {NetMail} #0006 > 1:234/567",
                              "Exp {LOCAL_CHAT} #0007 > 7:1/1",
                              "Exp {LOCAL_CHAT} #0008 > 7:1/1",
                              "Exp {FIDONEWS} #0009 no destination",
                              "Exp {FIDONEWS} #0010 >",
                          }));
  fs.Create("VFIDO1.pac", Lines({
                              "Exp {FSX_GEN} #0001 > 21:1/100",
                              "Exp {FSX_GEN} #0002 > 21:1/100",
                              "Exp {FIDONEWS} #0003 > 2:292/854",
                              "Exp {FSX_GEN} #0004 > 21:4/100.12345678",
                          }));
}

TEST(TallyGoldenTest, ReportAndRecordsOfABoard) {
  test_board::Board board;
  PutBoard(board.fs);
  auto report = board.OpenReport();
  auto toss = TallyTossLogs(board.context, board.ledger, board.networks,
                            board.toss_listing, *report);
  ASSERT_TRUE(toss.ok()) << toss.error().Describe();
  auto packets = TallyPacketLogs(board.context, board.ledger, board.networks,
                                 board.packet_listing, *report);
  ASSERT_TRUE(packets.ok()) << packets.error().Describe();

  ExpectGolden("board.rpt", board.fs.Read(test_board::kReport));
  ExpectGolden(
      "board_vtraf1.dat",
      store::RecordFile<store::SourceNodeTally>::Encode(toss->source_nodes));
  ExpectGolden("board_vtraf2.dat",
               store::RecordFile<store::EchoTally>::Encode(toss->echoes));
  ExpectGolden(
      "board_vtraf3.dat",
      store::RecordFile<store::DestNodeTally>::Encode(packets->dest_nodes));
  EXPECT_FALSE(board.fs.Exists("DATA\\dbnetcfg.2"));
  EXPECT_FALSE(board.fs.Exists("DATA\\dbnetcfg.4"));
}

}  // namespace
}  // namespace zorvikan::gather
