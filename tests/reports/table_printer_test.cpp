// The boxed table printer: where each part of a row stands, rows left out,
// counts wider than their room.
#include "reports/table_printer.hpp"

#include <gtest/gtest.h>

namespace zorvikan::reports {
namespace {

// The echo-area layout of the daily report.
store::BoxedTable EchoLayout() {
  // The headings are 25, 13 and 13 characters wide, the spans of the rule under the rows. The rows
  // checked below bear out the numbers: names start in column 3 and are cut to 24 characters, a
  // count's last digit stands in column 38, the percent sign in column 52, and the word Total
  // starts in column 21.
  return store::BoxedTable{
      {"     Echo Name           ", " # Processed ", "  % of Total "},
      3,
      24,
      38,
      52,
      21};
}

// Lines of the printed text with "|" for the vertical rule, for reading.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      // Just the vertical rule is replaced. The horizontal line byte 0xC4 stays in the text, and
      // the last test relies on that to recognise rule lines.
      line += c == store::kBoxVertical ? '|' : c;
    }
  }
  // Text that ends in a newline adds no empty last line, so the line counts asserted below are
  // exact.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(RuleTest, JoinsSpansOfHorizontalLines) {
  EXPECT_EQ(store::BoxRule(store::kBoxBottomLeft, {3, 2}, store::kBoxCross,
                           store::kBoxBottomRight),
            "\xC0\xC4\xC4\xC4\xC5\xC4\xC4\xD9");
  // With a single span there is nothing to join, so the tee must not appear between the corners.
  EXPECT_EQ(store::BoxRule(store::kBoxTopLeft, {1}, store::kBoxTeeDown,
                           store::kBoxTopRight),
            "\xDA\xC4\xBF");
}

TEST(TablePrinterTest, PlacesNameCountAndShareInTheirColumns) {
  TallyTable table;
  // Names are padded to 40 characters, as in a record's field. The total is 5 + 35 = 40, which
  // gives 5 / 40 = 12.5 % and 35 / 40 = 87.5 %.
  table.Add("FIDO_SYSOPS" + std::string(29, ' '), 5);
  table.Add("LINUX" + std::string(35, ' '), 35);
  store::ColumnText out;
  PrintTallyTable(table, EchoLayout(), out);
  const std::vector<std::string> lines = Lines(out.text());
  // Two rows, the rule under them, the total line and the rule under the total; no headings are
  // among them.
  ASSERT_EQ(lines.size(), 5u);
  //                       1        10        20        30        40        50
  //                       |        |         |         |         |         |
  EXPECT_EQ(lines[0],
            "| FIDO_SYSOPS             |          5  |     12.5 %  |");
  EXPECT_EQ(lines[1],
            "| LINUX                   |         35  |     87.5 %  |");
  // This compares the raw text, not Lines, from the newline after the last share to the very end,
  // so the exact box bytes and any stray output count too.
  EXPECT_EQ(
      out.text().substr(out.text().find('\n', out.text().find("87.5")) + 1),
      store::BoxRule(store::kBoxBottomLeft, {25, 13, 13}, store::kBoxCross,
                     store::kBoxBottomRight) +
          "\n" + "                    Total \xB3         40  \xB3\n" +
          std::string(26, ' ') + "\xC0" + std::string(13, '\xC4') + "\xD9\n");
  // The digit of 5 in column 38, the percent sign in 52, the rules in 1, 27,
  // 41, 55.
  EXPECT_EQ(lines[0][37], '5');
  EXPECT_EQ(lines[0][51], '%');
  // Indexes count from 0 and columns from 1, so index 26 is column 27.
  for (size_t rule : {0u, 26u, 40u, 54u}) EXPECT_EQ(lines[0][rule], '|');
}

TEST(TablePrinterTest, CutsLongNamesAndLeavesOutZeroCounts) {
  TallyTable table;
  table.Add("A_VERY_LONG_ECHO_AREA_NAME_THAT_FILLS_40", 1);
  // The two counts cancel, so the entry sums to 0 and gets no row. The total is 1 + 0 + 3 = 4,
  // hence 25.0 % and 75.0 %. The blank name has a count and keeps its row.
  table.Add("ZERO_SUM", 3);
  table.Add("ZERO_SUM", -3);
  table.Add("        ", 3);
  store::ColumnText out;
  PrintTallyTable(table, EchoLayout(), out);
  const std::vector<std::string> lines = Lines(out.text());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "| A_VERY_LONG_ECHO_AREA_NA|          1  |     25.0 %  |");
  EXPECT_EQ(lines[1],
            "|                         |          3  |     75.0 %  |");
}

TEST(TablePrinterTest, PrintsDamagedAndHugeCountsInFull) {
  struct Case {
    std::vector<int64_t> counts;
    std::vector<std::string> lines;  // rows and total line
  };
  // A total of 0 gives 0.0 % for each row instead of a division by zero. Twelve digits and their
  // sign place need 13 columns, so to end in column 38 they must start in column 26, but the rule
  // in column 27 is already written; the number therefore moves to a new line, with its digits in
  // columns 27 to 38. The total line breaks in the same way. B with count 0 has no row.
  const Case cases[] = {
      {{-5, 15},
       {"| A                       |         -5  |    -50.0 %  |",
        "| B                       |         15  |    150.0 %  |",
        "                    Total |         10  |"}},
      {{4, -4},
       {"| A                       |          4  |      0.0 %  |",
        "| B                       |         -4  |      0.0 %  |",
        "                    Total |          0  |"}},
      // Ten digits still fit from column 28; twelve end the line first.
      {{1234567890, 1},
       {"| A                       | 1234567890  |    100.0 %  |",
        "| B                       |          1  |      0.0 %  |",
        "                    Total | 1234567891  |"}},
      {{123456789012, 0},
       {"| A                       |",
        std::string(26, ' ') + "123456789012  |    100.0 %  |",
        "                    Total |",
        std::string(26, ' ') + "123456789012  |"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    TallyTable table;
    char name = 'A';
    for (int64_t count : c.counts)
      table.Add(std::string(1, name++) + std::string(39, ' '), count);
    store::ColumnText out;
    PrintTallyTable(table, EchoLayout(), out);
    std::vector<std::string> lines = Lines(out.text());
    // Leave out the closing rule and the line under the total.
    std::erase_if(lines, [](const std::string& l) {
      return l.find('\xC4') != std::string::npos;
    });
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace zorvikan::reports
