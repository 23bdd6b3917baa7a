// The boxed tally table that both period reports print, with the code page 437
// box-drawing bytes they are drawn with.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "reports/report_columns.hpp"
#include "reports/tally_table.hpp"

namespace zorvikan::reports {

// Single-line box-drawing characters of code page 437.
namespace box {
inline constexpr char kDownRight = '\xDA';  // top left corner
inline constexpr char kHorizontal = '\xC4';
inline constexpr char kDownLeft = '\xBF';  // top right corner
inline constexpr char kVertical = '\xB3';
inline constexpr char kUpRight = '\xC0';  // bottom left corner
inline constexpr char kUpLeft = '\xD9';   // bottom right corner
inline constexpr char kDownHorizontal = '\xC2';
inline constexpr char kCross = '\xC5';
inline constexpr char kVerticalRight = '\xC3';  // left tee
inline constexpr char kVerticalLeft = '\xB4';   // right tee
}  // namespace box

// A rule: `left`, then each span of horizontal lines with `join` between
// spans, then `right`. Rule(kUpRight, {3, 2}, kCross, kUpLeft) is "└───┼──┘".
std::string Rule(char left, std::initializer_list<int> spans, char join,
                 char right);

// Where the columns of a table stand (1-based) and the literals under its rows.
struct TableLayout {
  int name_width;   // characters of the stored name shown, from column 3
  int first_rule;   // column of the rule after the name
  int count_end;    // column of the count's last digit
  int second_rule;  // column of the rule after the count
  int percent_end;  // column of the percent sign
  int last_rule;    // column of the closing rule
  std::string closing_rule;
  std::string total_caption;  // ends with the rule in column first_rule
  std::string under_total;
};

// One row per entry whose count is not zero, in table order, then the
// closing rule, the total line and the line under the total.
void PrintTallyTable(const TallyTable& table, const TableLayout& layout,
                     ColumnText& out);

}  // namespace zorvikan::reports
