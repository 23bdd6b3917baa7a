// Counting the toss logs and writing the first part of the run report.
#include "gather/toss_tally.hpp"

#include <array>
#include <utility>

#include "gather/name_table.hpp"
#include "gather/parallel_count.hpp"
#include "gather/report_writer.hpp"
#include "gather/tally_support.hpp"
#include "gather/toss_log.hpp"
#include "platform/memory.hpp"
#include "store/day_number.hpp"

namespace zorvikan::gather {
namespace {

// The second log is spelled "vfido0.TOS" when the first was counted before;
// names match without regard to case, so it is the same file.
constexpr LogPair kTossLogs{"VFIDO1.TOS", "VFIDO1", "VFIDO0.TOS", "vfido0.TOS",
                            "VFIDO0"};

// The network id of dbnetcfg.<network>, 1 to 99, in decimal: a view of
// text that lasts the program, as the table's rows keep it.
std::string_view NetworkIdText(int network) {
  static constexpr auto kTexts = [] {
    std::array<std::array<char, 2>, 100> texts{};
    for (int n = 0; n < 100; ++n) {
      texts[static_cast<size_t>(n)] = {
          static_cast<char>(n < 10 ? '0' + n : '0' + n / 10),
          static_cast<char>('0' + n % 10)};
    }
    return texts;
  }();
  const std::array<char, 2>& text = kTexts[static_cast<size_t>(network)];
  return std::string_view(text.data(), network < 10 ? 1 : 2);
}

// What one thread makes of a region of a toss log: its names are the
// counted lines' nodes.
class TossPart : public RegionNames {
 public:
  // The node of a counted line before any line of the region gave one: the
  // node in force when the region began, which only an earlier region knows.
  static constexpr uint32_t kCarried = ~uint32_t{0};

  void BeginRegion(Dictionary& dictionary) {
    node_ = kCarried;
    Begin(dictionary);
  }

  [[nodiscard]] platform::Status CountLine(std::string_view line) {
    ++lines_;
    const TossLine parsed = ParseTossLine(line);
    if (parsed.node) node_ = InternName(*parsed.node);
    if (IsCountedTossArea(parsed.area)) {
      const uint32_t area = InternArea(parsed.area);
      events_.push_back({node_, area});
      if (node_ == kCarried) {
        ++carried_count_;
      } else {
        CountName(node_);
      }
      CountArea(area);
    }
    return platform::Status::Ok();
  }

  // The node in force after the last line counted; kCarried when no line of
  // the region gave one.
  uint32_t node_in_force() const { return node_; }
  // Counted lines before any line of the region gave a node.
  uint32_t carried_count() const { return carried_count_; }
  void Taken() {
    RegionNames::Taken();
    carried_count_ = 0;
  }

 private:
  uint32_t node_ = kCarried;
  uint32_t carried_count_ = 0;
};

// The two tables and the running values of one call, over both logs, built
// from the parts in the order of the lines.
class TossCounter {
 public:
  TossCounter(ui::StatusWindow& window, NetworkLookup& networks,
              const CountingPlan& plan)
      : window_(window), networks_(networks), counter_(plan) {
    // Slot 1 holds the empty name: an empty node address is counted there
    // without a network lookup.
    node_rows_.push_back(static_cast<int32_t>(nodes_.Add("", "", 0)));
    node_keys_.Intern("");
    area_rows_.push_back(static_cast<int32_t>(areas_.Add("", "", 0)));
    area_keys_.Intern("");
  }

  [[nodiscard]] platform::Status Count(platform::InputFile& log) {
    return counter_.Count(log, [this](TossPart& part) { return Take(part); });
  }

  // Once the logs are counted: no name is looked up any more, and after
  // logs of many distinct names what only the counting needed goes before
  // the report and its records are made (for a few thousand names it is
  // not worth the pages touched again).
  void FinishCounting() {
    if (node_keys_.size() + raw_areas_.size() < kManyNames) return;
    counter_.Release();
    node_keys_.FinishNumbering();
    area_keys_.FinishNumbering();
    raw_areas_.FinishNumbering();
    platform::ReturnFreeMemory();
  }

  const NameTable& nodes() const { return nodes_; }
  const NameTable& areas() const { return areas_; }

 private:
  static constexpr int16_t kNotAsked = -2;
  static constexpr int16_t kNoNetwork = -1;

  // The counted lines of `part`, in order. A name met before counts once
  // more; a new one enters its table only when a configuration names the
  // line's area.
  [[nodiscard]] platform::Status Take(TossPart& part) {
    Number(part);
    if (!TakeCounts(part)) {
      if (platform::Status s = TakeEvents(part); !s) return s;
    }
    Show(part);
    if (part.node_in_force() != TossPart::kCarried)
      carried_ = part.dictionary().name_key[part.node_in_force()];
    part.Taken();
    return platform::Status::Ok();
  }

  // When every node of the part has its row, and every area its row or no
  // network, the lines count as they would one by one without looking
  // anything up: the part's counts by name go straight to the rows.
  // The dictionary keeps the rows found, which another thread's part may
  // have given a name since it was numbered.
  bool TakeCounts(TossPart& part) {
    RegionDictionary& dictionary = part.dictionary();
    const std::vector<uint32_t>& nodes = part.name_counts();
    const std::vector<uint32_t>& areas = part.area_counts();
    if (part.carried_count() > 0 && node_rows_[carried_] < 0) return false;
    for (uint32_t id : part.names_counted()) {
      int32_t& row = dictionary.name_row[id];
      if (row < 0) row = node_rows_[dictionary.name_key[id]];
      if (row < 0) return false;
    }
    for (uint32_t id : part.areas_counted()) {
      int32_t& row = dictionary.area_row[id];
      if (row >= 0) continue;
      const uint32_t raw = dictionary.raw_area[id];
      row = area_rows_[raw_area_keys_[raw]];
      if (row < 0 && networks_of_[raw] != kNoNetwork) return false;
    }
    if (part.carried_count() > 0) {
      nodes_.at(static_cast<size_t>(node_rows_[carried_])).count +=
          part.carried_count();
    }
    for (uint32_t id : part.names_counted()) {
      nodes_.at(static_cast<size_t>(dictionary.name_row[id])).count +=
          nodes[id];
    }
    for (uint32_t id : part.areas_counted()) {
      const int32_t row = dictionary.area_row[id];
      if (row >= 0) areas_.at(static_cast<size_t>(row)).count += areas[id];
    }
    return true;
  }

  // The lines of `part` one by one, looking up the networks of new names.
  [[nodiscard]] platform::Status TakeEvents(TossPart& part) {
    RegionDictionary& dictionary = part.dictionary();
    for (const RegionNames::Event& event : part.events()) {
      const int32_t node_row = event.name == TossPart::kCarried
                                   ? -1
                                   : dictionary.name_row[event.name];
      if (node_row >= 0) {
        ++nodes_.at(static_cast<size_t>(node_row)).count;
      } else if (platform::Status s = NewNode(part, event); !s) {
        return s;
      }
      const int32_t area_row = dictionary.area_row[event.area];
      if (area_row >= 0) {
        ++areas_.at(static_cast<size_t>(area_row)).count;
      } else if (platform::Status s = NewArea(part, event); !s) {
        return s;
      }
    }
    return platform::Status::Ok();
  }

  // Numbers the names that the part's dictionary met since a part of it was
  // last taken.
  void Number(TossPart& part) {
    NumberNames(part, node_keys_, node_rows_);
    RegionDictionary& dictionary = part.dictionary();
    for (auto id = static_cast<uint32_t>(dictionary.raw_area.size());
         id < part.areas_end(); ++id) {
      const std::string_view name = part.areas().name(id);
      const uint32_t raw = raw_areas_.Intern(name);
      if (raw == raw_area_keys_.size()) {
        const uint32_t key = area_keys_.Intern(store::TrimSpaces(name));
        if (key == area_rows_.size()) area_rows_.push_back(-1);
        raw_area_keys_.push_back(key);
        networks_of_.push_back(kNotAsked);
      }
      dictionary.raw_area.push_back(raw);
      dictionary.area_row.push_back(area_rows_[raw_area_keys_[raw]]);
    }
  }

  // A node without a row yet (or the node carried in).
  [[nodiscard]] platform::Status NewNode(TossPart& part,
                                         const RegionNames::Event& event) {
    RegionDictionary& dictionary = part.dictionary();
    const uint32_t key = event.name == TossPart::kCarried
                             ? carried_
                             : dictionary.name_key[event.name];
    int32_t& row = node_rows_[key];
    if (row >= 0) {
      ++nodes_.at(static_cast<size_t>(row)).count;
    } else {
      auto network = NetworkOf(dictionary.raw_area[event.area]);
      if (!network) return network.error();
      if (*network < 0) return platform::Status::Ok();
      row = static_cast<int32_t>(
          nodes_.Add(node_keys_.name(key), NetworkIdText(*network), 1));
    }
    if (event.name != TossPart::kCarried) dictionary.name_row[event.name] = row;
    return platform::Status::Ok();
  }

  [[nodiscard]] platform::Status NewArea(TossPart& part,
                                         const RegionNames::Event& event) {
    RegionDictionary& dictionary = part.dictionary();
    const uint32_t raw = dictionary.raw_area[event.area];
    const uint32_t key = raw_area_keys_[raw];
    int32_t& row = area_rows_[key];
    if (row >= 0) {
      ++areas_.at(static_cast<size_t>(row)).count;
    } else {
      auto network = NetworkOf(raw);
      if (!network) return network.error();
      if (*network < 0) return platform::Status::Ok();
      row = static_cast<int32_t>(
          areas_.Add(area_keys_.name(key), NetworkIdText(*network), 1));
    }
    dictionary.area_row[event.area] = row;
    return platform::Status::Ok();
  }

  // The network of an area as written in the log, kNoNetwork for none;
  // asked once.
  [[nodiscard]] platform::Result<int> NetworkOf(uint32_t raw) {
    int16_t& known = networks_of_[raw];
    if (known == kNotAsked) {
      auto network = networks_.NetworkOfArea(raw_areas_.name(raw));
      if (!network) return network.error();
      known = *network ? static_cast<int16_t>(**network) : kNoNetwork;
    }
    return int{known};
  }

  // The window shows the last counted line's area and node, and the count.
  void Show(const TossPart& part) {
    if (part.lines() == 0) return;
    counted_ += part.events().size();
    if (!part.events().empty()) {
      const RegionNames::Event& last = part.events().back();
      window_.SetText(ui::Control::Text1,
                      window_name_(part.areas().name(last.area)));
      window_.SetText(ui::Control::Text2,
                      window_name_(last.name == TossPart::kCarried
                                       ? carried_text()
                                       : part.names().name(last.name)));
    }
    window_.SetNumber(ui::Control::Text3, static_cast<int64_t>(counted_));
  }
  std::string_view carried_text() const { return node_keys_.name(carried_); }

  ui::StatusWindow& window_;
  NetworkLookup& networks_;
  ParallelLineCounter<TossPart> counter_;
  // The names' texts come before the rows that point at them, and so outlive
  // them. For each node (leading and trailing spaces removed) and each area
  // met, its row, or -1 while it has none.
  NameIds node_keys_;
  store::ChunkedVector<int32_t> node_rows_;
  NameIds area_keys_;
  store::ChunkedVector<int32_t> area_rows_;
  // Areas as the lines write them, which the network lookup takes.
  NameIds raw_areas_;
  store::ChunkedVector<uint32_t> raw_area_keys_;
  store::ChunkedVector<int16_t> networks_of_;
  NameTable nodes_;
  NameTable areas_;
  uint64_t counted_ = 0;
  uint32_t carried_ = 0;  // the node in force, "" before any line gave one
  WindowName window_name_;
};

void WriteBanner(ReportText& out, const platform::LocalDateTime& now) {
  store::WriteTitleBox(out,
                       "  ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator ");
  out.EndLine();
  out.WriteLine("    Report generated at " + platform::FormatTime(now) +
                " on " + platform::FormatDate(now) + ".");
  out.EndLine();
}

// A table: its head, a row and the row's records for each name with a
// count, its end.
template <typename Record>
void WriteTable(ReportText& out, const store::BoxedTable& layout,
                const NameTable& table, const platform::Clock& clock,
                std::vector<Record>& records) {
  const uint64_t total = table.Total();
  store::WriteTableHead(out, layout);
  records.reserve(records.size() + table.size());
  for (const NameTable::Entry& entry : table.entries()) {
    if (entry.count == 0) continue;
    store::WriteTableRow(out, layout, entry.name(), TableCount(entry.count),
                         TableCount(total));
    AddRowRecords(records, entry, table.network(entry),
                  store::DayNumber(clock));
  }
  store::WriteTableEnd(out, layout, TableCount(total));
}

}  // namespace

platform::Result<TossTally> TallyTossLogs(
    GatherContext& context, Ledger& ledger, NetworkLookup& networks,
    const std::vector<std::string>& listing, platform::OutputFile& report,
    const std::function<void()>& before_counting) {
  TossTally tally;
  TossCounter counter(context.window, networks, context.counting);
  bool counting = false;
  auto counted = CountNewLogs(
      context.fs, ledger, listing, kTossLogs, [&](platform::InputFile& log) {
        if (!std::exchange(counting, true) && before_counting)
          before_counting();
        return counter.Count(log);
      });
  if (!counted) return counted.error();
  if (!*counted) {
    context.window.SetText(ui::Control::Text9, "VFIDO1 previously processed.");
    context.window.SetText(ui::Control::Text10, "VFIDO0 previously processed.");
    context.window.Hide();
    tally.both_counted_before = true;
    return tally;
  }
  tally.counted_logs = std::move(**counted);
  counter.FinishCounting();

  context.window.SetText(ui::Control::Text9, "Generating Report ... Part 1.");
  ReportText out(report);
  WriteBanner(out, context.clock.Now());
  WriteTable(out, NodeTable("  From Node Number  "), counter.nodes(),
             context.clock, tally.source_nodes);
  out.EndLine();
  WriteTable(out, kAreaTable, counter.areas(), context.clock, tally.echoes);
  if (platform::Status written = out.Finish(); !written) {
    return written.error();
  }
  return tally;
}

}  // namespace zorvikan::gather
