// Counting the packet logs and writing the second part of the run report.
#include "gather/packet_tally.hpp"

#include <memory>

#include "gather/name_table.hpp"
#include "gather/packet_log.hpp"
#include "gather/report_writer.hpp"
#include "gather/tally_support.hpp"
#include "platform/line_reader.hpp"
#include "store/day_number.hpp"

namespace zorvikan::gather {
namespace {

constexpr char kListing[] = "temp.dat";
constexpr char kFirstLog[] = "VFIDO0.pac";
constexpr char kSecondLog[] = "VFIDO1.pac";
// The spelling the second log is opened by when the first was counted
// before; names match without regard to case, so it is the same file.
constexpr char kSecondLogAlone[] = "vfido1.pac";
constexpr char kFirstLogName[] = "VFIDO0";
constexpr char kSecondLogName[] = "VFIDO1";

// The destinations and the running message count of one call, over both logs.
class PacketCounter {
 public:
  PacketCounter(ui::StatusWindow& window, NetworkLookup& networks)
      : window_(window), networks_(networks) {}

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
    WriteNodeRow(out, entry.name, entry.count, total);
    const auto day = static_cast<int16_t>(store::DayNumber(clock));
    const std::string_view network = entry.network;
    const size_t first = network.find_first_not_of(' ');
    ForEachRecordCount(entry.count, [&](int16_t count) {
      store::DestNodeTally record;
      record.Day = day;
      record.Count = count;
      store::SetField(record.Node, entry.name);
      store::SetField(record.NetworkId, first == std::string_view::npos
                                            ? std::string_view()
                                            : network.substr(first));
      records.push_back(record);
    });
  }
  WriteNodeTableEnd(out, total);
  return out.text();
}

[[nodiscard]] platform::Status CountLog(platform::FileSystem& fs,
                                        PacketCounter& counter,
                                        const char* path) {
  auto log = fs.OpenInput(path);
  if (!log) return log.error();
  return counter.Count(**log);
}

}  // namespace

platform::Result<PacketTally> TallyPacketLogs(GatherContext& context,
                                              Ledger& ledger,
                                              NetworkLookup& networks,
                                              platform::OutputFile& report) {
  PacketTally tally;
  PacketCounter counter(context.window, networks);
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
    tally.counted_logs.emplace_back(kFirstLog);
  }
  first->reset();
  auto second_seen =
      ListedLogCountedBefore(context.fs, ledger, kListing, kSecondLogName);
  if (!second_seen) return second_seen.error();
  if (*first_seen && *second_seen) {
    context.window.SetText(ui::Control::Text10, "VFIDO0 previously processed.");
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
