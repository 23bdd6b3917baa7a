// Counting the packet logs and writing the second part of the run report.
#include "gather/packet_tally.hpp"

#include "gather/name_table.hpp"
#include "gather/packet_log.hpp"
#include "gather/report_writer.hpp"
#include "gather/tally_support.hpp"
#include "store/day_number.hpp"

namespace zorvikan::gather {
namespace {

// The second log is spelled "vfido1.pac" when the first was counted before;
// names match without regard to case, so it is the same file.
constexpr LogPair kPacketLogs{"temp.dat",   "VFIDO0.pac", "VFIDO0",
                              "VFIDO1.pac", "vfido1.pac", "VFIDO1"};

// The destinations and the running message count of one call, over both logs.
class PacketCounter {
 public:
  PacketCounter(ui::StatusWindow& window, NetworkLookup& networks)
      : window_(window), networks_(networks) {}

  [[nodiscard]] platform::Status Count(platform::InputFile& log) {
    return CountLines(
        log, [this](std::string_view line) { return CountLine(line); });
  }

  const NameTable& destinations() const { return destinations_; }

 private:
  [[nodiscard]] platform::Status CountLine(std::string_view line) {
    if (const std::optional<PacketMessage> message = ParsePacketLine(line)) {
      window_.SetText(ui::Control::Text4, window_name_(message->area));
      window_.SetText(ui::Control::Text5, window_name_(message->destination));
      ++messages_;
      if (platform::Status s = Update(*message); !s) return s;
    }
    window_.SetNumber(ui::Control::Text6, static_cast<int64_t>(messages_));
    return platform::Status::Ok();
  }

  // A destination met before counts once more; a new one enters the table
  // only when its area's network is confirmed, and is looked up again at its
  // next message when not.
  [[nodiscard]] platform::Status Update(const PacketMessage& message) {
    const std::string_view key = store::TrimSpaces(message.destination);
    if (NameTable::Entry* entry = destinations_.Find(key)) {
      ++entry->count;
      return platform::Status::Ok();
    }
    auto network = networks_.ConfirmedNetwork(message.area);
    if (!network) return network.error();
    if (*network) destinations_.Add(key, **network, 1);
    return platform::Status::Ok();
  }

  ui::StatusWindow& window_;
  NetworkLookup& networks_;
  NameTable destinations_;
  uint64_t messages_ = 0;
  WindowName window_name_;
};

std::string_view TrimLeadingSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view()
                                         : text.substr(first);
}

// Report part 2; the records of its rows go to `records`.
std::string ReportPart2(const NameTable& destinations,
                        const platform::Clock& clock,
                        std::vector<store::DestNodeTally>& records) {
  ReportText out;
  out.EndLine();
  WriteNodeTableHead(out, "   To Node Number   ");
  const uint64_t total = destinations.Total();
  for (const NameTable::Entry& entry : destinations.entries()) {
    // An empty destination counts in the total but gets no row.
    if (entry.count == 0 || entry.name.empty()) continue;
    WriteTallyRow(out, kNodeColumns, entry.name, entry.count, total);
    AddRowRecords(records, entry, TrimLeadingSpaces(entry.network),
                  store::DayNumber(clock));
  }
  WriteNodeTableEnd(out, total);
  return out.text();
}

}  // namespace

platform::Result<PacketTally> TallyPacketLogs(GatherContext& context,
                                              Ledger& ledger,
                                              NetworkLookup& networks,
                                              platform::OutputFile& report) {
  PacketTally tally;
  PacketCounter counter(context.window, networks);
  auto counted = CountNewLogs(
      context.fs, ledger, kPacketLogs,
      [&counter](platform::InputFile& log) { return counter.Count(log); });
  if (!counted) return counted.error();
  if (!*counted) {
    context.window.SetText(ui::Control::Text10, "VFIDO0 previously processed.");
    tally.both_counted_before = true;
    return tally;
  }
  tally.counted_logs = std::move(**counted);

  context.window.SetText(ui::Control::Text10, "Generating Report ... Part 2.");
  const std::string text =
      ReportPart2(counter.destinations(), context.clock, tally.dest_nodes);
  if (platform::Status written = report.Write(text); !written) {
    return written.error();
  }
  context.window.Hide();
  if (platform::Status closed = report.Close(); !closed) return closed.error();
  return tally;
}

}  // namespace zorvikan::gather
