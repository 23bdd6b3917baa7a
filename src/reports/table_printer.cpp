// Printing a boxed tally table.
#include "reports/table_printer.hpp"

namespace zorvikan::reports {

void PrintTallyTable(const TallyTable& table, const store::BoxedTable& layout,
                     store::ColumnText& out) {
  for (const TallyEntry& entry : table.entries()) {
    if (entry.count == 0) continue;
    // The stored field is whole, so the name always fills its width.
    store::WriteTableRow(out, layout, entry.name, entry.count, table.total());
  }
  store::WriteTableEnd(out, layout, table.total());
}

}  // namespace zorvikan::reports
