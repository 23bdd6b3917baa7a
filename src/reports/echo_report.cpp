// Printing the echo-area report.
#include "reports/echo_report.hpp"

#include <string>

#include "reports/table_printer.hpp"
#include "reports/tally_table.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {
namespace {

constexpr store::BoxedTable EchoTable(Frequency frequency) {
  return store::BoxedTable{
      .headings = {"     Echo Name           ", " # Processed ",
                   "  % of Total "},
      .name_at = 3,
      .name_width = 24,
      .count_last = 38,
      // The monthly report ends its shares two columns further left, inside
      // the same box; intended, it is the layout users know.
      .share_last = frequency == Frequency::Monthly ? 50 : 52,
      .total_at = 21,
  };
}

}  // namespace

platform::Status RunEchoReport(std::string_view command_tail,
                               Frequency frequency,
                               store::StatisticsFiles& files,
                               const platform::Clock& clock,
                               platform::Screen& screen) {
  const ReportPeriod period =
      ComputeReportPeriod(command_tail, frequency, clock.Now());
  platform::Result<TallyTable> table =
      BuildTallyTable(files.Echoes(), period.FirstDay, period.NetworkId);
  if (!table) return table.error();

  store::ColumnText out(
      "\n", [&screen](std::string_view text) { screen.Write(text); });
  out.EndLine();
  store::WriteTitleBox(out,
                       "  ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator ");
  out.EndLine();
  const store::BoxedTable layout = EchoTable(frequency);
  store::WriteTableHead(out, layout);
  PrintTallyTable(*table, layout, out);
  out.EndLine();
  // Today is read again: a report started just before midnight ends on the new
  // day.
  out.WriteLine("This is a summary of echo traffic between " +
                period.StartDate + " and " + platform::FormatDate(clock.Now()) +
                ".");
  out.Flush();
  return platform::Status::Ok();
}

}  // namespace zorvikan::reports
