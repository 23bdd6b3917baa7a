// Counting the toss logs and writing the first part of the run report.
#include "gather/toss_tally.hpp"

#include <charconv>
#include <memory>

#include "gather/name_table.hpp"
#include "gather/report_writer.hpp"
#include "gather/tally_support.hpp"
#include "gather/toss_log.hpp"
#include "platform/line_reader.hpp"
#include "store/day_number.hpp"

namespace zorvikan::gather {
namespace {

constexpr char kListing[] = "temp2.dat";
constexpr char kFirstLog[] = "VFIDO1.TOS";
constexpr char kSecondLog[] = "VFIDO0.TOS";
// The spelling the second log is opened by when the first was counted
// before; names match without regard to case, so it is the same file.
constexpr char kSecondLogAlone[] = "vfido0.TOS";
constexpr char kFirstLogName[] = "VFIDO1";
constexpr char kSecondLogName[] = "VFIDO0";

// The columns of an echo-area row.
constexpr int kAreaNameColumn = 3;
constexpr size_t kAreaNameWidth = 25;
constexpr int kAreaCountRule = 28;
constexpr int kAreaCountLast = 36;
constexpr int kAreaPercentRule = 41;
constexpr int kAreaPercentLast = 52;
constexpr int kAreaRightRule = 55;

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
    platform::LineReader reader(log);
    for (;;) {
      auto line = reader.Next();
      if (!line) return line.error();
      if (!*line) return platform::Status::Ok();
      if (platform::Status counted = CountLine(**line); !counted) {
        return counted;
      }
    }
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
  out.WriteLine(BoxRule(kBoxTopLeft, {53}, ' ', kBoxTopRight));
  out.WriteLine(
      "\xB3  ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator \xB3");
  out.WriteLine(BoxRule(kBoxBottomLeft, {53}, ' ', kBoxBottomRight));
  out.EndLine();
  out.WriteLine("    Report generated at " + platform::FormatTime(now) +
                " on " + platform::FormatDate(now) + ".");
  out.EndLine();
}

void WriteNodeTable(ReportText& out, const NameTable& nodes,
                    const platform::Clock& clock,
                    std::vector<store::SourceNodeTally>& records) {
  WriteNodeTableHead(out, "  From Node Number  ");
  const uint64_t total = nodes.Total();
  for (const NameTable::Entry& entry : nodes.entries()) {
    if (entry.count == 0) continue;
    WriteNodeRow(out, entry.name, entry.count, total);
    const auto day = static_cast<int16_t>(store::DayNumber(clock));
    ForEachRecordCount(entry.count, [&](int16_t count) {
      store::SourceNodeTally record;
      record.Day = day;
      record.Count = count;
      store::SetField(record.Node, entry.name);
      store::SetField(record.NetworkId, entry.network);
      records.push_back(record);
    });
  }
  WriteNodeTableEnd(out, total);
}

void WriteAreaRow(ReportText& out, std::string_view area, uint64_t count,
                  uint64_t total) {
  const std::string_view bar = "\xB3";
  out.Write(bar);
  out.PadTo(kAreaNameColumn);
  out.Write(area.substr(0, kAreaNameWidth));
  out.PadTo(kAreaCountRule);
  out.Write(bar);
  out.WriteNumberEndingAt(kAreaCountLast, count);
  out.PadTo(kAreaPercentRule);
  out.Write(bar);
  out.WriteEndingAt(kAreaPercentLast, PercentageText(count, total));
  out.PadTo(kAreaRightRule);
  out.WriteLine(bar);
}

void WriteAreaTable(ReportText& out, const NameTable& areas,
                    const platform::Clock& clock,
                    std::vector<store::EchoTally>& records) {
  out.WriteLine(BoxRule(kBoxTopLeft, {26, 12, 13}, kBoxTeeDown, kBoxTopRight));
  out.WriteLine(
      "\xB3     Echo Name            \xB3 # Processed\xB3  % of Total \xB3");
  out.WriteLine(BoxRule(kBoxTeeRight, {26, 12, 13}, kBoxCross, kBoxTeeLeft));
  const uint64_t total = areas.Total();
  for (const NameTable::Entry& entry : areas.entries()) {
    if (entry.count == 0) continue;
    WriteAreaRow(out, entry.name, entry.count, total);
    const auto day = static_cast<int16_t>(store::DayNumber(clock));
    ForEachRecordCount(entry.count, [&](int16_t count) {
      store::EchoTally record;
      record.Day = day;
      record.Count = count;
      store::SetField(record.Area, entry.name);
      store::SetField(record.NetworkId, entry.network);
      records.push_back(record);
    });
  }
  out.WriteLine(
      BoxRule(kBoxBottomLeft, {26, 12, 13}, kBoxCross, kBoxBottomRight));
  out.Write("                    Total  \xB3");
  out.WriteNumberEndingAt(kAreaCountLast, total);
  out.PadTo(kAreaPercentRule);
  out.WriteLine("\xB3");
  out.WriteLine("                           " +
                BoxRule(kBoxBottomLeft, {12}, ' ', kBoxBottomRight));
}

[[nodiscard]] platform::Status CountLog(platform::FileSystem& fs,
                                        TossCounter& counter,
                                        const char* path) {
  auto log = fs.OpenInput(path);
  if (!log) return log.error();
  return counter.Count(**log);
}

}  // namespace

platform::Result<TossTally> TallyTossLogs(GatherContext& context,
                                          Ledger& ledger,
                                          NetworkLookup& networks,
                                          platform::OutputFile& report) {
  TossTally tally;
  TossCounter counter(context.window, networks);
  // The first log is opened before anything else, so its absence ends the
  // run whatever the ledger says.
  auto first = context.fs.OpenInput(kFirstLog);
  if (!first) return first.error();
  auto first_seen =
      ListedLogCountedBefore(context.fs, ledger, kListing, kFirstLogName);
  if (!first_seen) return first_seen.error();
  if (!*first_seen) {
    if (platform::Status counted = counter.Count(**first); !counted) {
      return counted.error();
    }
    first->reset();
    tally.counted_logs.emplace_back(kFirstLog);
  } else {
    first->reset();
  }
  auto second_seen =
      ListedLogCountedBefore(context.fs, ledger, kListing, kSecondLogName);
  if (!second_seen) return second_seen.error();
  if (*first_seen && *second_seen) {
    context.window.SetText(ui::Control::Text9, "VFIDO1 previously processed.");
    context.window.SetText(ui::Control::Text10, "VFIDO0 previously processed.");
    context.window.Hide();
    tally.both_counted_before = true;
    return tally;
  }
  if (!*second_seen) {
    const char* path = *first_seen ? kSecondLogAlone : kSecondLog;
    if (platform::Status counted = CountLog(context.fs, counter, path);
        !counted) {
      return counted.error();
    }
    tally.counted_logs.emplace_back(kSecondLog);
  }

  context.window.SetText(ui::Control::Text9, "Generating Report ... Part 1.");
  ReportText out;
  WriteBanner(out, context.clock.Now());
  WriteNodeTable(out, counter.nodes(), context.clock, tally.source_nodes);
  out.EndLine();
  WriteAreaTable(out, counter.areas(), context.clock, tally.echoes);
  if (platform::Status written = report.Write(out.text()); !written) {
    return written.error();
  }
  return tally;
}

}  // namespace zorvikan::gather
