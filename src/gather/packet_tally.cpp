// Counting the packet logs and writing the second part of the run report.
#include "gather/packet_tally.hpp"

#include "gather/name_table.hpp"
#include "gather/packet_log.hpp"
#include "gather/parallel_count.hpp"
#include "gather/report_writer.hpp"
#include "gather/tally_support.hpp"
#include "platform/memory.hpp"
#include "store/day_number.hpp"

namespace zorvikan::gather {
namespace {

// The second log is spelled "vfido1.pac" when the first was counted before;
// names match without regard to case, so it is the same file.
constexpr LogPair kPacketLogs{"VFIDO0.pac", "VFIDO0", "VFIDO1.pac",
                              "vfido1.pac", "VFIDO1"};

// What one thread makes of a region of a packet log: its names are the
// messages' destinations.
class PacketPart : public RegionNames {
 public:
  void BeginRegion(Dictionary& dictionary) { Begin(dictionary); }

  [[nodiscard]] platform::Status CountLine(std::string_view line) {
    ++lines_;
    if (const std::optional<PacketMessage> message = ParsePacketLine(line)) {
      const uint32_t destination = InternName(message->destination);
      const uint32_t area = InternArea(message->area);
      events_.push_back({destination, area});
      CountName(destination);
    }
    return platform::Status::Ok();
  }
};

// The destinations and the running message count of one call, over both logs,
// built from the parts in the order of the lines.
class PacketCounter {
 public:
  PacketCounter(ui::StatusWindow& window, NetworkLookup& networks,
                const CountingPlan& plan)
      : window_(window), networks_(networks), counter_(plan) {}

  [[nodiscard]] platform::Status Count(platform::InputFile& log) {
    return counter_.Count(log, [this](PacketPart& part) { return Take(part); });
  }

  // Once the logs are counted, as the toss tally's FinishCounting.
  void FinishCounting() {
    if (destination_keys_.size() + raw_areas_.size() < kManyNames) return;
    counter_.Release();
    destination_keys_.FinishNumbering();
    raw_areas_.FinishNumbering();
    platform::ReturnFreeMemory();
  }

  const NameTable& destinations() const { return destinations_; }

 private:
  // A destination met before counts once more; a new one enters the table
  // only when its area's network is confirmed, and is looked up again at its
  // next message when not.
  [[nodiscard]] platform::Status Take(PacketPart& part) {
    Number(part);
    if (!TakeCounts(part)) {
      RegionDictionary& dictionary = part.dictionary();
      for (const RegionNames::Event& event : part.events()) {
        const int32_t row = dictionary.name_row[event.name];
        if (row >= 0) {
          ++destinations_.at(static_cast<size_t>(row)).count;
        } else if (platform::Status s = NewDestination(part, event); !s) {
          return s;
        }
      }
    }
    Show(part);
    part.Taken();
    return platform::Status::Ok();
  }

  // When every destination of the part has its row, its messages count as
  // they would one by one: the part's counts go straight to the rows.
  // The dictionary keeps the rows found, which another thread's part may
  // have given a name since it was numbered.
  bool TakeCounts(PacketPart& part) {
    RegionDictionary& dictionary = part.dictionary();
    const std::vector<uint32_t>& counts = part.name_counts();
    for (uint32_t id : part.names_counted()) {
      int32_t& row = dictionary.name_row[id];
      if (row < 0) row = rows_[dictionary.name_key[id]];
      if (row < 0) return false;
    }
    for (uint32_t id : part.names_counted()) {
      destinations_.at(static_cast<size_t>(dictionary.name_row[id])).count +=
          counts[id];
    }
    return true;
  }

  // Numbers the names that the part's dictionary met since a part of it was
  // last taken.
  void Number(PacketPart& part) {
    NumberNames(part, destination_keys_, rows_);
    RegionDictionary& dictionary = part.dictionary();
    for (auto id = static_cast<uint32_t>(dictionary.raw_area.size());
         id < part.areas_end(); ++id) {
      const uint32_t raw = raw_areas_.Intern(part.areas().name(id));
      if (raw == confirmed_.size()) confirmed_.emplace_back();
      dictionary.raw_area.push_back(raw);
    }
  }

  [[nodiscard]] platform::Status NewDestination(
      PacketPart& part, const RegionNames::Event& event) {
    RegionDictionary& dictionary = part.dictionary();
    const uint32_t key = dictionary.name_key[event.name];
    int32_t& row = rows_[key];
    if (row >= 0) {
      ++destinations_.at(static_cast<size_t>(row)).count;
    } else {
      const uint32_t raw = dictionary.raw_area[event.area];
      auto& known = confirmed_[raw];
      if (!known) {
        auto network = networks_.ConfirmedNetwork(raw_areas_.name(raw));
        if (!network) return network.error();
        known = *network;
      }
      if (!*known) return platform::Status::Ok();
      row = static_cast<int32_t>(
          destinations_.Add(destination_keys_.name(key), **known, 1));
    }
    dictionary.name_row[event.name] = row;
    return platform::Status::Ok();
  }

  // The window shows the last message's area and destination, and the count.
  void Show(const PacketPart& part) {
    if (part.lines() == 0) return;
    messages_ += part.events().size();
    if (!part.events().empty()) {
      const RegionNames::Event& last = part.events().back();
      window_.SetText(ui::Control::Text4,
                      window_name_(part.areas().name(last.area)));
      window_.SetText(ui::Control::Text5,
                      window_name_(part.names().name(last.name)));
    }
    window_.SetNumber(ui::Control::Text6, static_cast<int64_t>(messages_));
  }

  ui::StatusWindow& window_;
  NetworkLookup& networks_;
  ParallelLineCounter<PacketPart> counter_;
  // The names' texts come before the rows that point at them, and so outlive
  // them. For each destination (leading and trailing spaces removed), its
  // row, or -1 while it has none.
  NameIds destination_keys_;
  store::ChunkedVector<int32_t> rows_;
  // Areas as the lines write them, with the network confirmed for each once
  // asked.
  NameIds raw_areas_;
  std::vector<std::optional<std::optional<std::string_view>>> confirmed_;
  NameTable destinations_;
  uint64_t messages_ = 0;
  WindowName window_name_;
};

std::string_view TrimLeadingSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view()
                                         : text.substr(first);
}

// Report part 2, written to `report`; the records of its rows go to
// `records`.
platform::Status WriteReportPart2(const NameTable& destinations,
                                  const platform::Clock& clock,
                                  std::vector<store::DestNodeTally>& records,
                                  platform::OutputFile& report) {
  ReportText out(report);
  out.EndLine();
  const store::BoxedTable layout = NodeTable("   To Node Number   ");
  store::WriteTableHead(out, layout);
  const uint64_t total = destinations.Total();
  records.reserve(destinations.size());
  for (const NameTable::Entry& entry : destinations.entries()) {
    // An empty destination counts in the total but gets no row.
    if (entry.count == 0 || entry.name().empty()) continue;
    store::WriteTableRow(out, layout, entry.name(), TableCount(entry.count),
                         TableCount(total));
    AddRowRecords(records, entry,
                  TrimLeadingSpaces(destinations.network(entry)),
                  store::DayNumber(clock));
  }
  store::WriteTableEnd(out, layout, TableCount(total));
  return out.Finish();
}

}  // namespace

platform::Result<PacketTally> TallyPacketLogs(
    GatherContext& context, Ledger& ledger, NetworkLookup& networks,
    const std::vector<std::string>& listing, platform::OutputFile& report) {
  PacketTally tally;
  PacketCounter counter(context.window, networks, context.counting);
  auto counted = CountNewLogs(
      context.fs, ledger, listing, kPacketLogs,
      [&counter](platform::InputFile& log) { return counter.Count(log); });
  if (!counted) return counted.error();
  if (!*counted) {
    context.window.SetText(ui::Control::Text10, "VFIDO0 previously processed.");
    tally.both_counted_before = true;
    return tally;
  }
  tally.counted_logs = std::move(**counted);
  counter.FinishCounting();

  context.window.SetText(ui::Control::Text10, "Generating Report ... Part 2.");
  if (platform::Status written = WriteReportPart2(
          counter.destinations(), context.clock, tally.dest_nodes, report);
      !written) {
    return written.error();
  }
  context.window.Hide();
  if (platform::Status closed = report.Close(); !closed) return closed.error();
  return tally;
}

}  // namespace zorvikan::gather
