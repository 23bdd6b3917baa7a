// Checking a gathering run and the reports against the board's expectations.
#include "board/checks.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "board/board_model.hpp"

namespace zorvikan::bench {
namespace {

// Compares what a run left on disk, or what a report printed, with an Expected and returns a
// description of the first difference. CheckGathering takes the three statistics files first:
// CheckFile gets the tallies from ReadAppended, which skips the records that stood there before
// the run. Only when they agree does it read the totals in ZORVIKAN.rpt. CheckReport works on text
// alone, pairing the results of Totals and RowCounts by position. The constants are code page 437
// line-drawing bytes, so both scanners need unconverted output.
constexpr char kBar = '\xB3';
constexpr char kHeadRule = '\xC3';     // the rule under a table's captions
constexpr char kClosingRule = '\xC0';  // the rule under a table's rows

// Opened in binary so that the bytes arrive unchanged. A file that cannot be opened gives nothing,
// while an empty file gives an empty string.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each byte passes through unsigned char, since a plain char above 0x7F may be negative and would
// spill ones into the other half. The last cast restores the sign: bytes 0x18 0xFC make 0xFC18,
// which is -1000.
int Int16(const char* bytes) {
  const auto low = static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]));
  const auto high = static_cast<uint16_t>(static_cast<unsigned char>(bytes[1]));
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// One tally as read back. When several records were joined, `day` is that of the first.
struct Appended {
  int day = 0;
  std::string name;
  std::string network;
  uint64_t count = 0;
};

// The records behind the first `before` of file `file`, with a tally that
// took several records (a count above a record's limit) joined again.
std::optional<std::vector<Appended>> ReadAppended(const std::string& path,
                                                  size_t file,
                                                  uint64_t before) {
  const size_t length = kRecordBytes[file];
  const size_t width = kNameBytes[file];
  std::ifstream in(path, std::ios::binary);
  // With `before` at 1000, reading of vtraf1.dat starts at byte 26000. A failed open leaves the
  // stream in error, so the one test below covers both steps.
  in.seekg(static_cast<std::streamoff>(before * length));
  if (!in) return std::nullopt;
  std::ostringstream tail;
  tail << in.rdbuf();
  const std::string bytes = tail.str();
  std::vector<Appended> records;
  // The condition keeps a whole record inside the buffer; trailing bytes shorter than a record are
  // not read.
  for (size_t at = 0; at + length <= bytes.size(); at += length) {
    const char* record = bytes.data() + at;
    Appended next;
    next.day = Int16(record);
    // In the 26-byte record the count stands before the name: day at 0, count at 2, name at 4. In
    // the 46-byte records the name follows the day at 2 and the count comes at 42. The network is
    // the last two bytes in both.
    const size_t name_at = file == 0 ? 4 : 2;
    const size_t count_at = file == 0 ? 2 : 42;
    next.name = Trimmed(std::string_view(record + name_at, width));
    next.network = Trimmed(std::string_view(record + length - 2, 2));
    next.count = static_cast<uint64_t>(Int16(record + count_at));
    // Only neighbouring records are joined, so the order in the file matters. Records of 30000 and
    // 5000 for one name and network become a single tally of 35000.
    if (!records.empty() && records.back().name == next.name &&
        records.back().network == next.network) {
      records.back().count += next.count;
    } else {
      records.push_back(std::move(next));
    }
  }
  return records;
}

// The quotes keep an empty name or network visible in the message.
std::string Describe(const ExpectedRecord& record) {
  return "'" + record.name + "' network '" + record.network + "' count " +
         std::to_string(record.count);
}

// Compares tally by tally in file order, so the right records in another order count as a
// difference.
std::optional<std::string> CheckFile(const std::string& board, size_t file,
                                     const Expected& expected, int today) {
  const std::string path =
      board + "/DATA/" + std::string(kStatisticsFiles[file]);
  const std::optional<std::vector<Appended>> records =
      ReadAppended(path, file, expected.records_before[file]);
  if (!records) return "cannot read " + path;
  const std::vector<ExpectedRecord>& wanted = expected.appended[file];
  // Runs to the end of the longer list, so that both missing and surplus tallies are found. The
  // two size tests in the body must come before the list they guard is indexed.
  for (size_t i = 0; i < records->size() || i < wanted.size(); ++i) {
    const std::string where =
        std::string(kStatisticsFiles[file]) + " tally " + std::to_string(i + 1);
    if (i >= records->size())
      return where + ": missing, " + Describe(wanted[i]);
    const Appended& got = (*records)[i];
    const ExpectedRecord found{got.name, got.network, got.count};
    if (i >= wanted.size()) return where + ": unexpected " + Describe(found);
    if (got.name != wanted[i].name || got.network != wanted[i].network ||
        got.count != wanted[i].count) {
      return where + ": " + Describe(found) + ", expected " +
             Describe(wanted[i]);
    }
    if (got.day != today && got.day != today - 1)
      return where + ": day " + std::to_string(got.day);
  }
  return std::nullopt;
}

// The numbers after "Total", in the order the lines stand.
std::vector<int64_t> Totals(std::string_view text) {
  // A line gives a total only if a bar follows "Total " and something other than spaces follows
  // that bar; other lines are passed over.
  std::vector<int64_t> totals;
  for (std::string_view line : SplitLines(text)) {
    const size_t total = line.find("Total ");
    if (total == std::string_view::npos) continue;
    // The search starts at the word, not at the line's start, so a bar that opens the row is not
    // mistaken for the one before the number.
    const size_t bar = line.find(kBar, total);
    if (bar == std::string_view::npos) continue;
    const size_t digits = line.find_first_not_of(' ', bar + 1);
    if (digits == std::string_view::npos) continue;
    int64_t value = 0;
    // Parsing stops at the first character that is no digit, such as a closing bar. If no number
    // can be read the value stays 0 and is still added, so later totals keep their positions.
    std::from_chars(line.data() + digits, line.data() + line.size(), value);
    totals.push_back(value);
  }
  return totals;
}

// The number of lines between each table's head and its closing rule.
std::vector<uint64_t> RowCounts(std::string_view text) {
  std::vector<uint64_t> rows;
  bool in_table = false;
  uint64_t lines = 0;
  for (std::string_view line : SplitLines(text)) {
    // Blank lines are not rows, and this test also guards the line[0] below.
    if (line.empty()) continue;
    // A head rule starts the count afresh, so captions above it are left out. A head rule, three
    // lines and a closing rule give 3; a closing rule outside a table is ignored.
    if (line[0] == kHeadRule) {
      in_table = true;
      lines = 0;
    } else if (line[0] == kClosingRule && in_table) {
      rows.push_back(lines);
      in_table = false;
    } else if (in_table) {
      ++lines;
    }
  }
  return rows;
}

}  // namespace

std::optional<std::string> CheckGathering(const std::string& board,
                                          const Expected& expected, int today) {
  for (size_t file = 0; file < kStatisticsFiles.size(); ++file) {
    if (auto problem = CheckFile(board, file, expected, today)) return problem;
  }
  const std::optional<std::string> report = ReadFile(board + "/ZORVIKAN.rpt");
  if (!report) return "cannot read ZORVIKAN.rpt";
  const std::vector<int64_t> totals = Totals(*report);
  // The loop below indexes three totals, so their number must be settled first.
  if (totals.size() != 3) {
    return "ZORVIKAN.rpt has " + std::to_string(totals.size()) +
           " totals, expected 3";
  }
  static constexpr std::array<const char*, 3> kWhat = {"node", "area",
                                                       "destination"};
  for (size_t i = 0; i < 3; ++i) {
    // The cast makes both sides unsigned; a negative total becomes a huge number.
    if (static_cast<uint64_t>(totals[i]) != expected.run_totals[i]) {
      return std::string("ZORVIKAN.rpt ") + kWhat[i] + " total " +
             std::to_string(totals[i]) + ", expected " +
             std::to_string(expected.run_totals[i]);
    }
  }
  return std::nullopt;
}

std::optional<std::string> CheckReport(std::string_view output,
                                       const ExpectedReport& report) {
  const std::vector<int64_t> totals = Totals(output);
  const std::vector<uint64_t> rows = RowCounts(output);
  // Both lists must be as long as the expected tables before the loop may index them together.
  if (totals.size() != report.tables.size() ||
      rows.size() != report.tables.size()) {
    return std::to_string(totals.size()) + " totals and " +
           std::to_string(rows.size()) + " tables, expected " +
           std::to_string(report.tables.size());
  }
  for (size_t i = 0; i < report.tables.size(); ++i) {
    const ExpectedTable& table = report.tables[i];
    if (totals[i] != table.total || rows[i] != table.rows) {
      return "table " + std::to_string(i + 1) + ": total " +
             std::to_string(totals[i]) + " in " + std::to_string(rows[i]) +
             " rows, expected " + std::to_string(table.total) + " in " +
             std::to_string(table.rows);
    }
  }
  return std::nullopt;
}

}  // namespace zorvikan::bench
