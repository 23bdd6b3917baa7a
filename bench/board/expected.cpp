// The expectations file: one fact a line, fields separated by tabs.
#include "board/expected.hpp"

#include <charconv>

#include "board/board_model.hpp"

namespace zorvikan::bench {
namespace {

// Turns an Expected into lines of tab-separated fields and back. FormatExpected and ParseExpected
// must agree on each line's first field and number of fields, since the parser chooses its branch
// by both. Values are written as they are, so none may hold a tab or a line break. Fields keeps
// empty fields and gives one even for an empty line, which is why the parser may read f[0]
// untested.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Succeeds only when the whole text is one number that fits the type: "", "12x" and an overflowing
// value fail, as does "-1" for an unsigned type.
template <typename Number>
bool ToNumber(std::string_view text, Number& number) {
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), number);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatExpected(const Expected& expected) {
  std::string text;
  auto line = [&text](std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& field : fields) {
      if (!first) text += '\t';
      text += field;
      first = false;
    }
    text += '\n';
  };
  line({"faketime", expected.fake_time});
  line({"today", std::to_string(expected.today)});
  line({"lines", std::to_string(expected.toss_lines),
        std::to_string(expected.packet_lines)});
  line({"before", std::to_string(expected.records_before[0]),
        std::to_string(expected.records_before[1]),
        std::to_string(expected.records_before[2])});
  line({"totals", std::to_string(expected.run_totals[0]),
        std::to_string(expected.run_totals[1]),
        std::to_string(expected.run_totals[2])});
  // Files are numbered from 1 in the text, and records keep their order because CheckFile compares
  // by position. A tally of 40000 in vtraf2.dat for network 2 starts "append", 2, 40000, 2, and
  // the name comes last.
  for (size_t file = 0; file < expected.appended.size(); ++file) {
    for (const ExpectedRecord& record : expected.appended[file]) {
      line({"append", std::to_string(file + 1), std::to_string(record.count),
            record.network, record.name});
    }
  }
  for (const ExpectedReport& report : expected.reports) {
    // Built by hand because the number of fields varies: two, then a pair for each table, so one
    // table makes four fields and two make six.
    text += "report\t" + report.command_tail;
    for (const ExpectedTable& table : report.tables) {
      text += "\t" + std::to_string(table.total) + "\t" +
              std::to_string(table.rows);
    }
    text += '\n';
  }
  return text;
}

std::optional<Expected> ParseExpected(std::string_view text) {
  Expected expected;
  for (std::string_view line : SplitLines(text)) {
    const std::vector<std::string_view> f = Fields(line);
    const std::string_view kind = f[0];
    bool ok = true;
    if (kind == "faketime" && f.size() == 2) {
      expected.fake_time = f[1];
    } else if (kind == "today" && f.size() == 2) {
      ok = ToNumber(f[1], expected.today);
    } else if (kind == "lines" && f.size() == 3) {
      ok = ToNumber(f[1], expected.toss_lines) &&
           ToNumber(f[2], expected.packet_lines);
    } else if ((kind == "before" || kind == "totals") && f.size() == 4) {
      // Both lines fill an array of three unsigned numbers, so one reference serves either.
      auto& numbers =
          kind == "before" ? expected.records_before : expected.run_totals;
      for (size_t i = 0; i < 3; ++i) ok = ok && ToNumber(f[i + 1], numbers[i]);
    } else if (kind == "append" && f.size() == 5) {
      size_t file = 0;
      ExpectedRecord record;
      // The range is tested before file - 1 is used as an index; 0 would wrap round.
      ok = ToNumber(f[1], file) && file >= 1 && file <= 3 &&
           ToNumber(f[2], record.count);
      record.network = f[3];
      record.name = f[4];
      if (ok) expected.appended[file - 1].push_back(std::move(record));
    } else if (kind == "report" && f.size() >= 4 && f.size() % 2 == 0) {
      ExpectedReport report;
      report.command_tail = f[1];
      // The branch has made sure of an even number of fields, at least four, so each total has its
      // row count beside it.
      for (size_t i = 2; i + 1 < f.size(); i += 2) {
        ExpectedTable table;
        ok =
            ok && ToNumber(f[i], table.total) && ToNumber(f[i + 1], table.rows);
        report.tables.push_back(table);
      }
      expected.reports.push_back(std::move(report));
    } else if (!line.empty()) {
      // An unknown kind or a wrong number of fields rejects the whole text, while an empty line is
      // passed over. A kind that never appears leaves its default value.
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  return expected;
}

}  // namespace zorvikan::bench
