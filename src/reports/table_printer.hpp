// The boxed tally table that both period reports print.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "reports/tally_table.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {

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

// Called after each line the printer ends; it may take the text written so
// far (a table of millions of rows is handed on in pieces).
using LineEnded = std::function<void(store::ColumnText& out)>;

// One row per entry whose count is not zero, in table order, then the
// closing rule, the total line and the line under the total.
void PrintTallyTable(const TallyTable& table, const TableLayout& layout,
                     store::ColumnText& out, const LineEnded& line_ended = {});

}  // namespace zorvikan::reports
