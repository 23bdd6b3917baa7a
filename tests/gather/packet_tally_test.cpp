// The outbound tally: which packet logs are counted, which destinations are
// confirmed, what the window shows, report part 2 and its records.
#include "gather/packet_tally.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "gather/tally_board.hpp"
#include "store/record_codec.hpp"

namespace zorvikan::gather {
namespace {

using test_board::Lines;
using test_board::PacketLine;

// Each test fills an in-memory board with a ledger, two packet logs and area files, runs
// TallyPacketLogs through Tally() or TallyOk(), then checks the records returned, the report text,
// the window calls and the recorded file operations. The files must exist before Tally() runs,
// because it opens the report and counts at once. The board starts with the networks in place, so
// a test creates just its logs and whatever it changes.
class PacketTallyTest : public ::testing::Test {
 protected:
  PacketTallyTest() { PutNetworks(); }

  // An area is tied to its network by the number before "=" in its .NET file, which is looked up
  // in networks.lst. Networks 1 and 21 carry a 4 there and confirm a destination; network 9
  // carries a 1 and does not, so LOCAL serves the tests as the unconfirmed area.
  void PutNetworks() {
    board_->fs.Create("DATA\\networks.lst",
                      Lines({"1 4 FidoNet", "21 4 fsxNet", "9 1 LocalNet"}));
    board_->fs.Create("AREAS\\FIDONEWS.NET", "1=C:\\VBBS\\FIDO\r\n");
    board_->fs.Create("AREAS\\FSX_GEN.NET", "21=C:\\VBBS\\FSX\r\n");
    board_->fs.Create("AREAS\\LOCAL.NET", "9=C:\\VBBS\\LOCAL\r\n");
  }

  // A fresh board, for each case of a table.
  void Reset() {
    // The report was opened on the old board, so it is let go before that board is replaced.
    report_.reset();
    board_ = std::make_unique<test_board::Board>();
    PutNetworks();
  }

  platform::Result<PacketTally> Tally() {
    report_ = board_->OpenReport();
    // Opening the report is itself a file operation. Clearing the record here lets the tests
    // compare the opens, reads and closes of the tally alone.
    board_->fs.ClearOperations();
    return TallyPacketLogs(board_->context, board_->ledger, board_->networks,
                           board_->packet_listing, *report_);
  }

  PacketTally TallyOk() {
    auto tally = Tally();
    // A failure is recorded without ending the test, since a fatal assertion cannot be used in a
    // function that returns a value. The caller then goes on with an empty tally. The error is
    // described just when the check fails, so a good result is not asked for its error.
    EXPECT_TRUE(tally.ok()) << tally.error().Describe();
    return tally ? std::move(*tally) : PacketTally();
  }

  std::vector<std::string> LogOpens() const {
    std::vector<std::string> opens;
    for (const std::string& op :
         board_->fs.OperationsStartingWith("OpenInput")) {
      // The match is on ".pac" in lower case, which leaves out opens of the ledger, networks.lst
      // and the .NET files. The order of the opens is kept, and so is the spelling of each name.
      if (op.find(".pac") != std::string::npos) opens.push_back(op);
    }
    return opens;
  }

  // The path is matched as a prefix, so a longer path that starts the same way would be counted
  // too.
  int Opens(const std::string& path) const {
    return static_cast<int>(
        board_->fs.OperationsStartingWith("OpenInput " + path).size());
  }

  std::vector<std::string> Calls(std::string_view prefix) const {
    return board_->window.CallsStartingWith(prefix);
  }

  // Node, count and network of each record.
  static std::vector<std::string> Rows(const PacketTally& tally) {
    std::vector<std::string> rows;
    for (const store::DestNodeTally& record : tally.dest_nodes) {
      // Node is trimmed but NetworkId is not, so the brackets show the padding of the stored
      // field: network 1 appears as "[1 ]" and 21 as "[21]".
      rows.push_back(
          std::string(store::TrimSpaces(store::FieldText(record.Node))) + " " +
          std::to_string(record.Count) + " [" +
          std::string(store::FieldText(record.NetworkId)) + "]");
    }
    return rows;
  }

  std::unique_ptr<test_board::Board> board_ =
      std::make_unique<test_board::Board>();
  // Declared after board_ so that it is destroyed first, while the board it was opened on still
  // exists.
  std::unique_ptr<platform::OutputFile> report_;
};

TEST_F(PacketTallyTest, CountsTheLogsThatNoEarlierRunCounted) {
  struct Case {
    const char* name;
    std::string ledger;
    std::vector<std::string> opens;
    std::vector<std::string> counted;
    std::vector<std::string> rows;
  } cases[] = {
      {"neither counted before",
       "",
       {"OpenInput VFIDO0.pac", "OpenInput VFIDO1.pac"},
       {"VFIDO0.pac", "VFIDO1.pac"},
       {"1:234/567 3 [1 ]", "21:1/100 1 [21]"}},
      {"VFIDO0 counted before",
       "210945\r\n",
       {"OpenInput VFIDO0.pac", "OpenInput vfido1.pac"},
       {"VFIDO1.pac"},
       // The network is that of the area that first confirmed the node.
       {"21:1/100 1 [21]", "1:234/567 1 [21]"}},
      {"VFIDO1 counted before",
       "211005\r\n",
       {"OpenInput VFIDO0.pac"},
       {"VFIDO0.pac"},
       {"1:234/567 2 [1 ]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    board_->fs.Create(test_board::kLedger, c.ledger);
    // Two messages in each log make the sums tell which logs were read: with both counted,
    // 1:234/567 gets 2 + 1 = 3, and with one log left out it gets 2 or 1.
    board_->fs.Create("VFIDO0.pac",
                      Lines({PacketLine("FIDONEWS", "1:234/567"),
                             PacketLine("FIDONEWS", "1:234/567")}));
    board_->fs.Create("VFIDO1.pac",
                      Lines({PacketLine("FSX_GEN", "21:1/100"),
                             PacketLine("FSX_GEN", "1:234/567")}));
    const PacketTally tally = TallyOk();
    EXPECT_FALSE(tally.both_counted_before);
    EXPECT_EQ(LogOpens(), c.opens);
    EXPECT_EQ(tally.counted_logs, c.counted);
    EXPECT_EQ(Rows(tally), c.rows);
    // VFIDO0.pac is opened in all three cases, even when the ledger already has it, so the opens
    // alone do not show that it was skipped. The reads do: there must be none unless it heads the
    // list of counted logs.
    EXPECT_EQ(board_->fs.OperationsStartingWith("Read VFIDO0.pac").empty(),
              c.counted.front() != "VFIDO0.pac");
    // Text6 counts the messages of the logs read only.
    EXPECT_EQ(board_->window.Text(ui::Control::Text6),
              c.counted.size() == 2 ? " 4" : " 2");
    EXPECT_EQ(Calls("Text10"),
              std::vector<std::string>{"Text10=Generating Report ... Part 2."});
    EXPECT_FALSE(board_->window.calls().empty());
    EXPECT_EQ(board_->window.calls().back(), "Hide");
    // The report is the last file closed, after the packet logs.
    EXPECT_EQ(board_->fs.OperationsStartingWith("Close").back(),
              "Close ZORVIKAN.rpt");
  }
}

TEST_F(PacketTallyTest, ReturnsAtOnceWhenBothLogsWereCountedBefore) {
  board_->fs.Create(test_board::kLedger, "210945\r\n211005\r\n");
  board_->fs.Create("VFIDO0.pac", Lines({PacketLine("FIDONEWS", "1:1/1")}));
  board_->fs.Create("VFIDO1.pac", Lines({PacketLine("FIDONEWS", "1:1/1")}));
  const PacketTally tally = TallyOk();
  EXPECT_TRUE(tally.both_counted_before);
  EXPECT_TRUE(tally.dest_nodes.empty());
  EXPECT_TRUE(tally.counted_logs.empty());
  EXPECT_EQ(LogOpens(), std::vector<std::string>{"OpenInput VFIDO0.pac"});
  // The whole list of calls is compared, so this also shows that the window is not hidden and no
  // count is displayed. The report stays empty and open for the caller.
  EXPECT_EQ(board_->window.calls(),
            std::vector<std::string>{"Text10=VFIDO0 previously processed."});
  EXPECT_EQ(board_->fs.Read(test_board::kReport), "");
  EXPECT_TRUE(board_->fs.OperationsStartingWith("Close").empty());
}

TEST_F(PacketTallyTest, AMissingFileIsFileNotFoundAndWritesNothing) {
  struct Case {
    const char* name;
    const char* missing;
    const char* log;  // VFIDO0.pac
  } cases[] = {
      {"the first log, whatever the ledger", "VFIDO0.pac", ""},
      {"the second log, after the first was read", "VFIDO1.pac", ""},
      {"the area file of a new destination", "AREAS\\FIDONEWS.NET",
       "Exp {FIDONEWS} > 1:234/567\r\n"},
      {"the network list, once an id is offered", "DATA\\networks.lst",
       "Exp {FIDONEWS} > 1:234/567\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    board_->fs.Create("VFIDO0.pac", c.log);
    board_->fs.Create("VFIDO1.pac", "");
    // Removing a file that was just created, and asserting that it worked, proves that the name in
    // the table is spelled as on the board. A mistyped name would otherwise pass for a missing
    // file.
    ASSERT_TRUE(board_->fs.Remove(c.missing).ok());
    auto tally = Tally();
    ASSERT_FALSE(tally.ok());
    EXPECT_EQ(tally.error().number, platform::kFileNotFound);
    EXPECT_EQ(tally.error().path, c.missing);
    EXPECT_EQ(board_->fs.Read(test_board::kReport), "");
    // Text10 announces part 2 and Hide ends it, so neither may appear when the counting fails
    // before that.
    EXPECT_TRUE(Calls("Text10").empty());
    EXPECT_TRUE(Calls("Hide").empty());
  }
}

TEST_F(PacketTallyTest, LooksUpTheAreaOnlyForANewDestination) {
  // No AMIGA.NET: the known destination needs no lookup, the new one does.
  board_->fs.Create("VFIDO0.pac", Lines({PacketLine("FIDONEWS", "1:234/567"),
                                         PacketLine("AMIGA", "1:234/567")}));
  board_->fs.Create("VFIDO1.pac", Lines({PacketLine("AMIGA", "1:234/568")}));
  auto tally = Tally();
  ASSERT_FALSE(tally.ok());
  EXPECT_EQ(tally.error().path, "AREAS\\AMIGA.NET");
  // The window still shows the two messages of VFIDO0.pac. The line in VFIDO1.pac ended the tally
  // before its block was shown.
  EXPECT_EQ(board_->window.Text(ui::Control::Text6), " 2");
}

// The window is brought up to date after each block of lines read: it shows
// the last message's area and destination, and the messages so far.
TEST_F(PacketTallyTest, ShowsTheLastMessageAndTheRunningCount) {
  // Of these six lines the first alone is a message. ARCMAIL and NETMAIL are excluded areas, one
  // line has no ">", the "}" of {A} stands in column 7 where it belongs to the area, and the last
  // is no Exp line. The space after 1:234/567 must reach the window unchanged.
  board_->fs.Create(
      "VFIDO0.pac",
      Lines({PacketLine("FIDONEWS", "1:234/567 "), "Exp {ARCMAIL} > 1:1/1",
             "Exp {NETMAIL} > 1:1/1", "Exp {FIDONEWS} no arrow",
             "Exp {A} > 1:1/2", "Pkt header line"}));
  board_->fs.Create("VFIDO1.pac", Lines({PacketLine("LOCAL", "9:1/1"),
                                         PacketLine("FSX_GEN", "21:1/100")}));
  TallyOk();
  std::vector<std::string> texts;
  for (const std::string& call : board_->window.calls()) {
    if (call.starts_with("Text4") || call.starts_with("Text5") ||
        call.starts_with("Text6")) {
      texts.push_back(call);
    }
  }
  // There is one set of three texts per log, as each log is short enough for one block. LOCAL is
  // therefore not shown, though it is counted: 1 + 2 = 3.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Text4= FIDONEWS", "Text5= 1:234/567 ", "Text6= 1",
                       "Text4= FSX_GEN", "Text5= 21:1/100", "Text6= 3"}));
}

TEST_F(PacketTallyTest, AnEmptyLogChangesNoWindowText) {
  board_->fs.Create("VFIDO0.pac", "");
  board_->fs.Create("VFIDO1.pac", "");
  TallyOk();
  EXPECT_TRUE(Calls("Text6").empty());
  EXPECT_TRUE(Calls("Text4").empty());
}

TEST_F(PacketTallyTest, AnAreaNameThatLeavesTheAreaDirectoryOpensNoFile) {
  // This file exists and names network 1, which confirms. If any of the three spellings below were
  // followed out of AREAS, the destination would get a row and the test would fail.
  board_->fs.Create("DATA\\seen.NET", "1=\r\n");
  board_->fs.Create("VFIDO0.pac",
                    Lines({PacketLine("../DATA/seen", "1:234/567"),
                           PacketLine("..\\DATA\\seen", "1:234/567"),
                           PacketLine("C:\\VBBS\\DATA\\seen", "1:234/567")}));
  board_->fs.Create("VFIDO1.pac", "");
  const PacketTally tally = TallyOk();
  EXPECT_TRUE(tally.dest_nodes.empty());
  for (const std::string& op : board_->fs.OperationsStartingWith("OpenInput")) {
    EXPECT_EQ(op.find(".NET"), std::string::npos) << op;
  }
  // The messages still count in the window, although their destination is not confirmed.
  EXPECT_EQ(board_->window.Text(ui::Control::Text6), " 3");
}

TEST_F(PacketTallyTest, ReportsOnlyConfirmedDestinationsWithANode) {
  board_->fs.Create(
      "VFIDO0.pac",
      Lines({PacketLine("FIDONEWS", "1:234/567"),
             // Unconfirmed (network 9 is not marked): no row, every time.
             PacketLine("LOCAL", "9:1/1"), PacketLine("LOCAL", "9:1/1"),
             // An empty destination counts in the total only.
             "Exp {FIDONEWS} #0003 >", PacketLine("FIDONEWS", "1:234/567"),
             // 17 characters: the row goes on on the next line.
             PacketLine("FSX_GEN", "21:4/100.12345678")}));
  board_->fs.Create("VFIDO1.pac", "");
  const PacketTally tally = TallyOk();
  EXPECT_EQ(Rows(tally), (std::vector<std::string>{
                             "1:234/567 2 [1 ]", "21:4/100.12345678 1 [21]"}));
  // LOCAL occurs twice with the same node, yet its file is opened once: a refused destination is
  // remembered as well as a confirmed one.
  EXPECT_EQ(Opens("AREAS\\LOCAL.NET"), 1);
  const std::string h = "\xC4";
  auto rule = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += h;
    return s;
  };
  // The total is 4, not the 6 messages in the log: 2 for 1:234/567, 1 for the long node and 1 for
  // the empty destination, without the two unconfirmed ones. Hence 2 of 4 is 50.0 % and 1 of 4 is
  // 25.0 %, and the rows need not add up to 100. Four spaces and 17 characters make 21, one more
  // than the 20 of the first column, which breaks that row.
  EXPECT_EQ(board_->fs.Read(test_board::kReport),
            "\r\n\xDA" + rule(20) + "\xC2" + rule(13) + "\xC2" + rule(18) +
                "\xBF\r\n" +
                "\xB3   To Node Number   \xB3  # Tossed   \xB3  % of Total     "
                " \xB3\r\n" +
                "\xC3" + rule(20) + "\xC5" + rule(13) + "\xC5" + rule(18) +
                "\xB4\r\n" +
                "\xB3    1:234/567       \xB3         2   \xB3     50.0 %      "
                " \xB3\r\n" +
                "\xB3    21:4/100.12345678\r\n" +
                "                     \xB3         1   \xB3     25.0 %       "
                "\xB3\r\n" +
                "\xC0" + rule(20) + "\xC5" + rule(13) + "\xC5" + rule(18) +
                "\xD9\r\n" + "               Total \xB3         4   \xB3\r\n" +
                "                     \xC0" + rule(13) + "\xD9\r\n");
}

TEST_F(PacketTallyTest, WithNothingConfirmedPrintsTheTableEmpty) {
  board_->fs.Create("VFIDO0.pac", Lines({PacketLine("LOCAL", "9:1/1")}));
  board_->fs.Create("VFIDO1.pac", "");
  const PacketTally tally = TallyOk();
  EXPECT_TRUE(tally.dest_nodes.empty());
  const std::string text = board_->fs.Read(test_board::kReport);
  EXPECT_NE(text.find("\r\n               Total \xB3         0   \xB3\r\n"),
            std::string::npos);
  // The seven line ends are the blank line, the top border, the headings, the rule below them, the
  // bottom border, the total and its closing border. A node row would add at least one more.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
}

TEST_F(PacketTallyTest, ADestinationInBothLogsGetsOneRowWithTheSum) {
  std::string log;
  const std::string line = PacketLine("FIDONEWS", "1:234/567") + "\r\n";
  // The count is chosen so that each log fits a record by itself, while the sum, 20000 + 20000,
  // passes 32767 and leaves 7233 for a second record.
  for (int i = 0; i < 20000; ++i) log += line;
  board_->fs.Create("VFIDO0.pac", log);
  board_->fs.Create("VFIDO1.pac", log);
  const PacketTally tally = TallyOk();
  // 40000 messages do not fit one record: 32767, then the rest.
  EXPECT_EQ(Rows(tally), (std::vector<std::string>{"1:234/567 32767 [1 ]",
                                                   "1:234/567 7233 [1 ]"}));
  EXPECT_EQ(tally.dest_nodes[0].Day, 5055);
  EXPECT_EQ(tally.dest_nodes[1].Day, 5055);
  // The split concerns the records alone; the report prints the full sum in one row.
  EXPECT_NE(
      board_->fs.Read(test_board::kReport)
          .find("\xB3    1:234/567       \xB3     40000   \xB3    100.0 %"),
      std::string::npos);
}

TEST_F(PacketTallyTest, StoresTheNetworkWithoutLeadingSpacesCutToTwo) {
  // Both files spell the number 7 with a leading space, which is dropped before storing, so the
  // record holds "7" and a padding space. The number 123 is longer than the field and keeps its
  // first two characters.
  board_->fs.Create("DATA\\networks.lst", Lines({" 7 4", "123 4"}));
  board_->fs.Create("AREAS\\FIDONEWS.NET", " 7=x\r\n");
  board_->fs.Create("AREAS\\FSX_GEN.NET", "123=x\r\n");
  board_->fs.Create("VFIDO0.pac", Lines({PacketLine("FIDONEWS", "1:1/1"),
                                         PacketLine("FSX_GEN", "1:1/2")}));
  board_->fs.Create("VFIDO1.pac", "");
  const PacketTally tally = TallyOk();
  EXPECT_EQ(Rows(tally),
            (std::vector<std::string>{"1:1/1 1 [7 ]", "1:1/2 1 [12]"}));
}

}  // namespace
}  // namespace zorvikan::gather
