// The boxed tally table that both period reports print.
#pragma once

#include "reports/tally_table.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {

// One row per entry whose count is not zero, in table order, then the end of
// the table with the total.
void PrintTallyTable(const TallyTable& table, const store::BoxedTable& layout,
                     store::ColumnText& out);

}  // namespace zorvikan::reports
