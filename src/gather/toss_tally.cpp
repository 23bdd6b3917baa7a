// Counting the toss logs and writing the first part of the run report.
#include "gather/toss_tally.hpp"

#include <charconv>

#include "gather/name_table.hpp"
#include "gather/report_writer.hpp"
#include "gather/tally_support.hpp"
#include "gather/toss_log.hpp"
#include "store/day_number.hpp"

namespace zorvikan::gather {
namespace {

// The second log is spelled "vfido0.TOS" when the first was counted before;
// names match without regard to case, so it is the same file.
constexpr LogPair kTossLogs{"temp2.dat",  "VFIDO1.TOS", "VFIDO1",
                            "VFIDO0.TOS", "vfido0.TOS", "VFIDO0"};

std::string NetworkIdText(int network) {
  char digits[4];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, network);
  return std::string(digits, end);
}

// The two tables and the running values of one call, over both logs.
class TossCounter {
 public:
  TossCounter(ui::StatusWindow& window, NetworkLookup& networks)
      : window_(window), networks_(networks) {
    // Slot 1 holds the empty name: an empty node address is counted there
    // without a network lookup.
    nodes_.Add("", "", 0);
    areas_.Add("", "", 0);
  }

  [[nodiscard]] platform::Status Count(platform::InputFile& log) {
    return CountLines(
        log, [this](std::string_view line) { return CountLine(line); });
  }

  const NameTable& nodes() const { return nodes_; }
  const NameTable& areas() const { return areas_; }

 private:
  [[nodiscard]] platform::Status CountLine(std::string_view line) {
    const TossLine parsed = ParseTossLine(line);
    if (parsed.node) node_.assign(*parsed.node);
    if (IsCountedTossArea(parsed.area)) {
      ++counted_;
      window_.SetText(ui::Control::Text1, window_name_(parsed.area));
      window_.SetText(ui::Control::Text2, window_name_(node_));
      if (platform::Status s = Update(nodes_, node_, parsed.area); !s) return s;
      if (platform::Status s = Update(areas_, parsed.area, parsed.area); !s) {
        return s;
      }
    }
    window_.SetNumber(ui::Control::Text3, static_cast<int64_t>(counted_));
    return platform::Status::Ok();
  }

  // A name met before counts once more; a new one enters the table only when
  // a configuration names the line's area.
  [[nodiscard]] platform::Status Update(NameTable& table, std::string_view name,
                                        std::string_view area) {
    const std::string_view key = store::TrimSpaces(name);
    if (NameTable::Entry* entry = table.Find(key)) {
      ++entry->count;
      return platform::Status::Ok();
    }
    auto network = networks_.NetworkOfArea(area);
    if (!network) return network.error();
    if (*network) table.Add(key, NetworkIdText(**network), 1);
    return platform::Status::Ok();
  }

  ui::StatusWindow& window_;
  NetworkLookup& networks_;
  NameTable nodes_;
  NameTable areas_;
  uint64_t counted_ = 0;
  std::string node_;  // the address of the last line that gave one
  WindowName window_name_;
};

void WriteBanner(ReportText& out, const platform::LocalDateTime& now) {
  out.WriteLine(
      store::BoxRule(store::kBoxTopLeft, {53}, ' ', store::kBoxTopRight));
  out.WriteLine(
      "\xB3  ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator \xB3");
  out.WriteLine(
      store::BoxRule(store::kBoxBottomLeft, {53}, ' ', store::kBoxBottomRight));
  out.EndLine();
  out.WriteLine("    Report generated at " + platform::FormatTime(now) +
                " on " + platform::FormatDate(now) + ".");
  out.EndLine();
}

// The rows of a table and their records, one row per name with a count.
template <typename Record>
void WriteRows(ReportText& out, const TableColumns& columns,
               const NameTable& table, const platform::Clock& clock,
               std::vector<Record>& records) {
  const uint64_t total = table.Total();
  for (const NameTable::Entry& entry : table.entries()) {
    if (entry.count == 0) continue;
    WriteTallyRow(out, columns, entry.name, entry.count, total);
    AddRowRecords(records, entry, entry.network, store::DayNumber(clock));
  }
}

void WriteAreaTable(ReportText& out, const NameTable& areas,
                    const platform::Clock& clock,
                    std::vector<store::EchoTally>& records) {
  out.WriteLine(store::BoxRule(store::kBoxTopLeft, {26, 12, 13},
                               store::kBoxTeeDown, store::kBoxTopRight));
  out.WriteLine(
      "\xB3     Echo Name            \xB3 # Processed\xB3  % of Total \xB3");
  out.WriteLine(store::BoxRule(store::kBoxTeeRight, {26, 12, 13},
                               store::kBoxCross, store::kBoxTeeLeft));
  WriteRows(out, kAreaColumns, areas, clock, records);
  out.WriteLine(store::BoxRule(store::kBoxBottomLeft, {26, 12, 13},
                               store::kBoxCross, store::kBoxBottomRight));
  WriteTotalRow(out, kAreaColumns, "                    Total  \xB3",
                areas.Total());
  out.WriteLine(
      "                           " +
      store::BoxRule(store::kBoxBottomLeft, {12}, ' ', store::kBoxBottomRight));
}

}  // namespace

platform::Result<TossTally> TallyTossLogs(GatherContext& context,
                                          Ledger& ledger,
                                          NetworkLookup& networks,
                                          platform::OutputFile& report) {
  TossTally tally;
  TossCounter counter(context.window, networks);
  auto counted = CountNewLogs(
      context.fs, ledger, kTossLogs,
      [&counter](platform::InputFile& log) { return counter.Count(log); });
  if (!counted) return counted.error();
  if (!*counted) {
    context.window.SetText(ui::Control::Text9, "VFIDO1 previously processed.");
    context.window.SetText(ui::Control::Text10, "VFIDO0 previously processed.");
    context.window.Hide();
    tally.both_counted_before = true;
    return tally;
  }
  tally.counted_logs = std::move(**counted);

  context.window.SetText(ui::Control::Text9, "Generating Report ... Part 1.");
  ReportText out;
  WriteBanner(out, context.clock.Now());
  WriteNodeTableHead(out, "  From Node Number  ");
  WriteRows(out, kNodeColumns, counter.nodes(), context.clock,
            tally.source_nodes);
  WriteNodeTableEnd(out, counter.nodes().Total());
  out.EndLine();
  WriteAreaTable(out, counter.areas(), context.clock, tally.echoes);
  if (platform::Status written = report.Write(out.text()); !written) {
    return written.error();
  }
  return tally;
}

}  // namespace zorvikan::gather
