// Printing the node report.
#include "reports/node_report.hpp"

#include <string>

#include "reports/screen_spill.hpp"
#include "reports/table_printer.hpp"
#include "reports/tally_table.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {
namespace {

constexpr int kTitleWidth = 51;

// A rule across the three columns of a table.
std::string ColumnRule(char left, char join, char right) {
  return store::BoxRule(left, {20, 13, 16}, join, right);
}

TableLayout NodeLayout() {
  return TableLayout{
      .name_width = 12,
      .first_rule = 22,
      .count_end = 32,
      .second_rule = 36,
      .percent_end = 47,
      .last_rule = 53,
      .closing_rule = ColumnRule(store::kBoxBottomLeft, store::kBoxCross,
                                 store::kBoxBottomRight),
      .total_caption = "               Total \xB3",
      .under_total =
          std::string(21, ' ') + store::BoxRule(store::kBoxBottomLeft, {13},
                                                store::kBoxHorizontal,
                                                store::kBoxBottomRight),
  };
}

void PrintTableHead(std::string_view caption, store::ColumnText& out) {
  out.WriteLine(
      ColumnRule(store::kBoxTopLeft, store::kBoxTeeDown, store::kBoxTopRight));
  out.WriteLine(caption);
  out.WriteLine(
      ColumnRule(store::kBoxTeeRight, store::kBoxCross, store::kBoxTeeLeft));
}

void PrintSourceNodes(const TallyTable& table, Frequency frequency,
                      store::ColumnText& out, const LineEnded& line_ended) {
  const bool monthly = frequency == Frequency::Monthly;
  // The monthly report starts on the top line of the title box.
  if (!monthly) out.EndLine();
  out.WriteLine(store::BoxRule(store::kBoxTopLeft, {kTitleWidth},
                               store::kBoxHorizontal, store::kBoxTopRight));
  out.WriteLine("\xB3 ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator\xB3");
  out.WriteLine(store::BoxRule(store::kBoxBottomLeft, {kTitleWidth},
                               store::kBoxHorizontal, store::kBoxBottomRight));
  out.EndLine();
  PrintTableHead(
      monthly
          ? "\xB3    Node Number     \xB3  # Tossed   \xB3  % of Total    \xB3"
          : "\xB3  From Node Number  \xB3  # Tossed   \xB3   % of Total   \xB3",
      out);
  PrintTallyTable(table, NodeLayout(), out, line_ended);
}

void PrintDestNodes(const TallyTable& table, Frequency frequency,
                    store::ColumnText& out, const LineEnded& line_ended) {
  out.EndLine();
  PrintTableHead(
      frequency == Frequency::Monthly
          ? "\xB3   To Node Number   \xB3  # Tossed   \xB3  % of Total    \xB3"
          : "\xB3   To Node Number   \xB3  # Tossed   \xB3   % of Total   \xB3",
      out);
  PrintTallyTable(table, NodeLayout(), out, line_ended);
}

}  // namespace

platform::Status RunNodeReport(std::string_view command_tail,
                               Frequency frequency,
                               store::StatisticsFiles& files,
                               const platform::Clock& clock,
                               platform::Screen& screen) {
  const ReportPeriod period =
      ComputeReportPeriod(command_tail, frequency, clock.Now());
  const LineEnded spill = SpillTo(screen);
  store::ColumnText out;
  {
    // Each table has its own total: the source nodes are done with once
    // printed, and go before the destinations are summed.
    platform::Result<TallyTable> sources =
        BuildTallyTable(files.SourceNodes(), period.FirstDay, period.NetworkId);
    if (!sources) return sources.error();
    PrintSourceNodes(*sources, frequency, out, spill);
  }
  platform::Result<TallyTable> destinations =
      BuildTallyTable(files.DestNodes(), period.FirstDay, period.NetworkId);
  if (!destinations) {
    screen.Write(out.text());
    return destinations.error();
  }
  PrintDestNodes(*destinations, frequency, out, spill);
  out.EndLine();
  // Today is read again: a report started just before midnight ends on the new
  // day.
  out.WriteLine("This is a summary of node traffic between " +
                period.StartDate + " and " + platform::FormatDate(clock.Now()) +
                ".");
  screen.Write(out.text());
  return platform::Status::Ok();
}

}  // namespace zorvikan::reports
