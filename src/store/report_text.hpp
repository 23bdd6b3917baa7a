// The text rules that the run report and the period reports share: padding to
// a column, the number form of a count, the percentage text of a share, and
// the boxed tables and title boxes drawn with code page 437 box characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace zorvikan::store {

// Code page 437 box-drawing characters, written as these bytes everywhere.
inline constexpr char kBoxHorizontal = '\xC4';
inline constexpr char kBoxVertical = '\xB3';
inline constexpr char kBoxTopLeft = '\xDA';
inline constexpr char kBoxTopRight = '\xBF';
inline constexpr char kBoxBottomLeft = '\xC0';
inline constexpr char kBoxBottomRight = '\xD9';
inline constexpr char kBoxTeeDown = '\xC2';
inline constexpr char kBoxTeeUp = '\xC1';
inline constexpr char kBoxTeeRight = '\xC3';
inline constexpr char kBoxTeeLeft = '\xB4';
inline constexpr char kBoxCross = '\xC5';

// `left`, then for each width that many horizontal lines, `joint` between
// them, and `right` at the end: BoxRule(kBoxBottomLeft, {3, 2}, kBoxCross,
// kBoxBottomRight) is "└───┼──┘".
std::string BoxRule(char left, std::initializer_list<int> widths, char joint,
                    char right);

// A count as reports print it: a space (or "-" for a negative count), the
// decimal digits and one trailing space. Every digit is printed, whatever the
// size.
std::string NumberForm(int64_t value);

// `count` / `total` as a percentage with one decimal, rounded half away from
// zero, then " %": 1 of 16 is "6.3 %", the whole "100.0 %". The share is
// computed exactly in integers. A total of 0 gives "0.0 %" (the table holds
// damaged negative counts that cancel out).
std::string PercentageText(int64_t count, int64_t total);

// Report text built line by line. Columns count from 1 and are counted in
// bytes, which is right for the single-byte code page the reports are in.
class ColumnText {
 public:
  // Takes the text of the lines ended so far.
  using Sink = std::function<void(std::string_view text)>;
  // Text piling up beyond this goes to the sink at the next line end.
  static constexpr size_t kSpillBytes = size_t{64} << 10;

  // `line_end` ends every line: "\n" on the screen, "\r\n" in a report file.
  // With a `sink`, the text goes to it in pieces as lines end and the rest at
  // Flush, so that a table of millions of rows is never held whole; the sink
  // gets the same bytes as from one piece at the end.
  explicit ColumnText(std::string line_end = "\n", Sink sink = {})
      : line_end_(std::move(line_end)), sink_(std::move(sink)) {}

  // `text` holds no line end.
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void EndLine();

  // Spaces until the next character goes into `column`. When the output is
  // already past that column the line is ended first and the spaces start
  // from column 1 of the next line.
  void PadTo(int column);

  // Places `text` so that its last character stands in column `last`.
  void WriteEndingAt(int last, std::string_view text);

  // Places the number form of `value` so that its last digit stands in
  // column `last`; the trailing space goes into the column after it.
  void WriteNumberEndingAt(int last, int64_t value);

  // Text written apart, with the line ends of this text, that leaves the
  // next character in `column`.
  void Append(std::string_view text, int column);

  // The column the next character goes into.
  int column() const { return column_; }
  const std::string& line_end() const { return line_end_; }
  const std::string& text() const { return text_; }
  // Hands the text over and starts again at column 1.
  std::string Take();
  // Hands the text written so far to the sink.
  void Flush();

 private:
  std::string line_end_;
  Sink sink_;
  std::string text_;
  int column_ = 1;
};

// A boxed table of names, each with a count and its share of the total: the
// headings between two rules, a row per name, a closing rule, and the total
// under the count column with a box's bottom below it. Columns count from 1.
struct BoxedTable {
  // The headings of the name, count and share columns, each as wide as its
  // column: the vertical rules stand around them.
  std::array<std::string_view, 3> headings;
  int name_at;        // the column a name starts in
  size_t name_width;  // the most characters of a name shown
  int count_last;     // the column of a count's last digit
  int share_last;     // the column of a share's percent sign
  int total_at;       // the column "Total" starts in

  // The column of vertical rule `rule`: 0 on the left to 3 on the right.
  constexpr int RuleAt(size_t rule) const {
    int column = 1;
    for (size_t i = 0; i < rule; ++i)
      column += static_cast<int>(headings[i].size()) + 1;
    return column;
  }
};

// The top rule, the headings and the rule under them.
void WriteTableHead(ColumnText& out, const BoxedTable& table);
// One row: the name, the count and its share of `total`. A name or count
// that runs past its column ends the line and the row goes on on the next.
void WriteTableRow(ColumnText& out, const BoxedTable& table,
                   std::string_view name, int64_t count, int64_t total);
// The closing rule, the total line and the bottom of its box.
void WriteTableEnd(ColumnText& out, const BoxedTable& table, int64_t total);

// `title` in a box of its own width: three lines.
void WriteTitleBox(ColumnText& out, std::string_view title);

}  // namespace zorvikan::store
