// Writing the benchmark board and working out, line by line and record by
// record, what the program must make of it.
#include "board/board_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "board/log_lines.hpp"
#include "board/random.hpp"

namespace zorvikan::bench {
namespace {

using platform::Result;
using platform::Status;

// A file written through one large buffer; Close reports any failure.
class FileOut {
 public:
  // A failed open does not throw: errno is kept in error_, Write then does nothing, and the
  // failure comes out at Close.
  explicit FileOut(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
      error_ = errno;
      return;
    }
    buffer_ = std::make_unique<char[]>(kBuffer);
    // setvbuf must come before the first write to the stream. The buffer belongs to this object,
    // and both Close and the destructor close the file before buffer_ is freed.
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
  }
  FileOut(const FileOut&) = delete;
  FileOut& operator=(const FileOut&) = delete;
  ~FileOut() {
    if (file_ != nullptr) std::fclose(file_);
  }

  void Write(std::string_view bytes) {
    if (file_ == nullptr || error_ != 0) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
      error_ = errno;
  }

  [[nodiscard]] Status Close() {
    // Up to 1 MiB may still sit in the buffer, so a full disk may show up first at fclose. The
    // call runs even after an earlier error, whose errno is then kept.
    if (file_ != nullptr && std::fclose(file_) != 0 && error_ == 0)
      error_ = errno;
    file_ = nullptr;
    if (error_ != 0) return platform::ErrorFromErrno(path_, error_, "writing");
    return Status::Ok();
  }

 private:
  static constexpr size_t kBuffer = size_t{1} << 20;
  std::string path_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  int error_ = 0;
};

// Empty `bytes` still create the file with length zero, which the empty network configurations and
// seen.dat depend on.
Status WriteFile(const std::string& path, std::string_view bytes) {
  FileOut out(path);
  out.Write(bytes);
  return out.Close();
}

// A tally table as the gathering run keeps it: names in the order they were
// first accepted.
struct Table {
  struct Entry {
    std::string name;
    uint64_t count = 0;
    std::string network;
  };
  std::vector<Entry> entries;
  // Positions in `entries`, not pointers, because the vector moves its elements as it grows. For
  // the same reason a pointer from Find holds only until the next Add.
  std::map<std::string, size_t, std::less<>> index;

  Entry* Find(std::string_view name) {
    const auto found = index.find(name);
    return found == index.end() ? nullptr : &entries[found->second];
  }
  // The name must not be in the table yet: a second Add would push an entry that the index does
  // not reach. The count starts at 1 for the message that brought the name in.
  void Add(std::string_view name, std::string network) {
    index.emplace(std::string(name), entries.size());
    entries.push_back(Entry{std::string(name), 1, std::move(network)});
  }
  uint64_t Total() const {
    uint64_t total = 0;
    for (const Entry& entry : entries) total += entry.count;
    return total;
  }
};

// The toss logs' rules: "{" in column 24, the area up to the next "}", the
// node from two columns after it up to the next space.
class TossRules {
 public:
  explicit TossRules(NetworkRules& networks) : networks_(networks) {
    // The empty name stands first in both tables.
    nodes_.Add("", "");
    nodes_.entries[0].count = 0;
    areas_.Add("", "");
    areas_.entries[0].count = 0;
  }

  // With "{" at index 23 and the area FN_CHAT, "}" is at index 31 and the node starts at 33. For
  // the node 1:105/42 the closing space is at 41 and the length 41 - 31 - 2 = 8.
  void Line(std::string_view line) {
    std::string_view area;
    if (line.size() > 23 && line[23] == '{') {
      const size_t close = line.find('}', 24);
      if (close != std::string_view::npos) {
        area = line.substr(24, close - 24);
        const size_t space = line.find(' ', close + 2);
        // node_ outlives the line. Without a closing space the node of an earlier line stays and
        // is counted for this one; lines that are not tallied below set it as well.
        if (space != std::string_view::npos)
          node_ = line.substr(close + 2, space - close - 2);
      }
    }
    // Whole names in exact case are left out, so an area NETMAIL is tallied here, while
    // PacketRules drops what merely starts with it.
    if (area.empty() || area == "ARCMAIL" || area == "EMAIL" ||
        area == "NetMail")
      return;
    Update(nodes_, node_, area);
    Update(areas_, area, area);
  }

  const Table& nodes() const { return nodes_; }
  const Table& areas() const { return areas_; }

 private:
  // A known name is counted whatever the area; the network is looked up just for a new one. A node
  // first seen in an area without a network is dropped. Its next message, in an area of network 2,
  // enters it with count 1 under "2", and from then on messages in the first area count too.
  void Update(Table& table, std::string_view name, std::string_view area) {
    const std::string_view key = Trimmed(name);
    if (Table::Entry* entry = table.Find(key)) {
      ++entry->count;
      return;
    }
    const int network = networks_.InboundNetwork(std::string(area));
    if (network != 0) table.Add(key, std::to_string(network));
  }

  NetworkRules& networks_;
  Table nodes_;
  Table areas_;
  std::string node_;
};

// The packet logs' rules: "{" in column 5, the area up to a "}" from column
// 8 on, the destination from two columns after the next ">".
class PacketRules {
 public:
  explicit PacketRules(NetworkRules& networks) : networks_(networks) {}

  // With "{" at index 4 and the area FN_CHAT, "}" is at index 12; a ">" at 14 puts the destination
  // at 16, up to the end of the line.
  void Line(std::string_view line) {
    if (line.size() <= 4 || line[4] != '{') return;
    const std::string_view rest = line.substr(5);
    if (rest.starts_with("ARCMAIL") || rest.starts_with("EMAIL") ||
        rest.starts_with("NETMAIL"))
      return;
    // The board writes no message line without "}" or ">".
    const size_t close = line.find('}', 7);
    if (close == std::string_view::npos) return;
    const size_t arrow = line.find('>', close + 1);
    if (arrow == std::string_view::npos) return;
    const std::string_view area = line.substr(5, close - 5);
    const std::string_view destination =
        arrow + 2 < line.size() ? line.substr(arrow + 2) : std::string_view();
    const std::string_view key = Trimmed(destination);
    if (Table::Entry* entry = destinations_.Find(key)) {
      ++entry->count;
      return;
    }
    if (std::optional<std::string> network = networks_.OutboundNetwork(area))
      destinations_.Add(key, *network);
  }

  const Table& destinations() const { return destinations_; }

 private:
  NetworkRules& networks_;
  Table destinations_;
};

// Cuts first and trims after, as a stored field read back would give: " ABCDE" at width 5 becomes
// " ABCD" and then "ABCD", since the leading space takes a column.
std::string Cut(std::string_view text, size_t width) {
  return std::string(Trimmed(text.substr(0, width)));
}

// A log written in blocks; every line also goes through the rules.
template <typename Rules>
class LogOut {
 public:
  // Keeps a reference to the rules, which must outlive the log; one rules object takes both logs
  // of a kind, so its tallies run on from file to file.
  LogOut(const std::string& path, Rules& rules) : out_(path), rules_(rules) {}

  std::string& line_buffer() { return line_; }
  // Takes the line just appended to line_buffer().
  void Commit() {
    std::string_view line = line_;
    line.remove_suffix(2);  // CR LF
    rules_.Line(line);
    block_ += line_;
    line_.clear();
    if (block_.size() >= (size_t{1} << 20)) Flush();
  }
  // The trailer goes to the file without passing the rules, so it is not tallied. A log that is
  // not closed loses the lines still in block_.
  [[nodiscard]] Status Close(std::string_view trailer = {}) {
    block_ += trailer;
    Flush();
    return out_.Close();
  }

 private:
  void Flush() {
    out_.Write(block_);
    block_.clear();
  }

  FileOut out_;
  Rules& rules_;
  std::string line_;
  std::string block_;
};

Status WriteTossLogs(const std::string& dir, const BoardModel& model,
                     uint64_t lines, Random& random, TossRules& rules) {
  const WeightedPick area_pick(model.areas.size(), 20);
  const WeightedPick node_pick(model.source_nodes.size(), 20);
  // VFIDO1.TOS is counted first, and holds the larger part.
  const uint64_t first_lines = lines * 3 / 5;
  // Runs on through both logs: with 1000 lines the first gets 0 to 599 and the second 600 to 999.
  uint64_t serial = 0;
  for (const char* name : {"VFIDO1.TOS", "VFIDO0.TOS"}) {
    LogOut<TossRules> log(dir + "/" + name, rules);
    const uint64_t count = serial == 0 ? first_lines : lines - first_lines;
    for (uint64_t i = 0; i < count; ++i, ++serial) {
      AppendTossLine(log.line_buffer(), PickTossKind(random),
                     model.areas[area_pick(random)].name,
                     model.source_nodes[node_pick(random)], serial, random);
      log.Commit();
    }
    // The tosser ends the second log the DOS way.
    const bool last = serial == lines;
    if (Status s = log.Close(last ? "\x1a" : ""); !s) return s;
  }
  return Status::Ok();
}

Status WritePacketLogs(const std::string& dir, const BoardModel& model,
                       uint64_t lines, Random& random, PacketRules& rules) {
  const WeightedPick area_pick(model.areas.size(), 20);
  const WeightedPick destination_pick(model.destinations.size(), 20);
  // Multiplying first keeps the fraction: 1000 lines give 550 and 450. The shared rules enter
  // names in the order the lines are written, so swapping the two files would change the order of
  // the expected records.
  const uint64_t first_lines = lines * 11 / 20;
  uint64_t serial = 0;
  for (const char* name : {"VFIDO0.pac", "VFIDO1.pac"}) {
    LogOut<PacketRules> log(dir + "/" + name, rules);
    const uint64_t count = serial == 0 ? first_lines : lines - first_lines;
    for (uint64_t i = 0; i < count; ++i, ++serial) {
      AppendPacketLine(log.line_buffer(), PickPacketKind(random),
                       model.areas[area_pick(random)].name,
                       model.destinations[destination_pick(random)], serial,
                       random);
      log.Commit();
    }
    if (Status s = log.Close(); !s) return s;
  }
  return Status::Ok();
}

std::string SysPaths() {
  static constexpr std::array<const char*, 9> kFields = {
      "C:\\VBBS",        "C:\\VBBS\\TEXT",  "DATA",
      "C:\\VBBS\\MENUS", "C:\\VBBS\\DOORS", "C:\\VBBS\\FILES",
      "C:\\VBBS\\MAIL",  "AREAS",           "C:\\VFIDO"};
  std::string record;
  for (const char* field : kFields) {
    std::string text = field;
    text.resize(40, ' ');
    record += text;
  }
  return record;
}

}  // namespace

// A record is an 8-byte head and 84 bytes of text, 92 in all. Its number comes from the bytes so
// far: at 184 bytes 184 / 92 = 2, so network 7 gets the head NET07002. `n` must be 1 to 99, for
// the array index and for the two digits; the % 1000 keeps the number to three.
std::string NetConfigBytes(const BoardModel& model, int n) {
  std::string bytes;
  for (const std::string& text :
       model.net_configs[static_cast<size_t>(n - 1)].area_texts) {
    char head[16];
    std::snprintf(head, sizeof head, "NET%02d%03zu", n,
                  bytes.size() / kNetConfigRecordBytes % 1000);
    bytes += std::string(head, kAreaTextOffset) + text;
  }
  return bytes;
}

namespace {

Status WriteConfiguration(const std::string& dir, const BoardModel& model) {
  const std::string data = dir + "/DATA";
  const std::string areas = dir + "/AREAS";
  std::error_code error;
  std::filesystem::create_directories(data, error);
  // Skipped after a failure, because a successful call would clear the error code.
  if (!error) std::filesystem::create_directories(areas, error);
  if (error) return platform::ErrorFromErrno(data, error.value(), "creating");

  if (Status s = WriteFile(dir + "/syspaths.cfg", SysPaths()); !s) return s;
  for (int n = 1; n <= kNetConfigFiles; ++n) {
    const NetConfigFile& file = model.net_configs[static_cast<size_t>(n - 1)];
    if (file.state == NetConfigFile::State::Missing) continue;
    if (Status s = WriteFile(data + "/dbnetcfg." + std::to_string(n),
                             NetConfigBytes(model, n));
        !s)
      return s;
  }
  if (Status s = WriteFile(data + "/networks.lst", model.network_list); !s)
    return s;
  for (const BoardArea& area : model.areas) {
    if (Status s = WriteFile(areas + "/" + area.name + ".NET", area.net_file);
        !s)
      return s;
  }
  // A board that has been running has a ledger; these logs are not in it.
  return WriteFile(data + "/seen.dat", "");
}

// The reports the benchmark runs, and what each must total.
struct ReportPlan {
  const char* command_tail;
  bool echoes;  // else the node report over vtraf1.dat and vtraf3.dat
  // Must agree with the tail: W520 goes with 520 * 7 = 3640 days, M12 with 365.
  int period_days;
  const char* network;
};

// The position here is the first index of `sums`, whose size of 6 is written out in
// WriteStatisticsFile and WriteStatistics and must change with this table.
constexpr std::array<ReportPlan, 6> kReportPlans = {{
    {"/RED999 NETWORKID=2", true, 999, "2"},
    {"/REW520 NETWORKID=12", true, 520 * 7, "12"},
    {"/REM12 NETWORKID=7", true, 365, "7"},
    {"/RND365 NETWORKID=2", false, 365, "2"},
    {"/RNW260 NETWORKID=40", false, 260 * 7, "40"},
    {"/RNM12 NETWORKID=77", false, 365, "77"},
}};

struct TableSum {
  int64_t total = 0;
  std::set<std::string> names;
};

// One statistics file: ten years of gathering runs, oldest first, under the
// five networks and now and then another one; names sometimes stored with a
// leading space, one-character networks sometimes right-aligned.
struct StatisticsPlan {
  size_t file;  // 0, 1, 2: vtraf1.dat, vtraf2.dat, vtraf3.dat
  uint64_t records;
  std::vector<std::string> names;
  std::vector<std::string> networks;
};

Status WriteStatisticsFile(const std::string& data, const StatisticsPlan& plan,
                           int today, Random& random,
                           std::array<std::array<TableSum, 3>, 6>& sums) {
  // Day offsets run from 0 to at most 3652, so the first record is stamped today - 3652 and the
  // days do not decrease.
  constexpr int kDays = 3653;
  const WeightedPick pick(plan.names.size(), 10);
  FileOut out(data + "/" + kStatisticsFiles[plan.file]);
  std::string block;
  const size_t width = kNameBytes[plan.file];
  for (uint64_t i = 0; i < plan.records; ++i) {
    // The last records are stamped tomorrow: a clock set wrong for a day.
    int day = today - (kDays - 1) + static_cast<int>(i * kDays / plan.records);
    // Touches the last records / 10,000 records: 2 of 20,000, and none below 10,000.
    if (i + plan.records / 10'000 + 1 > plan.records) day = today + 1;
    const size_t n = pick(random);
    std::string name = plan.names[n];
    if (random.Chance(1'000)) name.insert(0, " ");
    std::string network = plan.networks[n];
    if (random.Chance(30'000)) {
      network =
          random.Chance(200'000)
              ? "9"
              : std::string(kNetworkIds[random.Below(kNetworkIds.size())]);
    }
    if (network.size() == 1 && random.Chance(1'000)) network.insert(0, " ");
    const auto count = static_cast<int>(1 + random.Below(40));

    // vtraf1.dat has the count before the name, the other two after it; the day comes first and
    // the two-byte network last in all three.
    if (plan.file == 0) {
      PutInt16(block, day);
      PutInt16(block, count);
      PutText(block, name, width);
    } else {
      PutInt16(block, day);
      PutText(block, name, width);
      PutInt16(block, count);
    }
    PutText(block, network, 2);

    for (size_t r = 0; r < kReportPlans.size(); ++r) {
      const ReportPlan& report = kReportPlans[r];
      if (report.echoes != (plan.file == 1)) continue;
      // The first day of the period counts, and there is no upper bound, so records stamped
      // tomorrow are in the sums.
      if (day < today - report.period_days) continue;
      if (Trimmed(std::string_view(network).substr(0, 2)) != report.network)
        continue;
      TableSum& sum = sums[r][plan.file];
      sum.total += count;
      // Cut drops the leading space that some records carry, so a name with room to spare makes
      // one row. A name that fills its field loses its last character to the space and makes a
      // second row.
      sum.names.insert(Cut(name, width));
    }
    if (block.size() >= (size_t{1} << 20)) {
      out.Write(block);
      block.clear();
    }
  }
  out.Write(block);
  return out.Close();
}

Status WriteStatistics(const std::string& dir, const BoardModel& model,
                       const BoardSize& size, Random& random,
                       Expected& expected) {
  StatisticsPlan sources{0, size.source_records, model.source_nodes,
                         model.source_networks};
  StatisticsPlan echoes{1, size.echo_records, {}, {}};
  for (const BoardArea& area : model.areas) {
    echoes.names.push_back(area.name);
    echoes.networks.push_back(area.network_id.empty() ? "9" : area.network_id);
  }
  StatisticsPlan destinations{2, size.dest_records, model.destinations,
                              model.destination_networks};
  // Names that have gone quiet since: they show only in the longer reports.
  for (int i = 0; i < 100; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "RETIRED_AREA_%02d", i);
    echoes.names.emplace_back(text);
    echoes.networks.emplace_back(kNetworkIds[static_cast<size_t>(i) % 5]);
    // The board's own addresses have zones 1 to 4 or 11 to 14, so zone 9 does not clash with a
    // live node.
    std::snprintf(text, sizeof text, "9:%d/%d", 100 + i, i + 1);
    sources.names.emplace_back(text);
    sources.networks.emplace_back(kNetworkIds[static_cast<size_t>(i) % 5]);
    destinations.names.emplace_back(text);
    destinations.networks.emplace_back(kNetworkIds[static_cast<size_t>(i) % 5]);
  }

  std::array<std::array<TableSum, 3>, 6> sums;
  for (const StatisticsPlan* plan : {&sources, &echoes, &destinations}) {
    if (Status s = WriteStatisticsFile(dir + "/DATA", *plan, expected.today,
                                       random, sums);
        !s)
      return s;
    expected.records_before[plan->file] = plan->records;
  }
  for (size_t r = 0; r < kReportPlans.size(); ++r) {
    ExpectedReport report;
    report.command_tail = kReportPlans[r].command_tail;
    for (size_t file : kReportPlans[r].echoes ? std::vector<size_t>{1}
                                              : std::vector<size_t>{0, 2}) {
      report.tables.push_back(
          ExpectedTable{sums[r][file].total, sums[r][file].names.size()});
    }
    expected.reports.push_back(std::move(report));
  }
  return Status::Ok();
}

// The records a gathering run appends for a table: one per entry with a
// count, names and networks cut to their fields.
std::vector<ExpectedRecord> Appended(const Table& table, size_t name_width,
                                     bool skip_empty_name) {
  std::vector<ExpectedRecord> records;
  for (const Table::Entry& entry : table.entries) {
    if (entry.count == 0) continue;
    if (skip_empty_name && entry.name.empty()) continue;
    std::string_view network = entry.network;
    // Leading blanks go before the cut to two columns: " 40" cut first would give "4". For a blank
    // network find_first_not_of returns npos, and min takes off the whole text.
    network.remove_prefix(
        std::min(network.size(), network.find_first_not_of(' ')));
    records.push_back(ExpectedRecord{Cut(entry.name, name_width),
                                     Cut(network, 2), entry.count});
  }
  return records;
}

}  // namespace

// Low byte first: 300 is 0x012C and is stored as 2C 01. A value outside -32768 to 32767 loses its
// upper bits.
void PutInt16(std::string& out, int value) {
  const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
  out += static_cast<char>(bits & 0xFF);
  out += static_cast<char>(bits >> 8);
}

void PutText(std::string& out, std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  out += field;
}

// Rounds to the nearest count: half of 5 lines is 3, and a small fraction can bring a count to 0.
BoardSize ScaledBoardSize(double fraction) {
  const BoardSize full;
  auto scale = [fraction](uint64_t n) {
    return static_cast<uint64_t>(
        std::llround(static_cast<double>(n) * fraction));
  };
  return BoardSize{scale(full.toss_lines), scale(full.packet_lines),
                   scale(full.source_records), scale(full.echo_records),
                   scale(full.dest_records)};
}

int DayNumberOf(int year, int month, int day) {
  // Days from the civil date (H. Hinnant's algorithm), counted from
  // 1 January 1970.
  auto days = [](int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // For 14 June 2024: era 5, yoe 24, doy (153 * 3 + 2) / 5 + 13 = 105, doe 8760 + 6 - 0 + 105 =
    // 8871, and the result 730485 + 8871 - 719468 = 19888.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
  };
  // Counts from 30 December 1899, less 30000, which brings the number into the range of a 16-bit
  // field: 14 June 2024 is 19888 + 25569 - 30000 = 15457.
  return days(year, month, day) - days(1899, 12, 30) - 30000;
}

Result<Expected> WriteBoard(const std::string& directory,
                            const BoardModel& model, const BoardSize& size,
                            uint64_t seed) {
  Expected expected;
  expected.fake_time = kReportTime;
  expected.today = DayNumberOf(2024, 6, 14);
  expected.toss_lines = size.toss_lines;
  expected.packet_lines = size.packet_lines;

  if (Status s = WriteConfiguration(directory, model); !s) return s.error();
  NetworkRules networks(model);
  // One generator serves the logs and then the statistics, so changing the order of these steps,
  // or the number of draws in one, changes what follows.
  Random random(seed ^ 0x6C6F6773ULL);
  TossRules toss(networks);
  if (Status s = WriteTossLogs(directory, model, size.toss_lines, random, toss);
      !s)
    return s.error();
  PacketRules packets(networks);
  if (Status s =
          WritePacketLogs(directory, model, size.packet_lines, random, packets);
      !s)
    return s.error();
  if (Status s = WriteStatistics(directory, model, size, random, expected); !s)
    return s.error();

  expected.appended[0] = Appended(toss.nodes(), kNameBytes[0], false);
  expected.appended[1] = Appended(toss.areas(), kNameBytes[1], false);
  // An empty destination counts in the total but gets no row and no record.
  expected.appended[2] = Appended(packets.destinations(), kNameBytes[2], true);
  expected.run_totals = {toss.nodes().Total(), toss.areas().Total(),
                         packets.destinations().Total()};
  return expected;
}

}  // namespace zorvikan::bench
