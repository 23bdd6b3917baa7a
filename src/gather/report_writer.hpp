// The run report's column rules (padding to a column, the number form of a
// count, the percentage text of a share) and the pieces of its node tables,
// which the inbound and the outbound part print alike. Text is CP437 bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zorvikan::gather {

// Code page 437 box-drawing characters.
inline constexpr char kBoxHorizontal = '\xC4';
inline constexpr char kBoxVertical = '\xB3';
inline constexpr char kBoxTopLeft = '\xDA';
inline constexpr char kBoxTopRight = '\xBF';
inline constexpr char kBoxBottomLeft = '\xC0';
inline constexpr char kBoxBottomRight = '\xD9';
inline constexpr char kBoxTeeDown = '\xC2';
inline constexpr char kBoxTeeRight = '\xC3';
inline constexpr char kBoxTeeLeft = '\xB4';
inline constexpr char kBoxCross = '\xC5';

// `left`, then for each width that many horizontal lines, `joint` between
// them, and `right` at the end.
std::string BoxRule(char left, std::initializer_list<int> widths, char joint,
                    char right);

// A count as the report prints it: a space, the decimal digits, a space.
std::string NumberForm(uint64_t count);

// `count` / `total` times 100 with one decimal, rounded half away from zero
// and computed exactly, then " %": 1 of 3 is "33.3 %", 1 of 16 "6.3 %". A
// total of 0 gives "0.0 %".
std::string PercentageText(uint64_t count, uint64_t total);

// Report text built line by line; every line ends with CR LF. Columns count
// from 1, in bytes.
class ReportText {
 public:
  // `text` holds no line end.
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void EndLine();

  // Spaces until the next character goes into `column`; when the output is
  // already past it, the line is ended first.
  void PadTo(int column);

  // Pads so that the last character of `text` stands in column `last`.
  void WriteEndingAt(int last, std::string_view text);

  // Pads so that the last digit of the number form stands in column `last`;
  // its trailing space goes into the column after it.
  void WriteNumberEndingAt(int last, uint64_t count);

  int column() const { return column_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  int column_ = 1;
};

// Where a table's row puts its pieces: the name from `name` (at most
// `name_width` characters of it), the rule before the count, the count's last
// digit, the rule before the percentage, the percentage's last character and
// the closing rule.
struct TableColumns {
  int name;
  size_t name_width;
  int count_rule;
  int count_last;
  int percent_rule;
  int percent_last;
  int right_rule;
};

// The node tables of both report parts, and the echo-area table.
inline constexpr TableColumns kNodeColumns{
    6, std::string_view::npos, 22, 32, 36, 47, 55};
inline constexpr TableColumns kAreaColumns{3, 25, 28, 36, 41, 52, 55};

// One row: the name, the count and its share of `total`.
void WriteTallyRow(ReportText& out, const TableColumns& columns,
                   std::string_view name, uint64_t count, uint64_t total);
// `label` (which ends with the rule before the count), then the total.
void WriteTotalRow(ReportText& out, const TableColumns& columns,
                   std::string_view label, uint64_t total);

// The node table of either report part: its heading of three lines with
// `title` in the first column, and the closing lines with the total.
void WriteNodeTableHead(ReportText& out, std::string_view title);
void WriteNodeTableEnd(ReportText& out, uint64_t total);

}  // namespace zorvikan::gather
