// The inbound tally: which toss logs are counted, what the window shows, the
// rows of report part 1 and their records.
#include "gather/toss_tally.hpp"

#include <gtest/gtest.h>

#include "gather/tally_board.hpp"
#include "store/record_codec.hpp"

namespace zorvikan::gather {
namespace {

using test_board::Lines;
using test_board::NetConfigRecord;
using test_board::TossLine;

// Runs TallyTossLogs on a test board that records file operations and window calls, then checks
// the returned tally, the report text, the window and the order of opens. A test puts
// configurations, logs and sometimes a ledger on the board, and only then calls TallyOk, or Tally
// where an error is expected. The fixture keeps the board and the open report, so both can still
// be examined after the call.
constexpr char kDay[] = "\xBF\x13";  // day 5055, 22 December 1995

class TossTallyTest : public ::testing::Test {
 protected:
  // Network 1 names FIDONEWS and NETMAIL, network 2 names FSX_GEN. A test that needs other areas
  // writes the same file again.
  TossTallyTest() {
    board_->fs.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDONEWS NETMAIL"));
    board_->fs.Create("DATA\\dbnetcfg.2", NetConfigRecord("FSX_GEN"));
  }

  platform::Result<TossTally> Tally() {
    report_ = board_->OpenReport();
    // Drops the operations of the setup and of opening the report, so that the lists checked later
    // begin with the tally's own.
    board_->fs.ClearOperations();
    return TallyTossLogs(board_->context, board_->ledger, board_->networks,
                         board_->toss_listing, *report_);
  }

  // An error is recorded with its text and an empty TossTally comes back, so the caller goes on
  // without dereferencing a failed result.
  TossTally TallyOk() {
    auto tally = Tally();
    EXPECT_TRUE(tally.ok()) << tally.error().Describe();
    return tally ? std::move(*tally) : TossTally();
  }

  // The report's lines from the first data row of the node table on.
  std::vector<std::string> ReportLines() const {
    std::vector<std::string> lines;
    const std::string text = board_->fs.Read(test_board::kReport);
    for (size_t start = 0; start < text.size();) {
      // Each line must end in \r\n, as the next start is taken two bytes past the place found
      // here.
      const size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The records' bytes as they will stand in their files.
  static std::string Bytes(const std::vector<store::SourceNodeTally>& records) {
    return store::RecordFile<store::SourceNodeTally>::Encode(records);
  }
  static std::string Bytes(const std::vector<store::EchoTally>& records) {
    return store::RecordFile<store::EchoTally>::Encode(records);
  }

  // Keeps the spelling the tally used, so that vfido0.TOS and VFIDO0.TOS can be told apart.
  std::vector<std::string> LogOpens() const {
    std::vector<std::string> opens;
    for (const std::string& op :
         board_->fs.OperationsStartingWith("OpenInput")) {
      if (op.find(".TOS") != std::string::npos) opens.push_back(op);
    }
    return opens;
  }

  // A fresh board, for each case of a table.
  void Reset() {
    // The report was opened on the old board, so it goes before that board is replaced.
    report_.reset();
    board_ = std::make_unique<test_board::Board>();
  }

  // Declared before report_, so it is destroyed after it and outlives the open report.
  std::unique_ptr<test_board::Board> board_ =
      std::make_unique<test_board::Board>();
  std::unique_ptr<platform::OutputFile> report_;
};

TEST_F(TossTallyTest, CountsTheLogsThatNoEarlierRunCounted) {
  struct Case {
    const char* name;
    std::string ledger;
    std::vector<std::string> opens;
    std::vector<std::string> counted;
    std::vector<std::string> nodes;  // first data rows' node names
  } cases[] = {
      {"neither counted before",
       "",
       {"OpenInput VFIDO1.TOS", "OpenInput VFIDO0.TOS"},
       {"VFIDO1.TOS", "VFIDO0.TOS"},
       {"1:234/567", "2:292/854.1"}},
      {"VFIDO1 counted before",
       "211005\r\n",
       {"OpenInput VFIDO1.TOS", "OpenInput vfido0.TOS"},
       {"VFIDO0.TOS"},
       {"2:292/854.1"}},
      {"VFIDO0 counted before",
       "  210945  \r\n",
       {"OpenInput VFIDO1.TOS"},
       {"VFIDO1.TOS"},
       {"1:234/567"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // The board from Reset lacks the fixture's configurations, and new nodes are not taken unless
    // a configuration names their area.
    board_->fs.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDONEWS"));
    board_->fs.Create(test_board::kLedger, c.ledger);
    board_->fs.Create("VFIDO1.TOS", Lines({TossLine("FIDONEWS", "1:234/567")}));
    board_->fs.Create("VFIDO0.TOS",
                      Lines({TossLine("FIDONEWS", "2:292/854.1")}));
    const TossTally tally = TallyOk();
    EXPECT_FALSE(tally.both_counted_before);
    EXPECT_EQ(LogOpens(), c.opens);
    EXPECT_EQ(tally.counted_logs, c.counted);
    std::vector<std::string> nodes;
    for (const store::SourceNodeTally& record : tally.source_nodes) {
      nodes.emplace_back(store::TrimSpaces(store::FieldText(record.Node)));
    }
    EXPECT_EQ(nodes, c.nodes);
    // A log counted before is not read.
    EXPECT_EQ(board_->fs.OperationsStartingWith("Read VFIDO1.TOS").empty(),
              c.counted.front() != "VFIDO1.TOS");
    EXPECT_EQ(board_->window.Text(ui::Control::Text9),
              "Generating Report ... Part 1.");
    EXPECT_TRUE(board_->window.CallsStartingWith("Hide").empty());
  }
}

// A configuration is opened when an area first needs it. FIDONEWS of the first log is found in
// network 1, so dbnetcfg.2 stays closed until FSX_GEN of the second log is not found there.
TEST_F(TossTallyTest, OpensTheFirstLogBeforeTheLedger) {
  board_->fs.Create("VFIDO1.TOS", Lines({TossLine("FIDONEWS", "1:234/567")}));
  board_->fs.Create("VFIDO0.TOS", Lines({TossLine("FSX_GEN", "21:1/100")}));
  TallyOk();
  std::vector<std::string> opens;
  for (const std::string& op : board_->fs.operations()) {
    if (op.starts_with("Open") || op.starts_with("Remove")) opens.push_back(op);
  }
  EXPECT_EQ(opens, (std::vector<std::string>{
                       "OpenInput VFIDO1.TOS", "OpenInput DATA\\seen.dat",
                       "OpenInput DATA\\dbnetcfg.1", "OpenInput VFIDO0.TOS",
                       "OpenInput DATA\\dbnetcfg.2"}));
}

// This end is a success with both_counted_before set, not an error. The first log is opened all
// the same, the second is not, and the exact list of calls shows that the window is hidden after
// the two messages.
TEST_F(TossTallyTest, EndsWithTwoMessagesWhenBothLogsWereCountedBefore) {
  board_->fs.Create(test_board::kLedger, "211005\r\n210945\r\n");
  board_->fs.Create("VFIDO1.TOS", Lines({TossLine("FIDONEWS", "1:234/567")}));
  board_->fs.Create("VFIDO0.TOS", Lines({TossLine("FIDONEWS", "1:234/567")}));
  const TossTally tally = TallyOk();
  EXPECT_TRUE(tally.both_counted_before);
  EXPECT_TRUE(tally.counted_logs.empty());
  EXPECT_TRUE(tally.source_nodes.empty());
  EXPECT_EQ(LogOpens(), std::vector<std::string>{"OpenInput VFIDO1.TOS"});
  EXPECT_EQ(board_->window.calls(),
            (std::vector<std::string>{"Text9=VFIDO1 previously processed.",
                                      "Text10=VFIDO0 previously processed.",
                                      "Hide"}));
  EXPECT_EQ(board_->fs.Read(test_board::kReport), "");
}

// In the second case the first log is present and can be counted, yet the report is still empty
// and Text9 is not set: printing has to wait until both logs have been read.
TEST_F(TossTallyTest, AMissingLogIsFileNotFoundAndWritesNothing) {
  struct Case {
    const char* name;
    const char* missing;
  } cases[] = {
      {"the first log, whatever the ledger", "VFIDO1.TOS"},
      {"the second log, after the first was counted", "VFIDO0.TOS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    board_->fs.Create("DATA\\dbnetcfg.1", NetConfigRecord("FIDONEWS"));
    board_->fs.Create("VFIDO1.TOS", Lines({TossLine("FIDONEWS", "1:234/567")}));
    board_->fs.Create("VFIDO0.TOS", Lines({TossLine("FIDONEWS", "1:234/567")}));
    ASSERT_TRUE(board_->fs.Remove(c.missing).ok());
    auto tally = Tally();
    ASSERT_FALSE(tally.ok());
    EXPECT_EQ(tally.error().number, platform::kFileNotFound);
    EXPECT_EQ(tally.error().path, c.missing);
    EXPECT_EQ(board_->fs.Read(test_board::kReport), "");
    EXPECT_TRUE(board_->window.CallsStartingWith("Text9").empty());
  }
}

// The window is brought up to date after each block of lines read: it shows
// the last counted line's area and node, and the lines counted so far.
TEST_F(TossTallyTest, ShowsTheLastCountedLineAndTheCountAcrossBothLogs) {
  // Of these five lines FIDONEWS and NETMAIL count, which makes 2; ARCMAIL, the empty area and
  // NetMail are passed over. In the second log the blank line adds nothing and FSX_GEN makes 3, so
  // the count runs on from log to log.
  board_->fs.Create(
      "VFIDO1.TOS",
      Lines({TossLine("FIDONEWS", "1:234/567"), TossLine("ARCMAIL", "1:1/1"),
             TossLine("", "1:1/2"), TossLine("NetMail", "1:1/3"),
             TossLine("NETMAIL", "2:292/854.1")}));
  board_->fs.Create("VFIDO0.TOS", Lines({"", TossLine("FSX_GEN", "21:1/100")}));
  TallyOk();
  std::vector<std::string> texts;
  for (const std::string& call : board_->window.calls()) {
    if (call.starts_with("Text1=") || call.starts_with("Text2=") ||
        call.starts_with("Text3=")) {
      texts.push_back(call);
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Text1= NETMAIL", "Text2= 2:292/854.1", "Text3= 2",
                       "Text1= FSX_GEN", "Text2= 21:1/100", "Text3= 3"}));
}

// Six lines give 5 in the node table and 4 in the echo table. The first LOCAL line counts in
// neither, as its node is not yet known. Node 1:234/567 then gets 3: from its FIDONEWS line, the
// second LOCAL line and the FSX_GEN line whose address ends the line.
TEST_F(TossTallyTest, AttributesNodesAndAreasAsTheLinesSay) {
  board_->fs.Create("DATA\\dbnetcfg.2", NetConfigRecord("FSX_GEN FIDONEWS"));
  board_->fs.Create(
      "VFIDO1.TOS",
      Lines({// An area no configuration names: the new node is not taken.
             TossLine("LOCAL", "1:234/567"),
             // Two spaces after "}": the empty node, first row.
             std::string(test_board::kTossStamp) + "{FIDONEWS}  1:234/567",
             TossLine("FIDONEWS", "1:234/567"),
             // A known node with an unnamed area counts for the node only.
             TossLine("LOCAL", "1:234/567"),
             // The address ends the line: the node of the line before.
             std::string(test_board::kTossStamp) + "{FSX_GEN} 21:1/100",
             // The table key drops the spaces, the lookup keeps them.
             TossLine(" FIDONEWS", "2:292/854.1")}));
  board_->fs.Create("VFIDO0.TOS", "");
  const TossTally tally = TallyOk();
  // The empty node is recorded with a blank network, although network 1 names FIDONEWS.
  const std::string none = "  ";
  // A node record is the day, the count with its low byte first, 20 characters of node and 2 of
  // network. The length given to std::string keeps the zero byte, at which a plain literal would
  // end. The day reads the same way: 0x13BF is 5055.
  EXPECT_EQ(Bytes(tally.source_nodes),
            std::string(kDay) + std::string("\x01\x00", 2) +
                std::string(20, ' ') + none + kDay +
                std::string("\x03\x00", 2) + "1:234/567           1 " + kDay +
                std::string("\x01\x00", 2) + "2:292/854.1         2 ");
  // " FIDONEWS" counts for the area FIDONEWS of network 1, but its node
  // takes network 2, whose record holds the name with the space before it.
  EXPECT_EQ(Bytes(tally.echoes),
            std::string(kDay) + "FIDONEWS" + std::string(32, ' ') +
                std::string("\x03\x00", 2) + "1 " + kDay + "FSX_GEN" +
                std::string(33, ' ') + std::string("\x01\x00", 2) + "2 ");
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 24u);
  EXPECT_EQ(
      lines[9],
      "\xB3                    \xB3         1   \xB3     20.0 %       \xB3");
  EXPECT_EQ(
      lines[10],
      "\xB3    1:234/567       \xB3         3   \xB3     60.0 %       \xB3");
  EXPECT_EQ(
      lines[11],
      "\xB3    2:292/854.1     \xB3         1   \xB3     20.0 %       \xB3");
  EXPECT_EQ(lines[13], "               Total \xB3         5   \xB3");
  EXPECT_EQ(
      lines[19],
      "\xB3 FIDONEWS                 \xB3       3    \xB3     75.0 %  \xB3");
  EXPECT_EQ(
      lines[20],
      "\xB3 FSX_GEN                  \xB3       1    \xB3     25.0 %  \xB3");
  EXPECT_EQ(lines[22], "                    Total  \xB3       4    \xB3");
}

// The record's 20 characters hold the first node with 3 spaces and cut the second, which has 22,
// while the report prints both in full. The area of 48 characters keeps 40 in the record and 25 in
// the report.
TEST_F(TossTallyTest, CutsLongNamesInTheReportAndInTheRecords) {
  const std::string area = "BBSDOOR_DISCUSSION_AND_MORE_TALK_ABOUT_DOORS_TOO";
  const std::string node = "21:4/100.12345678";  // 17 characters
  const std::string long_node = "21:4/100.1234567890123";
  board_->fs.Create("DATA\\dbnetcfg.1", NetConfigRecord(area));
  board_->fs.Create("VFIDO1.TOS",
                    Lines({TossLine(area, node), TossLine(area, long_node)}));
  board_->fs.Create("VFIDO0.TOS", "");
  const TossTally tally = TallyOk();
  ASSERT_EQ(tally.source_nodes.size(), 2u);
  EXPECT_EQ(store::FieldText(tally.source_nodes[0].Node), node + "   ");
  EXPECT_EQ(store::FieldText(tally.source_nodes[1].Node),
            long_node.substr(0, 20));
  ASSERT_EQ(tally.echoes.size(), 1u);
  EXPECT_EQ(store::FieldText(tally.echoes[0].Area), area.substr(0, 40));
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 21u);
  // The bar after the node belongs in column 22. The first bar, 4 spaces and 17 characters already
  // fill 22 columns, so the rest of the row moves to the next line behind 21 spaces. Two such
  // nodes take four lines, which puts the first echo row at 16 + 4 = 20.
  EXPECT_EQ(lines[9], "\xB3    " + node);
  EXPECT_EQ(lines[10], std::string(21, ' ') +
                           "\xB3         1   \xB3     50.0 %       \xB3");
  EXPECT_EQ(lines[11], "\xB3    " + long_node);
  EXPECT_EQ(
      lines[20],
      "\xB3 BBSDOOR_DISCUSSION_AND_MO\xB3       2    \xB3    100.0 %  \xB3");
}

// No configuration names LOCAL, and ARCMAIL is not counted, so neither table has a row: the bottom
// rule follows the heading at once, the totals are 0 and no percentage is printed.
TEST_F(TossTallyTest, WithoutCountedLinesPrintsTheTablesEmpty) {
  board_->fs.Create("VFIDO1.TOS", Lines({TossLine("LOCAL", "1:234/567"),
                                         TossLine("ARCMAIL", "1:234/567")}));
  board_->fs.Create("VFIDO0.TOS", "");
  const TossTally tally = TallyOk();
  EXPECT_TRUE(tally.source_nodes.empty());
  EXPECT_TRUE(tally.echoes.empty());
  const std::string h = "\xC4";
  // The widths have to add up to the banner's 53: 20 + 13 + 18 and two joints in the node table,
  // 26 + 12 + 13 and two joints in the echo table.
  auto rule = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += h;
    return s;
  };
  EXPECT_EQ(
      board_->fs.Read(test_board::kReport),
      "\xDA" + rule(53) + "\xBF\r\n" +
          "\xB3  ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator \xB3\r\n" +
          "\xC0" + rule(53) + "\xD9\r\n" +
          "\r\n"
          "    Report generated at 08:15:30 on 12-22-1995.\r\n"
          "\r\n" +
          "\xDA" + rule(20) + "\xC2" + rule(13) + "\xC2" + rule(18) +
          "\xBF\r\n" +
          "\xB3  From Node Number  \xB3  # Tossed   \xB3  % of Total      "
          "\xB3\r\n" +
          "\xC3" + rule(20) + "\xC5" + rule(13) + "\xC5" + rule(18) +
          "\xB4\r\n" + "\xC0" + rule(20) + "\xC5" + rule(13) + "\xC5" +
          rule(18) + "\xD9\r\n" +
          "               Total \xB3         0   \xB3\r\n" +
          "                     \xC0" + rule(13) + "\xD9\r\n" + "\r\n" +
          "\xDA" + rule(26) + "\xC2" + rule(12) + "\xC2" + rule(13) +
          "\xBF\r\n" +
          "\xB3     Echo Name            \xB3 # Processed\xB3  % of Total "
          "\xB3\r\n" +
          "\xC3" + rule(26) + "\xC5" + rule(12) + "\xC5" + rule(13) +
          "\xB4\r\n" + "\xC0" + rule(26) + "\xC5" + rule(12) + "\xC5" +
          rule(13) + "\xD9\r\n" +
          "                    Total  \xB3       0    \xB3\r\n" +
          "                           \xC0" + rule(12) + "\xD9\r\n");
  // LOCAL counts as a line though no configuration names it.
  EXPECT_EQ(board_->window.Text(ui::Control::Text3), " 1");
}

// A record's count stops at 32767, so 40000 lines become 32767 and 7233 in two records with the
// same day, node and network. The report and the window still show 40000 as one figure.
TEST_F(TossTallyTest, ACountAboveWhatOneRecordHoldsTakesSeveralRecords) {
  std::string log;
  const std::string line = TossLine("FIDONEWS", "1:234/567") + "\r\n";
  for (int i = 0; i < 40000; ++i) log += line;
  board_->fs.Create("VFIDO1.TOS", log);
  board_->fs.Create("VFIDO0.TOS", "");
  const TossTally tally = TallyOk();
  ASSERT_EQ(tally.source_nodes.size(), 2u);
  EXPECT_EQ(tally.source_nodes[0].Count, 32767);
  EXPECT_EQ(tally.source_nodes[1].Count, 7233);
  EXPECT_EQ(store::FieldText(tally.source_nodes[1].Node),
            store::FieldText(tally.source_nodes[0].Node));
  EXPECT_EQ(tally.source_nodes[1].NetworkId, tally.source_nodes[0].NetworkId);
  EXPECT_EQ(tally.source_nodes[1].Day, tally.source_nodes[0].Day);
  ASSERT_EQ(tally.echoes.size(), 2u);
  EXPECT_EQ(tally.echoes[0].Count + tally.echoes[1].Count, 40000);
  const std::vector<std::string> lines = ReportLines();
  EXPECT_EQ(
      lines[9],
      "\xB3    1:234/567       \xB3     40000   \xB3    100.0 %       \xB3");
  EXPECT_EQ(board_->window.Text(ui::Control::Text3), " 40000");
}

}  // namespace
}  // namespace zorvikan::gather
