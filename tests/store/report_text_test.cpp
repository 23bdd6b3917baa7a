// The number form, the percentage text and the pad-to-column rule.
#include "store/report_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace zorvikan::store {
namespace {

TEST(NumberFormTest, SpaceOrSignThenEveryDigitThenASpace) {
  struct Case {
    int64_t value;
    const char* form;
  };
  const Case cases[] = {
      {0, " 0 "},
      {5, " 5 "},
      {32767, " 32767 "},
      {12345678, " 12345678 "},
      {-5, "-5 "},
      {std::numeric_limits<int64_t>::max(), " 9223372036854775807 "},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(NumberForm(c.value), c.form);
  }
}

TEST(PercentageTextTest, RoundsHalfAwayFromZeroWithOneDecimal) {
  struct Case {
    int64_t count;
    int64_t total;
    const char* text;
  };
  const Case cases[] = {
      {1, 16, "6.3 %"},  // 6.25 exactly: away from zero
      {1, 3, "33.3 %"},
      {2, 3, "66.7 %"},
      {1, 8, "12.5 %"},
      {1, 1, "100.0 %"},
      {1, 20, "5.0 %"},
      {1, 4, "25.0 %"},
      {3, 1000, "0.3 %"},
      {1, 2000, "0.1 %"},  // 0.05 exactly
      {1, 2001, "0.0 %"},
      {0, 7, "0.0 %"},
      {5, 0, "0.0 %"},  // negative counts cancelled the total out
      {-1, 16, "-6.3 %"},
      {3, -1, "-300.0 %"},
      {-1, 2001, "0.0 %"},
      {40, 3, "1333.3 %"},
      // Either side of where 64-bit arithmetic stops being enough.
      {9223372036854775, 3, "307445734561825833.3 %"},
      {9223372036854775, 7, "131762457669353928.6 %"},
      {9223372036854776, 3, "307445734561825866.7 %"},
      {std::numeric_limits<int64_t>::max(), 1, "922337203685477580700.0 %"},
      {std::numeric_limits<int64_t>::max() - 1,
       std::numeric_limits<int64_t>::max(), "100.0 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.total));
    EXPECT_EQ(PercentageText(c.count, c.total), c.text);
  }
}

TEST(ColumnTextTest, PadsToAColumnAndEndsTheLineWhenAlreadyPastIt) {
  ColumnText out;
  out.Write("ab");
  EXPECT_EQ(out.column(), 3);
  out.PadTo(6);
  out.Write("x");
  out.PadTo(7);  // already there: nothing is written
  out.Write("y");
  out.PadTo(3);  // past it: a new line, then spaces from column 1
  out.Write("z");
  out.PadTo(1);
  out.Write("w");
  out.EndLine();
  EXPECT_EQ(out.text(), "ab   xy\n  z\nw\n");
  EXPECT_EQ(out.column(), 1);
}

TEST(ColumnTextTest, PlacesNumbersByTheirLastDigitAndTextByItsLastCharacter) {
  struct Case {
    int64_t value;
    const char* line;
  };
  // A rule in column 1, the count's last digit in column 10.
  const Case cases[] = {
      {5, "|        5 |"},
      {-5, "|       -5 |"},
      {12345678, "| 12345678 |"},
      // Wider than its room: the line ends, the number stands on its own line.
      {123456789, "|\n 123456789 |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ColumnText out;
    out.Write("|");
    out.WriteNumberEndingAt(10, c.value);
    out.PadTo(12);
    out.Write("|");
    EXPECT_EQ(out.text(), c.line);
  }
  ColumnText out;
  out.Write("|");
  out.WriteEndingAt(8, "6.3 %");
  out.WriteEndingAt(10, "%");
  EXPECT_EQ(out.text(), "|  6.3 % %");
}

TEST(ColumnTextTest, EndsLinesWithTheGivenLineEnd) {
  ColumnText out("\r\n");
  out.WriteLine("a");
  out.PadTo(3);
  out.Write("b");
  out.PadTo(2);
  EXPECT_EQ(out.text(), "a\r\n  b\r\n ");
  EXPECT_EQ(out.Take(), "a\r\n  b\r\n ");
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(out.column(), 1);
}

}  // namespace
}  // namespace zorvikan::store
