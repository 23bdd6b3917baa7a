// Printing the node report.
#include "reports/node_report.hpp"

#include <string>

#include "reports/table_printer.hpp"
#include "reports/tally_table.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {
namespace {

// Tallies two statistics files, one after the other, and prints each as a boxed table. One period,
// worked out from the command tail and the clock, gives both tallies their first day and network.
// Both tables share a column layout and one ColumnText that writes to the screen, so the order of
// calls is the order on the page: title box, source nodes, destination nodes, summary line.
constexpr store::BoxedTable NodeTable(std::string_view node_heading,
                                      std::string_view share_heading) {
  // The positions below are fixed, so a reworded heading must keep its width: each node heading
  // passed in is 20 characters, the middle one 13 and each share heading 16.
  return store::BoxedTable{
      .headings = {node_heading, "  # Tossed   ", share_heading},
      .name_at = 3,
      .name_width = 12,
      .count_last = 32,
      .share_last = 47,
      .total_at = 16,
  };
}

void PrintSourceNodes(const TallyTable& table, Frequency frequency,
                      store::ColumnText& out) {
  const bool monthly = frequency == Frequency::Monthly;
  // The monthly report starts on the top line of the title box.
  if (!monthly) out.EndLine();
  store::WriteTitleBox(out,
                       " ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator");
  out.EndLine();
  const store::BoxedTable layout =
      monthly ? NodeTable("    Node Number     ", "  % of Total    ")
              : NodeTable("  From Node Number  ", "   % of Total   ");
  store::WriteTableHead(out, layout);
  PrintTallyTable(table, layout, out);
}

void PrintDestNodes(const TallyTable& table, Frequency frequency,
                    store::ColumnText& out) {
  out.EndLine();
  // The node heading serves both frequencies; only the padding of the share heading differs, with
  // two leading spaces for monthly and three otherwise.
  const store::BoxedTable layout =
      NodeTable("   To Node Number   ", frequency == Frequency::Monthly
                                            ? "  % of Total    "
                                            : "   % of Total   ");
  store::WriteTableHead(out, layout);
  PrintTallyTable(table, layout, out);
}

}  // namespace

platform::Status RunNodeReport(std::string_view command_tail,
                               Frequency frequency,
                               store::StatisticsFiles& files,
                               const platform::Clock& clock,
                               platform::Screen& screen) {
  const ReportPeriod period =
      ComputeReportPeriod(command_tail, frequency, clock.Now());
  store::ColumnText out(
      "\n", [&screen](std::string_view text) { screen.Write(text); });
  {
    // Each table has its own total: the source nodes are done with once
    // printed, and go before the destinations are summed.
    platform::Result<TallyTable> sources =
        BuildTallyTable(files.SourceNodes(), period.FirstDay, period.NetworkId);
    if (!sources) return sources.error();
    PrintSourceNodes(*sources, frequency, out);
  }
  platform::Result<TallyTable> destinations =
      BuildTallyTable(files.DestNodes(), period.FirstDay, period.NetworkId);
  if (!destinations) {
    // The source table has already gone into `out`, so any text still held there must reach the
    // screen before the error returns. The earlier error return comes before anything is written.
    out.Flush();
    return destinations.error();
  }
  PrintDestNodes(*destinations, frequency, out);
  out.EndLine();
  // Today is read again: a report started just before midnight ends on the new
  // day.
  out.WriteLine("This is a summary of node traffic between " +
                period.StartDate + " and " + platform::FormatDate(clock.Now()) +
                ".");
  out.Flush();
  return platform::Status::Ok();
}

}  // namespace zorvikan::reports
