// Printing the echo-area report.
#include "reports/echo_report.hpp"

#include <string>

#include "reports/screen_spill.hpp"
#include "reports/table_printer.hpp"
#include "reports/tally_table.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {
namespace {

constexpr int kTitleWidth = 53;

// A rule across the three columns of the table.
std::string ColumnRule(char left, char join, char right) {
  return store::BoxRule(left, {25, 13, 13}, join, right);
}

TableLayout EchoLayout(Frequency frequency) {
  return TableLayout{
      .name_width = 24,
      .first_rule = 27,
      .count_end = 38,
      .second_rule = 41,
      // The monthly report ends its shares two columns further left, inside
      // the same box; intended, it is the layout users know.
      .percent_end = frequency == Frequency::Monthly ? 50 : 52,
      .last_rule = 55,
      .closing_rule = ColumnRule(store::kBoxBottomLeft, store::kBoxCross,
                                 store::kBoxBottomRight),
      .total_caption = "                    Total \xB3",
      .under_total =
          std::string(26, ' ') + store::BoxRule(store::kBoxBottomLeft, {13},
                                                store::kBoxHorizontal,
                                                store::kBoxBottomRight),
  };
}

void PrintHeader(store::ColumnText& out) {
  out.EndLine();
  out.WriteLine(store::BoxRule(store::kBoxTopLeft, {kTitleWidth},
                               store::kBoxHorizontal, store::kBoxTopRight));
  out.WriteLine(
      "\xB3  ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator \xB3");
  out.WriteLine(store::BoxRule(store::kBoxBottomLeft, {kTitleWidth},
                               store::kBoxHorizontal, store::kBoxBottomRight));
  out.EndLine();
  out.WriteLine(
      ColumnRule(store::kBoxTopLeft, store::kBoxTeeDown, store::kBoxTopRight));
  out.WriteLine(
      "\xB3     Echo Name           \xB3 # Processed \xB3  % of Total \xB3");
  out.WriteLine(
      ColumnRule(store::kBoxTeeRight, store::kBoxCross, store::kBoxTeeLeft));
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

  store::ColumnText out;
  PrintHeader(out);
  PrintTallyTable(*table, EchoLayout(frequency), out, SpillTo(screen));
  out.EndLine();
  // Today is read again: a report started just before midnight ends on the new
  // day.
  out.WriteLine("This is a summary of echo traffic between " +
                period.StartDate + " and " + platform::FormatDate(clock.Now()) +
                ".");
  screen.Write(out.text());
  return platform::Status::Ok();
}

}  // namespace zorvikan::reports
