// Column rules and node tables of the run report.
#include "gather/report_writer.hpp"

namespace zorvikan::gather {
namespace {

// The CP437 vertical line, a single byte, so it fills exactly one column of the report.
constexpr std::string_view kBar = "\xB3";

}  // namespace

void WriteTallyRow(ReportText& out, const TableColumns& columns,
                   std::string_view name, uint64_t count, uint64_t total) {
  out.Write(kBar);
  out.PadTo(columns.name);
  // A longer name is cut so it cannot run over the count rule; CP437 has one byte per character,
  // so no character is split.
  out.Write(name.substr(0, columns.name_width));
  out.PadTo(columns.count_rule);
  out.Write(kBar);
  // A run's counts stay far below 2^63: the shared rules take signed counts.
  const auto signed_count = static_cast<int64_t>(count);
  const auto signed_total = static_cast<int64_t>(total);
  out.WriteNumberEndingAt(columns.count_last, signed_count);
  out.PadTo(columns.percent_rule);
  out.Write(kBar);
  out.WriteEndingAt(columns.percent_last,
                    store::PercentageText(signed_count, signed_total));
  out.PadTo(columns.right_rule);
  out.WriteLine(kBar);
}

// Writes no rule between label and count, so the label must bring its own; the row closes at the
// percent rule, having no percentage.
void WriteTotalRow(ReportText& out, const TableColumns& columns,
                   std::string_view label, uint64_t total) {
  out.Write(label);
  out.WriteNumberEndingAt(columns.count_last, static_cast<int64_t>(total));
  out.PadTo(columns.percent_rule);
  out.WriteLine(kBar);
}

void WriteNodeTableHead(ReportText& out, std::string_view title) {
  out.WriteLine(store::BoxRule(store::kBoxTopLeft, {20, 13, 18},
                               store::kBoxTeeDown, store::kBoxTopRight));
  // The title must be 20 characters wide, like the first box column, to put the next rule in
  // column 22 (1 + 20 + 1).
  std::string heading(1, store::kBoxVertical);
  heading += title;
  heading += "\xB3  # Tossed   \xB3  % of Total      \xB3";
  out.WriteLine(heading);
  out.WriteLine(store::BoxRule(store::kBoxTeeRight, {20, 13, 18},
                               store::kBoxCross, store::kBoxTeeLeft));
}

void WriteNodeTableEnd(ReportText& out, uint64_t total) {
  // Crosses at columns 22 and 36 carry the count column's sides down into the total's box.
  out.WriteLine(store::BoxRule(store::kBoxBottomLeft, {20, 13, 18},
                               store::kBoxCross, store::kBoxBottomRight));
  WriteTotalRow(out, kNodeColumns, "               Total \xB3", total);
  // 21 spaces put the corner in column 22, under the label's bar.
  out.WriteLine(
      "                     " +
      store::BoxRule(store::kBoxBottomLeft, {13}, ' ', store::kBoxBottomRight));
}

}  // namespace zorvikan::gather
