// The run report's column rules and node tables, byte for byte.
#include "gather/report_writer.hpp"

#include <gtest/gtest.h>

#include "support/fake_file_system.hpp"

namespace zorvikan::gather {
namespace {

// Checks the run report's text: how percentages and numbers are spelled, how columns are counted,
// how a node table looks and how text reaches its file. The padding test reads the held text
// through text(). The table and piecewise tests compare the file instead, so they call Finish
// first, as the last lines may still be held in memory.
TEST(ReportWriterTest, PercentagesHaveOneDecimalRoundedHalfAwayFromZero) {
  // 1 of 2000 is exactly 0.05 and rounds up to 0.1, while 1 of 2001 lies just below and gives 0.0.
  // A total of 0 gives 0.0 instead of a division by zero. In the last case the count times 1000
  // would not fit in int64_t.
  struct Case {
    int64_t count;
    int64_t total;
    const char* text;
  } cases[] = {
      {1, 4, "25.0 %"},
      {1, 1, "100.0 %"},
      {3, 1000, "0.3 %"},
      {1, 3, "33.3 %"},
      {2, 3, "66.7 %"},
      {1, 16, "6.3 %"},
      {1, 2000, "0.1 %"},
      {1, 2001, "0.0 %"},
      {0, 5, "0.0 %"},
      {5, 0, "0.0 %"},
      {999, 1000, "99.9 %"},
      {19999, 20000, "100.0 %"},
      {1LL << 61, 1LL << 62, "50.0 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.total));
    EXPECT_EQ(store::PercentageText(c.count, c.total), c.text);
  }
}

TEST(ReportWriterTest, NumberFormHasASpaceOnEachSide) {
  EXPECT_EQ(store::NumberForm(0), " 0 ");
  EXPECT_EQ(store::NumberForm(40000), " 40000 ");
}

TEST(ReportWriterTest, PaddingPastTheColumnEndsTheLineFirst) {
  testing::FakeFileSystem fs;
  auto report = fs.OpenOutput("ZORVIKAN.tmp");
  ASSERT_TRUE(report.ok());
  ReportText out(**report);
  // Columns count from 1, and column() is where the next character goes: after three characters it
  // is 4, so PadTo(4) adds nothing.
  out.Write("abc");
  out.PadTo(4);  // already there
  out.Write("d");
  out.PadTo(7);
  out.Write("e");
  // The "e" filled column 7, so column 3 is already behind: the line ends and two spaces lead up
  // to column 3.
  out.PadTo(3);
  out.Write("f");
  out.WriteEndingAt(6, "gh");
  // The ending column is that of the last digit, not of the space after it: " 12 " fills columns 7
  // to 10, with the 2 in column 9.
  out.WriteNumberEndingAt(9, 12);
  EXPECT_EQ(out.text(), "abcd  e\r\n  f gh 12 ");
  EXPECT_EQ(out.column(), 11);
}

TEST(ReportWriterTest, NodeRowsLineUpUnderTheHeading) {
  testing::FakeFileSystem fs;
  auto report = fs.OpenOutput("ZORVIKAN.tmp");
  ASSERT_TRUE(report.ok());
  ReportText out(**report);
  const store::BoxedTable layout = NodeTable("  From Node Number  ");
  store::WriteTableHead(out, layout);
  store::WriteTableRow(out, layout, "1:234/567", 1, 3);
  store::WriteTableRow(out, layout, "", 2, 3);
  // 17 characters run past column 21: the row goes on on a new line.
  store::WriteTableRow(out, layout, "2:292/854.1234567", 12345, 12348);
  // The total is the caller's figure, not a sum of the rows, whose counts are 1, 2 and 12345.
  store::WriteTableEnd(out, layout, 3);
  ASSERT_TRUE(out.Finish().ok());
  EXPECT_EQ(
      fs.Read("ZORVIKAN.tmp"),
      "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xBF\r\n"
      "\xB3  From Node Number  \xB3  # Tossed   \xB3  % of Total      \xB3\r\n"
      "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xB4\r\n"
      "\xB3    1:234/567       \xB3         1   \xB3     33.3 %       \xB3\r\n"
      "\xB3                    \xB3         2   \xB3     66.7 %       \xB3\r\n"
      "\xB3    2:292/854.1234567\r\n"
      "                     \xB3     12345   \xB3    100.0 %       \xB3\r\n"
      "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xD9\r\n"
      "               Total \xB3         3   \xB3\r\n"
      "                     \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xD9\r\n");
}

// A report of many rows reaches its file in pieces of whole lines as they
// end, the same bytes as in one piece; the first failed write is the one
// Finish returns, and nothing is written after it.
TEST(ReportWriterTest, TheTextGoesToTheFileInPiecesAsLinesEnd) {
  std::string whole;
  for (int row = 0; row < 5000; ++row)
    whole += "row " + std::to_string(row) + std::string(20, ' ') + "\r\n";
  testing::FakeFileSystem fs;
  auto report = fs.OpenOutput("ZORVIKAN.tmp");
  ASSERT_TRUE(report.ok());
  ReportText out(**report);
  for (int row = 0; row < 5000; ++row) {
    out.Write("row " + std::to_string(row));
    out.PadTo(out.column() + 20);
    out.EndLine();
    EXPECT_LT(out.text().size(), store::ColumnText::kSpillBytes);
  }
  // Read before Finish, so these bytes can only come from pieces written while lines were ending.
  EXPECT_GT(fs.Read("ZORVIKAN.tmp").size(), 0u);
  ASSERT_TRUE(out.Finish().ok());
  EXPECT_EQ(fs.Read("ZORVIKAN.tmp"), whole);

  testing::FakeFileSystem full;
  full.FailOn("Write", "ZORVIKAN.tmp", platform::kDiskFull);
  auto failing = full.OpenOutput("ZORVIKAN.tmp");
  ASSERT_TRUE(failing.ok());
  ReportText failed(**failing);
  // The lines after the failed write are still accepted; the error is held until Finish returns
  // it.
  for (int row = 0; row < 20000; ++row) failed.WriteLine("row");
  failed.WriteLine("last");
  const platform::Status status = failed.Finish();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kDiskFull);
  EXPECT_EQ(full.Read("ZORVIKAN.tmp"), "");
}

}  // namespace
}  // namespace zorvikan::gather
