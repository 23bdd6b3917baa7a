// The run report's column rules and node tables, byte for byte.
#include "gather/report_writer.hpp"

#include <gtest/gtest.h>

namespace zorvikan::gather {
namespace {

TEST(ReportWriterTest, PercentagesHaveOneDecimalRoundedHalfAwayFromZero) {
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
  ReportText out;
  out.Write("abc");
  out.PadTo(4);  // already there
  out.Write("d");
  out.PadTo(7);
  out.Write("e");
  out.PadTo(3);
  out.Write("f");
  out.WriteEndingAt(6, "gh");
  out.WriteNumberEndingAt(9, 12);
  EXPECT_EQ(out.text(), "abcd  e\r\n  f gh 12 ");
  EXPECT_EQ(out.column(), 11);
}

TEST(ReportWriterTest, NodeRowsLineUpUnderTheHeading) {
  ReportText out;
  const store::BoxedTable layout = NodeTable("  From Node Number  ");
  store::WriteTableHead(out, layout);
  store::WriteTableRow(out, layout, "1:234/567", 1, 3);
  store::WriteTableRow(out, layout, "", 2, 3);
  // 17 characters run past column 21: the row goes on on a new line.
  store::WriteTableRow(out, layout, "2:292/854.1234567", 12345, 12348);
  store::WriteTableEnd(out, layout, 3);
  EXPECT_EQ(
      out.text(),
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

}  // namespace
}  // namespace zorvikan::gather
