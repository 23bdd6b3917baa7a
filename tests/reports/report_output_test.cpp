// Sorting, --top, and the four formats of `zorvikan report`, each read back
// and compared with sums computed from the raw records.
#include "reports/report_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/charset.hpp"
#include "reports/modern_fixture.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::reports {
namespace {

using testing::Day;

// Writes the fixture's area records as vtraf2.dat into a fake file system that lives only for this
// call, opens a board over it and tallies the given days. An empty network list lets every network
// through, and the default grouping makes no periods. The result is returned by value, so each
// caller owns a tally of its own.
RangeTally TallyOf(DayRange range, std::vector<std::string> networks = {},
                   Grouping grouping = Grouping::None) {
  testing::FakeFileSystem fs;
  fs.Create("vtraf2.dat", testing::ModernAreaFile());
  auto board = BoardReader::Open(fs, "");
  EXPECT_TRUE(board);
  auto tally = TallyRange(
      *board,
      TallyRequest{Kind::Areas, range, NetworkFilter(networks), grouping});
  EXPECT_TRUE(tally);
  return *tally;
}

// Both ends belong to a range: 1 to 15 March is titled "15 days" in the table test.
const DayRange kMarch{Day(2024, 3, 1), Day(2024, 3, 15)};
// 2024 is a leap year, so this range has 31 + 29 + 15 = 75 days, the number the JSON test expects.
const DayRange kQuarter{Day(2024, 1, 1), Day(2024, 3, 15)};

// Gives each row as "network/name", in row order and with the name's stored bytes unconverted, so
// one comparison checks both the selection and the order. An "others" row is held apart from the
// rows and never appears here.
std::vector<std::string> Names(const ReportRows& rows) {
  std::vector<std::string> names;
  for (const TallyRow& row : rows.rows)
    names.push_back(row.network + "/" + row.name);
  return names;
}

TEST(ReportOutputTest, SortOrdersAndTheirTies) {
  // The six March rows have the counts 11, 8, 6, 3, 1 and 1, 30 in all; the expected values of the
  // tests on March rest on these.
  const RangeTally march = TallyOf(kMarch);
  // Largest first; the two rows of 1 by name.
  EXPECT_EQ(Names(SelectRows(march, SortOrder::Count, std::nullopt)),
            (std::vector<std::string>{"4/FIDO_SYSOPS", "12/Caf\x82", "4/",
                                      "4/LINUX", "AB/BELL\x07", "4/Sysop"}));
  // Names are compared before networks: the empty name leads, and BELL of network AB stands before
  // Caf of network 12.
  EXPECT_EQ(Names(SelectRows(march, SortOrder::Name, std::nullopt)),
            (std::vector<std::string>{"4/", "AB/BELL\x07", "12/Caf\x82",
                                      "4/FIDO_SYSOPS", "4/LINUX", "4/Sysop"}));
  // First appearance within the range, as the classic reports order rows.
  EXPECT_EQ(
      Names(SelectRows(march, SortOrder::First, std::nullopt)),
      (std::vector<std::string>{"4/Sysop", "4/", "12/Caf\x82", "4/FIDO_SYSOPS",
                                "4/LINUX", "AB/BELL\x07"}));
  // The same name in two networks, and equal counts: by name, then network.
  std::vector<TallyRow> rows = {{"4", "B", 3, 5, {}, 0},
                                {"12", "B", 1, 5, {}, 0},
                                {"4", "A", 2, 5, {}, 0},
                                {"4", "C", 4, 9, {}, 0}};
  // The rows go in out of order, with counts 5, 5, 5 and 9, so each place is decided by a
  // different rule: C by its count, A by its name, and the two B rows by their network. Networks
  // compare as text, which puts "12" before "4".
  SortRows(rows, SortOrder::Count);
  EXPECT_EQ(rows[0].name, "C");
  EXPECT_EQ(rows[1].name, "A");
  EXPECT_EQ(rows[2].network + rows[2].name, "12B");
  EXPECT_EQ(rows[3].network + rows[3].name, "4B");
}

TEST(ReportOutputTest, TopSumsTheRestIntoOneOthersRowAndLeavesTotalsTrue) {
  const RangeTally march = TallyOf(kMarch);
  // The top two hold 11 + 8 = 19 of the 30, so the other four rows must come back as one row of 6
  // + 3 + 1 + 1 = 11.
  const ReportRows top = SelectRows(march, SortOrder::Count, 2);
  EXPECT_EQ(Names(top),
            (std::vector<std::string>{"4/FIDO_SYSOPS", "12/Caf\x82"}));
  ASSERT_TRUE(top.others);
  EXPECT_EQ(top.others->name, "others");
  EXPECT_EQ(top.others->count, 11);
  EXPECT_EQ(top.others_names, 4u);
  // March has exactly six rows, so a limit of 6 cuts nothing and there must be no "others" row,
  // just as with a limit far above the row count.
  EXPECT_FALSE(SelectRows(march, SortOrder::Count, 6).others);
  EXPECT_FALSE(SelectRows(march, SortOrder::Count, 60).others);
  // A row that sums to nothing is not shown.
  std::vector<testing::FixtureTally> zero = {
      {Day(2024, 3, 2), "ZERO", 3, "4"}, {Day(2024, 3, 3), "ZERO", -3, "4"}};
  testing::FakeFileSystem fs;
  // The two records fall on different days of the range and add up to 3 - 3 = 0.
  fs.Create("vtraf2.dat", testing::EncodeTallies<store::EchoTally>(zero));
  auto board = BoardReader::Open(fs, "");
  auto tally = TallyRange(*board, TallyRequest{Kind::Areas, kMarch, {}, {}});
  EXPECT_TRUE(SelectRows(*tally, SortOrder::Count, std::nullopt).rows.empty());
}

// Taking the rows out of a tally selects what copying them does.
TEST(ReportOutputTest, TakenRowsAreTheSelectedRows) {
  const RangeTally quarter = TallyOf(kQuarter);
  for (SortOrder order :
       {SortOrder::Count, SortOrder::Name, SortOrder::First}) {
    // No limit, a limit that cuts and a limit larger than the row count, so the copying and the
    // taking path are compared with and without an "others" row.
    for (std::optional<size_t> top : {std::optional<size_t>{}, {2}, {60}}) {
      const ReportRows copied = SelectRows(quarter, order, top);
      // TakeRows empties the tally it is given, so each round works on a fresh copy and leaves the
      // original for the next one.
      RangeTally taken_from = quarter;
      const ReportRows taken = TakeRows(taken_from, order, top);
      EXPECT_EQ(Names(taken), Names(copied));
      EXPECT_EQ(taken.others.has_value(), copied.others.has_value());
      // The row is read only when there is one; that both sides agree on having it is checked just
      // above.
      if (copied.others) {
        EXPECT_EQ(taken.others->count, copied.others->count);
      }
      EXPECT_EQ(taken.others_names, copied.others_names);
      EXPECT_TRUE(taken_from.rows.empty());
    }
  }
}

// Builds the settings a rendering test needs and leaves the rest, such as the width and the
// terminal flag, at their defaults for a test to change. The networks given here only describe the
// request; the filtering has been done by then in TallyOf, so a test passes the same list to both.
ReportLook Look(ReportFormat format, platform::Charset charset,
                std::vector<std::string> networks = {}) {
  ReportLook look;
  look.format = format;
  look.charset = charset;
  look.networks = std::move(networks);
  // The fixture's list names network 4 FidoNet and 12 LinuxNet. AB has no name in it, which the
  // CSV test expects as an empty field.
  look.network_names = ParseNetworkNames(testing::kModernNetworks);
  return look;
}

TEST(ReportOutputTest, TheTableIsBoxedAndSizedToItsContent) {
  const RangeTally march = TallyOf(kMarch);
  // Three rows are kept, and the other three add up to 3 + 1 + 1 = 5 in "others". Shares are
  // rounded one by one, 11 of 30 giving 36.7 %, so the column adds up to 100.1 while the total
  // line says 100.0 %.
  const ReportRows rows = SelectRows(march, SortOrder::Count, 3);
  EXPECT_EQ(RenderReport(march, rows,
                         Look(ReportFormat::Table, platform::Charset::Ascii)),
            "Echo areas, 2024-03-01 to 2024-03-15 (15 days), every network\n"
            "+-------------+-------------+-------+------------+\n"
            "| Network     | Echo area   | Count | % of total |\n"
            "+-------------+-------------+-------+------------+\n"
            "| 4 FidoNet   | FIDO_SYSOPS |    11 |     36.7 % |\n"
            "| 12 LinuxNet | Caf?        |     8 |     26.7 % |\n"
            "| 4 FidoNet   |             |     6 |     20.0 % |\n"
            "|             | others      |     5 |     16.7 % |\n"
            "+-------------+-------------+-------+------------+\n"
            "|             | Total       |    30 |    100.0 % |\n"
            "+-------------+-------------+-------+------------+\n");

  // One network asked for: no network column. UTF-8 lines and names; the
  // control byte in a name shows as its glyph.
  const RangeTally ab = TallyOf(kMarch, {"AB"});
  // Shares are taken of the filtered tally: the single message of network AB is 100.0 %, although
  // March holds 30 over all networks.
  EXPECT_EQ(
      RenderReport(ab, SelectRows(ab, SortOrder::Count, std::nullopt),
                   Look(ReportFormat::Table, platform::Charset::Utf8, {"AB"})),
      "Echo areas, 2024-03-01 to 2024-03-15 (15 days), network AB\n"
      "┌───────────┬───────┬────────────┐\n"
      "│ Echo area │ Count │ % of total │\n"
      "├───────────┼───────┼────────────┤\n"
      "│ BELL•     │     1 │    100.0 % │\n"
      "├───────────┼───────┼────────────┤\n"
      "│ Total     │     1 │    100.0 % │\n"
      "└───────────┴───────┴────────────┘\n");
  // Code page 437 bytes as they are, but no control byte on a terminal.
  ReportLook raw = Look(ReportFormat::Table, platform::Charset::Cp437, {"AB"});
  // With the terminal flag set, the byte 0x07 at the end of the name must come out as a question
  // mark, since written raw it would act on the terminal instead of showing.
  raw.terminal = true;
  const std::string cp437 =
      RenderReport(ab, SelectRows(ab, SortOrder::Count, std::nullopt), raw);
  // 0xB3 is the vertical line of code page 437. Finding it as a single byte shows that the frame
  // is in that charset too.
  EXPECT_NE(cp437.find("\xB3 BELL? "), std::string::npos) << cp437;
  EXPECT_EQ(cp437.find('\x07'), std::string::npos);
}

TEST(ReportOutputTest, ANarrowTerminalCutsNamesWithATilde) {
  const RangeTally quarter = TallyOf(kQuarter, {"4"});
  ReportLook look = Look(ReportFormat::Table, platform::Charset::Ascii, {"4"});
  // The frame, the count and the share leave 9 characters for the name at this width. FIDO_SYSOPS
  // has 11, so it keeps its first 8 and gets a tilde, and the line is exactly 34 long.
  look.width = 34;
  const std::string text =
      RenderReport(quarter, SelectRows(quarter, SortOrder::Count, 1), look);
  EXPECT_NE(text.find("| FIDO_SYS~ |    18 |     51.4 % |\n"),
            std::string::npos)
      << text;
  // The walk begins after the first line end because the title, with its two dates, is longer than
  // 34 and is not cut.
  for (size_t start = text.find('\n') + 1; start < text.size();) {
    const size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 34u) << text.substr(start, end - start);
    start = end + 1;
  }
}

TEST(ReportOutputTest, TrendTablesShowEveryPeriodAndTheChange) {
  // The range ends on 15 March, so the last month column is a part month. The change column must
  // therefore compare like with like and take only the first 15 days of February.
  const RangeTally months = TallyOf(kQuarter, {"4"}, Grouping::Month);
  const std::string text =
      RenderReport(months, SelectRows(months, SortOrder::Count, std::nullopt),
                   Look(ReportFormat::Table, platform::Charset::Ascii, {"4"}));
  EXPECT_NE(text.find("| Echo area   | 2024-01 | 2024-02 | 2024-03 | Total | "
                      "Change |        % |\n"),
            std::string::npos)
      << text;
  // March so far (11) against 1 to 15 February (3).
  EXPECT_NE(text.find("| FIDO_SYSOPS |       4 |       3 |      11 |    18 | "
                      "    +8 | +266.7 % |\n"),
            std::string::npos)
      << text;
  // Nothing before, something now.
  EXPECT_NE(text.find("|             |       0 |       0 |       6 |     6 | "
                      "    +6 |      new |\n"),
            std::string::npos)
      << text;
  // The change of 0 shows that the 5 of February lie after the 15th, outside the compared days.
  // With 0 on both sides there is no percentage, so that cell stays blank.
  EXPECT_NE(text.find("| SYSOP       |       0 |       5 |       0 |     5 | "
                      "     0 |          |\n"),
            std::string::npos)
      << text;
}

// RFC 4180: fields separated by commas, lines by CR LF, quoted fields with
// doubled quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  // One row is open from the start, so there is always a last row to add fields to.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  // Remembers that the current field has had its quotes. Without it, an empty quoted field would
  // look like one not yet begun, and another quote could open it again.
  bool was_quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote has to be tested before a closing one, as both begin with the same
      // character. Its second half is skipped, so "say ""hi""" reads back as say "hi".
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty() && !was_quoted) {
      quoted = was_quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
      was_quoted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.back().push_back(field);
      field.clear();
      was_quoted = false;
      // Each line end opens the next row. "a,b" with its CR LF thus leaves a full row and an empty
      // one, and the empty one is dropped at the end.
      rows.emplace_back();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && rows.back().empty()) << "no CR LF at the end";
  rows.pop_back();
  return rows;
}

// network/name -> count from the fixture's raw records.
std::map<std::string, int64_t> RawSums(DayRange range,
                                       const std::vector<std::string>& only) {
  // Adds up the raw fixture records without the reader or the tally code, so that a mistake there
  // cannot hide in the expected values too.
  std::map<std::string, int64_t> sums;
  for (const testing::FixtureTally& t : testing::ModernAreaTallies()) {
    const std::string network(store::TrimSpaces(t.network));
    if (!range.Holds(t.day)) continue;
    // An empty list means every network, as it does for TallyOf.
    if (!only.empty() &&
        std::find(only.begin(), only.end(), network) == only.end()) {
      continue;
    }
    // Names are trimmed and turned into UTF-8 because that is how they read back from the CSV and
    // JSON output. Records whose names differ only in the trimmed spaces add into one key.
    sums[network + "/" +
         platform::Cp437NameToUtf8(store::TrimSpaces(t.name))] += t.count;
  }
  return sums;
}

TEST(ReportOutputTest, CsvAndTsvReadBackToTheRawSums) {
  for (const DayRange& range : {kMarch, kQuarter}) {
    const RangeTally tally = TallyOf(range);
    // No limit is set, since an "others" row would have no counterpart in the raw sums.
    const ReportRows rows = SelectRows(tally, SortOrder::Name, std::nullopt);
    const auto csv = ReadCsv(RenderReport(
        tally, rows, Look(ReportFormat::Csv, platform::Charset::Utf8)));
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv[0], (std::vector<std::string>{"network", "network_name",
                                                "name", "count"}));
    std::map<std::string, int64_t> got;
    for (size_t i = 1; i < csv.size(); ++i) {
      // Stops the test on a line of the wrong length before its fields are read by index.
      ASSERT_EQ(csv[i].size(), 4u);
      got[csv[i][0] + "/" + csv[i][2]] += std::stoll(csv[i][3]);
      EXPECT_EQ(csv[i][1], csv[i][0] == "4"    ? "FidoNet"
                           : csv[i][0] == "12" ? "LinuxNet"
                                               : "");
    }
    // Comparing whole maps catches a missing row and an extra one as well as a wrong count.
    EXPECT_EQ(got, RawSums(range, {}));

    const std::string tsv = RenderReport(
        tally, rows, Look(ReportFormat::Tsv, platform::Charset::Utf8));
    EXPECT_EQ(tsv.substr(0, tsv.find('\n')),
              "network\tnetwork_name\tname\tcount");
    // Both outputs have a header and one line per row, so the TSV must have as many line ends as
    // the CSV has rows.
    EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'),
              static_cast<long>(csv.size()));
  }
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField(" lead"), "\" lead\"");
  EXPECT_EQ(CsvField("plain"), "plain");
}

// Each name field of a CSV or TSV line is the name in the charset, quoted
// as CsvField quotes it or cleaned as a TSV field is, whatever its bytes.
TEST(ReportOutputTest, EveryNameFieldIsItsCharsetTextQuotedAsNeeded) {
  // Holds each kind of byte that could upset a field: separators, quotes, line ends, outer spaces,
  // control bytes and a byte above 0x7F, next to plain and empty names.
  const std::string names[] = {"plain",   "",           " lead",     "trail ",
                               "a,b",     "say \"hi\"", "tab\there", "cr\rlf\n",
                               "Caf\x82", "del\x7F",    "bell\x07",  "in side"};
  // The rows are made by hand and the tally stays empty, so the expected text depends on the rows
  // alone and follows their order.
  RangeTally tally;
  ReportRows rows;
  for (const std::string& name : names) {
    TallyRow row;
    row.network = "4";
    row.name = name;
    row.count = 1;
    rows.rows.push_back(row);
  }
  for (platform::Charset charset :
       {platform::Charset::Utf8, platform::Charset::Ascii,
        platform::Charset::Cp437}) {
    for (ReportFormat format : {ReportFormat::Csv, ReportFormat::Tsv}) {
      const bool csv = format == ReportFormat::Csv;
      std::string want = csv ? "network,network_name,name,count\r\n"
                             : "network\tnetwork_name\tname\tcount\n";
      for (const std::string& name : names) {
        // The charset comes first and the quoting or cleaning second, so the field rules are
        // applied to the text that is really written.
        std::string text = platform::NameInCharset(name, charset, false);
        if (csv) {
          want += "4,FidoNet," + CsvField(text) + ",1\r\n";
        } else {
          for (char& c : text) {
            // TSV has no quoting, so a tab or line end left in a name would split the field or the
            // line. Each becomes one question mark.
            if (c == '\t' || c == '\n' || c == '\r') c = '?';
          }
          want += "4\tFidoNet\t" + text + "\t1\n";
        }
      }
      EXPECT_EQ(RenderReport(tally, rows, Look(format, charset)), want)
          << static_cast<int>(charset) << " " << csv;
    }
  }
}

TEST(ReportOutputTest, JsonReadsBackToTheRawSumsAndTheRange) {
  const std::vector<std::string> networks = {"4", "12"};
  // The three largest rows are listed and the rest go into "others", so the document has to be
  // added up from both.
  const RangeTally tally = TallyOf(kQuarter, networks, Grouping::Week);
  const ReportRows rows = SelectRows(tally, SortOrder::Count, 3);
  for (platform::Charset charset :
       {platform::Charset::Utf8, platform::Charset::Ascii}) {
    const std::string text =
        RenderReport(tally, rows, Look(ReportFormat::Json, charset, networks));
    if (charset == platform::Charset::Ascii) {
      EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a byte from 0x80 up is negative and would pass the comparison
        // without this cast.
        return static_cast<unsigned char>(c) < 0x80;
      }));
    }
    const nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["kind"], "areas");
    EXPECT_EQ(doc["range"]["first"], "2024-01-01");
    EXPECT_EQ(doc["range"]["last"], "2024-03-15");
    EXPECT_EQ(doc["range"]["days"], 75);
    EXPECT_EQ(doc["networks"], nlohmann::json(networks));
    EXPECT_EQ(doc["by"], "week");
    EXPECT_EQ(doc["periods"].size(), tally.periods.columns.size());
    // The last week begins on 9 March, so it is the seven days that end with the range's last day.
    EXPECT_EQ(doc["periods"].back()["first"], "2024-03-09");
    std::map<std::string, int64_t> got;
    int64_t sum = 0;
    for (const auto& row : doc["rows"]) {
      got[row["network"].get<std::string>() + "/" +
          row["name"].get<std::string>()] = row["count"];
      int64_t periods = 0;
      for (int64_t n : row["periods"]) periods += n;
      // A row's weeks must add up to its count, so no day is lost or counted twice at a week's
      // border.
      EXPECT_EQ(periods, row["count"]);
      sum += row["count"].get<int64_t>();
    }
    EXPECT_EQ(doc["others"]["names"], 4);
    sum += doc["others"]["count"].get<int64_t>();
    EXPECT_EQ(doc["total"]["count"], 50);
    // The listed rows and "others" together must give the total, 50, which the limit of three does
    // not change.
    EXPECT_EQ(sum, 50);
    const auto raw = RawSums(kQuarter, networks);
    // Only the listed rows are compared, as the limit hides the others. A key that the raw records
    // lack makes at() throw and fails the test.
    for (const auto& [key, count] : got) EXPECT_EQ(raw.at(key), count) << key;
    // Holds for the ASCII output too: the accented letter is escaped there and comes back from the
    // parser as the same UTF-8.
    EXPECT_EQ(got.count("12/Caf\xC3\xA9"), 1u);
  }
}
}  // namespace
}  // namespace zorvikan::reports
