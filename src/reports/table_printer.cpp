// Printing a boxed tally table.
#include "reports/table_printer.hpp"

namespace zorvikan::reports {
namespace {

void PrintRow(const TallyEntry& entry, int64_t total, const TableLayout& layout,
              store::ColumnText& out) {
  const std::string_view vertical(&store::kBoxVertical, 1);
  out.Write(vertical);
  out.PadTo(3);
  // The stored field is whole, so the name always fills its width.
  out.Write(entry.name.substr(0, static_cast<size_t>(layout.name_width)));
  out.PadTo(layout.first_rule);
  out.Write(vertical);
  out.WriteNumberEndingAt(layout.count_end, entry.count);
  out.PadTo(layout.second_rule);
  out.Write(vertical);
  out.WriteEndingAt(layout.percent_end,
                    store::PercentageText(entry.count, total));
  out.PadTo(layout.last_rule);
  out.Write(vertical);
  out.EndLine();
}

}  // namespace

void PrintTallyTable(const TallyTable& table, const TableLayout& layout,
                     store::ColumnText& out, const LineEnded& line_ended) {
  for (const TallyEntry& entry : table.entries()) {
    if (entry.count == 0) continue;
    PrintRow(entry, table.total(), layout, out);
    if (line_ended) line_ended(out);
  }
  out.WriteLine(layout.closing_rule);
  out.Write(layout.total_caption);
  out.WriteNumberEndingAt(layout.count_end, table.total());
  out.PadTo(layout.second_rule);
  out.Write(std::string_view(&store::kBoxVertical, 1));
  out.EndLine();
  out.WriteLine(layout.under_total);
}

}  // namespace zorvikan::reports
