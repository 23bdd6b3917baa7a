// Sorting, cutting and printing the rows of a report.
#include "reports/report_output.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "store/report_text.hpp"

namespace zorvikan::reports {
namespace {

using platform::Charset;

// A row whose range sums to zero can still matter: periods of +5 and -5 cancel out in the count,
// and a name seen only in the previous period has to show its fall.
bool HasSomething(const TallyRow& row) {
  if (row.count != 0 || row.previous != 0) return true;
  return std::any_of(row.periods.begin(), row.periods.end(),
                     [](int64_t n) { return n != 0; });
}

// Adds only the summed fields; name, network, first record and last day of `sum` stay as they are.
// A shorter period list in `sum` is first widened with zeros, so a fresh TallyRow works as a
// starting value.
void AddInto(TallyRow& sum, const TallyRow& row) {
  sum.count += row.count;
  sum.previous += row.previous;
  if (sum.periods.size() < row.periods.size())
    sum.periods.resize(row.periods.size(), 0);
  for (size_t i = 0; i < row.periods.size(); ++i)
    sum.periods[i] += row.periods[i];
}

// With exactly one network asked for, the table's title already names it, so the column would
// repeat itself. An empty list stands for all networks and keeps the column.
bool NetworkColumn(const ReportLook& look) { return look.networks.size() != 1; }

std::string NetworkCell(const std::string& id, const ReportLook& look) {
  auto named = look.network_names.find(id);
  if (named == look.network_names.end()) return id;
  return id + " " + named->second;
}

std::string NetworkName(const std::string& id, const ReportLook& look) {
  auto named = look.network_names.find(id);
  return named == look.network_names.end() ? std::string() : named->second;
}

// Zero gets no sign, and std::to_string supplies the minus of a negative value itself.
std::string Signed(int64_t value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

// The change of the last period against the one before it.
std::string ChangePercent(int64_t last, int64_t previous) {
  // Nothing can be a percentage of zero: a rise from zero reads "new", and zero to zero leaves the
  // cell blank.
  if (previous == 0) return last == 0 ? "" : "new";
  const int64_t diff = last - previous;
  // Both arguments go in as magnitudes and the sign is put in front afterwards. From 10 to 15 this
  // asks for 5 of 10 and prefixes "+"; from 10 to 5 it asks for the same share and prefixes "-".
  const std::string share = store::PercentageText(
      diff < 0 ? -diff : diff, previous < 0 ? -previous : previous);
  return (diff > 0 ? "+" : diff < 0 ? "-" : "") + share;
}

std::string KindTitle(Kind kind) {
  switch (kind) {
    case Kind::Areas:
      return "Echo areas";
    case Kind::Sources:
      return "Source nodes";
    case Kind::Destinations:
      return "Destination nodes";
  }
  return "";
}

std::string RangeText(const DayRange& range) {
  return IsoDate(range.first) + " to " + IsoDate(range.last) + " (" +
         std::to_string(range.Days()) +
         (range.Days() == 1 ? " day)" : " days)");
}

std::string NetworksText(const ReportLook& look) {
  if (look.networks.empty()) return "every network";
  std::string text = look.networks.size() == 1 ? "network " : "networks ";
  for (size_t i = 0; i < look.networks.size(); ++i) {
    if (i > 0) text += ", ";
    text += NetworkCell(look.networks[i], look);
  }
  return text;
}

// --- the boxed table ---

struct Column {
  std::string heading;
  bool numeric = false;
  // Such cells are converted to the output charset when drawn, and only these columns may be
  // narrowed to fit the width limit.
  bool file_text = false;  // names and network names: bytes from the files
  // Counted in code page 437 bytes, one per character on screen, without the blank on either side.
  // FitWidths fills it in, so it must run before Rule or Cut use it.
  size_t width = 0;
  // The narrowest FitWidths may make the column; it is raised to the heading's length there, so
  // headings are not cut.
  size_t min_width = 0;
};

struct Table {
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;  // code page 437 cells
  // Must not exceed the number of rows, since DrawTable subtracts it from that. BuildTable adds
  // one total as its last row, which matches the default.
  size_t total_rows = 1;  // the last rows, under their own rule
};

// The 2 extra characters per column cover the blanks DrawTable puts on both sides of a cell; the
// two must change together or the joints no longer meet the bars.
std::string Rule(const Table& table, char left, char joint, char right) {
  std::string line(1, left);
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (c > 0) line += joint;
    line += std::string(table.columns[c].width + 2, store::kBoxHorizontal);
  }
  line += right;
  return line;
}

// The "~" takes the last place of the width, so "abcdef" cut to 4 becomes "abc~". Width 0 is
// handled apart because width - 1 would wrap round to a huge unsigned value.
std::string Cut(const std::string& cell, size_t width) {
  if (cell.size() <= width) return cell;
  if (width == 0) return "";
  return cell.substr(0, width - 1) + "~";
}

// Gives each column the width of its longest cell or heading, then narrows text columns until a
// line fits `limit`; 0 means no limit. If the columns reach their minimum first, the line stays
// longer than the limit.
void FitWidths(Table& table, size_t limit) {
  for (Column& column : table.columns) {
    column.width = column.heading.size();
    column.min_width = std::max(column.min_width, column.heading.size());
  }
  for (const auto& row : table.rows) {
    // Cells are matched to columns by index, so a row must not hold more cells than there are
    // columns.
    for (size_t c = 0; c < row.size(); ++c)
      table.columns[c].width = std::max(table.columns[c].width, row[c].size());
  }
  if (limit == 0) return;
  // One bar opens the line, and each column adds its width, two blanks and a closing bar. Widths
  // 10 and 5 make 1 + 13 + 8 = 22.
  size_t line = 1;
  for (const Column& column : table.columns) line += column.width + 3;
  auto shrink = [&](Column& column) {
    // Both tests also protect the unsigned subtractions below from wrapping.
    if (line <= limit || column.width <= column.min_width) return;
    // Takes the excess or the column's slack, whichever is less. With a line of 22, a limit of 20,
    // a width of 10 and a minimum of 6, it cuts min(2, 4) = 2 and leaves 8.
    const size_t cut = std::min(line - limit, column.width - column.min_width);
    column.width -= cut;
    line -= cut;
  };
  // The name column gives way first, then the network column; numbers never.
  std::vector<Column*> texts;
  for (Column& column : table.columns) {
    // Inserting at the front reverses the table's order, which is what puts the name, added after
    // the network, ahead of it. The pointers stay valid because the column list does not grow
    // here.
    if (column.file_text) texts.insert(texts.begin(), &column);
  }
  for (Column* column : texts) shrink(*column);
}

std::string DrawTable(Table& table, const ReportLook& look) {
  FitWidths(table, look.width);
  auto encode = [&](const std::string& cp437) {
    return platform::EncodeCp437(cp437, look.charset, look.terminal);
  };
  const std::string bar = encode(std::string(1, store::kBoxVertical));
  auto line = [&](const std::vector<std::string>& cells) {
    std::string out = bar;
    for (size_t c = 0; c < table.columns.size(); ++c) {
      const Column& column = table.columns[c];
      // Cutting and padding are worked out on the code page 437 bytes, before conversion, because
      // a converted character may take several bytes and its byte count would no longer match its
      // place on screen.
      const std::string cell = Cut(cells[c], column.width);
      // Cut guarantees that the cell is no longer than the column, so this subtraction cannot
      // wrap.
      const std::string pad(column.width - cell.size(), ' ');
      const std::string text =
          column.file_text
              ? platform::NameInCharset(cell, look.charset, look.terminal)
              : cell;
      out += ' ';
      out += column.numeric ? pad + text : text + pad;
      out += ' ';
      out += bar;
    }
    return out + "\n";
  };
  std::vector<std::string> headings;
  for (const Column& column : table.columns) headings.push_back(column.heading);
  std::string out = encode(Rule(table, store::kBoxTopLeft, store::kBoxTeeDown,
                                store::kBoxTopRight)) +
                    "\n" + line(headings);
  const std::string middle =
      encode(Rule(table, store::kBoxTeeRight, store::kBoxCross,
                  store::kBoxTeeLeft)) +
      "\n";
  out += middle;
  const size_t body = table.rows.size() - table.total_rows;
  for (size_t r = 0; r < table.rows.size(); ++r) {
    // With only the total row present, the rule under the headings already separates it, and a
    // second one would follow directly.
    if (r == body && body > 0) out += middle;
    out += line(table.rows[r]);
  }
  out += encode(Rule(table, store::kBoxBottomLeft, store::kBoxTeeUp,
                     store::kBoxBottomRight)) +
         "\n";
  return out;
}

// The columns set up here and the cells pushed by `add` must stay in the same order and number,
// since DrawTable pairs them by index. Both depend on the same `network` and `trend` flags.
Table BuildTable(const RangeTally& tally, const ReportRows& rows,
                 const ReportLook& look) {
  Table table;
  const bool network = NetworkColumn(look);
  const bool trend = tally.grouping != Grouping::None;
  if (network) table.columns.push_back({"Network", false, true, 0, 7});
  table.columns.push_back(
      {std::string(FactsOf(tally.kind).heading), false, true, 0, 6});
  if (trend) {
    for (const DayRange& period : tally.periods.columns)
      table.columns.push_back(
          {PeriodLabel(period, tally.grouping), true, false, 0, 0});
    table.columns.push_back({"Total", true, false, 0, 0});
    table.columns.push_back({"Change", true, false, 0, 0});
    table.columns.push_back({"%", true, false, 0, 0});
  } else {
    table.columns.push_back({"Count", true, false, 0, 0});
    table.columns.push_back({"% of total", true, false, 0, 0});
  }
  auto add = [&](const std::string& network_cell, const std::string& name,
                 const TallyRow& row, int64_t total) {
    std::vector<std::string> cells;
    if (network) cells.push_back(network_cell);
    cells.push_back(name);
    if (trend) {
      for (int64_t n : row.periods) cells.push_back(std::to_string(n));
      cells.push_back(std::to_string(row.count));
      // Change and "%" compare the last column with the period just before it, not with the first
      // column or the row's total.
      const int64_t last = row.periods.empty() ? 0 : row.periods.back();
      cells.push_back(Signed(last - row.previous));
      cells.push_back(ChangePercent(last, row.previous));
    } else {
      cells.push_back(std::to_string(row.count));
      cells.push_back(store::PercentageText(row.count, total));
    }
    table.rows.push_back(std::move(cells));
  };
  for (const TallyRow& row : rows.rows)
    add(NetworkCell(row.network, look), row.name, row, tally.total);
  if (rows.others) add("", "others", *rows.others, tally.total);
  // The totals come from the tally rather than from the rows shown, so cutting the list does not
  // alter them or the percentages based on them.
  TallyRow total;
  total.count = tally.total;
  total.previous = tally.previous_total;
  total.periods = tally.period_totals;
  add("", "Total", total, tally.total);
  return table;
}

// --- CSV and TSV ---

std::string TsvField(std::string text) {
  // Tab-separated fields are written without quoting, so a tab or line break inside a name would
  // split the row; each is replaced by one "?".
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = '?';
  }
  return text;
}

// Whether a name is printable ASCII that a CSV or TSV field holds as it is:
// every charset writes those bytes unchanged, and none needs quoting.
bool PlainField(std::string_view text, bool csv) {
  for (char c : text) {
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they are below
    // 0x20, otherwise above 0x7E.
    if (c < 0x20 || c > 0x7E || (csv && (c == ',' || c == '"'))) return false;
  }
  // A blank at either end makes CsvField quote the text, so it cannot take the short way in CSV;
  // in TSV it can.
  return !csv || text.empty() || (text.front() != ' ' && text.back() != ' ');
}

// Writes a header line, the rows and, if names were cut, an "others" row. Unlike the table and the
// JSON it has no total row, so a reader adding up the count column does not count anything twice.
std::string Delimited(const RangeTally& tally, const ReportRows& rows,
                      const ReportLook& look) {
  const bool csv = look.format == ReportFormat::Csv;
  const std::string separator = csv ? "," : "\t";
  const std::string line_end = csv ? "\r\n" : "\n";
  auto field = [&](const std::string& text) {
    // Runs on text already converted to the output charset, so quoting or replacing looks at the
    // characters that are really written.
    return csv ? CsvField(text) : TsvField(text);
  };
  auto name = [&](const std::string& cp437) {
    return platform::NameInCharset(cp437, look.charset, false);
  };
  std::string out = "network" + separator + "network_name" + separator + "name";
  for (const DayRange& period : tally.periods.columns)
    out += separator + PeriodLabel(period, tally.grouping);
  out += separator + "count" + line_end;
  // The network and its name lead every row: written once per network.
  std::map<std::string, std::string> leads;
  auto add = [&](const std::string& network, const std::string& row_name,
                 const TallyRow& row) {
    auto lead = leads.find(network);
    // The first row of a network builds its converted "id, name," prefix, and later rows reuse it.
    // The others row has an empty network and gets an entry of its own.
    if (lead == leads.end()) [[unlikely]] {
      lead = leads
                 .emplace(network, field(name(network)) + separator +
                                       field(name(NetworkName(network, look))) +
                                       separator)
                 .first;
    }
    out += lead->second;
    if (PlainField(row_name, csv)) {
      out += row_name;
    } else {
      out += field(name(row_name));
    }
    // The row's periods must match the header's period columns in number and order, or the count
    // lands under the wrong heading.
    for (int64_t n : row.periods) {
      out += separator;
      AppendNumber(out, n);
    }
    out += separator;
    AppendNumber(out, row.count);
    out += line_end;
  };
  for (const TallyRow& row : rows.rows) add(row.network, row.name, row);
  if (rows.others) add("", "others", *rows.others);
  return out;
}

// --- JSON ---

std::string Json(const RangeTally& tally, const ReportRows& rows,
                 const ReportLook& look) {
  using Json = nlohmann::ordered_json;
  // Text goes into the document as UTF-8 whatever the output charset, as the JSON library expects;
  // the charset only decides the escaping when the document is dumped.
  auto text = [](const std::string& cp437) {
    return platform::Cp437NameToUtf8(cp437);
  };
  const bool trend = tally.grouping != Grouping::None;
  // An ordered_json object keeps its keys in the order they are first assigned, so the order of
  // these statements is the order in the output.
  Json document;
  document["kind"] = std::string(FactsOf(tally.kind).plural);
  document["range"] = {{"first", IsoDate(tally.range.first)},
                       {"last", IsoDate(tally.range.last)},
                       {"days", tally.range.Days()}};
  Json networks = Json::array();
  for (const std::string& id : look.networks) networks.push_back(text(id));
  // An empty filter means all networks, which null states; an empty array could be read as none.
  document["networks"] = networks.empty() ? Json(nullptr) : networks;
  if (trend) {
    // Indexed by the numeric value of the grouping, so the entries must follow the order of that
    // enum. The empty first entry is not reached, as this branch needs a grouping.
    static constexpr const char* kGroupings[] = {"", "day", "week", "month"};
    document["by"] = kGroupings[static_cast<size_t>(tally.grouping)];
    Json periods = Json::array();
    for (const DayRange& period : tally.periods.columns)
      periods.push_back(
          {{"first", IsoDate(period.first)}, {"last", IsoDate(period.last)}});
    document["periods"] = periods;
    document["previous"] = {{"first", IsoDate(tally.periods.previous.first)},
                            {"last", IsoDate(tally.periods.previous.last)}};
  }
  // Shared by the rows, the others and the total, so all three carry the same number fields.
  auto sums = [&](Json& object, const TallyRow& row) {
    object["count"] = row.count;
    if (trend) {
      object["periods"] = row.periods;
      object["previous"] = row.previous;
    }
  };
  Json list = Json::array();
  for (const TallyRow& row : rows.rows) {
    Json object;
    object["network"] = text(row.network);
    const std::string network_name = NetworkName(row.network, look);
    // A network without a known name gives null, keeping the key present in each row.
    object["network_name"] =
        network_name.empty() ? Json(nullptr) : Json(text(network_name));
    object["name"] = text(row.name);
    object["first_record"] = row.first_record;
    sums(object, row);
    list.push_back(std::move(object));
  }
  document["rows"] = std::move(list);
  if (rows.others) {
    Json others;
    others["names"] = rows.others_names;
    sums(others, *rows.others);
    document["others"] = std::move(others);
  } else {
    document["others"] = nullptr;
  }
  Json totals;
  TallyRow total;
  total.count = tally.total;
  total.previous = tally.previous_total;
  total.periods = tally.period_totals;
  sums(totals, total);
  document["total"] = std::move(totals);
  // ASCII output escapes every other character; the names read back the same.
  return document.dump(2, ' ', look.charset == Charset::Ascii) + "\n";
}

}  // namespace

namespace {

// The positions of `rows` in the order asked for; positions move where rows
// (strings and vectors each) would.
void SortPositions(const std::vector<TallyRow>& rows,
                   std::vector<size_t>& positions, SortOrder order) {
  // Sorts the positions while comparing the rows they point to; `rows` itself is not touched.
  auto by = [&](auto less) {
    std::stable_sort(
        positions.begin(), positions.end(),
        [&](size_t a, size_t b) { return less(rows[a], rows[b]); });
  };
  switch (order) {
    case SortOrder::Count: {
      // Counts are compared beside their positions, the rows read only for
      // ties.
      struct Keyed {
        int64_t count;
        size_t position;
      };
      std::vector<Keyed> keyed;
      keyed.reserve(positions.size());
      for (size_t at : positions) keyed.push_back({rows[at].count, at});
      // Highest count first, ties by name and then network, ascending. Counts 5, 9, 5 with names
      // b, c, a come out as c, a, b. Strings compare by byte value, so capital ASCII letters stand
      // before small ones.
      std::stable_sort(
          keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            if (a.count != b.count) return a.count > b.count;
            const TallyRow& x = rows[a.position];
            const TallyRow& y = rows[b.position];
            return std::tie(x.name, x.network) < std::tie(y.name, y.network);
          });
      for (size_t i = 0; i < keyed.size(); ++i)
        positions[i] = keyed[i].position;
      break;
    }
    case SortOrder::Name:
      by([](const TallyRow& a, const TallyRow& b) {
        return std::tie(a.name, a.network) < std::tie(b.name, b.network);
      });
      break;
    case SortOrder::First: {
      auto earlier = [&](size_t a, size_t b) {
        return rows[a].first_record < rows[b].first_record;
      };
      // A tally's rows stand in this order already.
      if (!std::is_sorted(positions.begin(), positions.end(), earlier))
        std::stable_sort(positions.begin(), positions.end(), earlier);
      break;
    }
  }
}

// The positions of the rows with something to show, in the order asked for.
std::vector<size_t> ShownOrder(const std::vector<TallyRow>& rows,
                               SortOrder order) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (HasSomething(rows[i])) positions.push_back(i);
  }
  SortPositions(rows, positions, order);
  return positions;
}

// The rows at `positions` from `shown` on, summed into one.
TallyRow OthersOf(const std::vector<TallyRow>& rows,
                  const std::vector<size_t>& positions, size_t shown,
                  size_t columns) {
  // The network stays empty, and the periods are set to the full number of columns up front so
  // that the row always fills a trend table.
  TallyRow others;
  others.name = "others";
  others.periods.assign(columns, 0);
  for (size_t i = shown; i < positions.size(); ++i)
    AddInto(others, rows[positions[i]]);
  return others;
}

// Puts rows[order[k]] at k for every k, in place: `order` holds each
// position once.
void Permute(std::vector<TallyRow>& rows, std::vector<size_t> order) {
  // Follows each cycle of the permutation, holding one row aside and moving the others straight to
  // their places. For rows A B C and order 2, 0, 1: A is held, C moves to 0, B to 2, and A lands
  // at 1, giving C A B. `order` must be as long as `rows`; a repeated position could keep the
  // inner loop from ending.
  for (size_t start = 0; start < rows.size(); ++start) {
    if (order[start] == start) continue;
    TallyRow held = std::move(rows[start]);
    size_t at = start;
    for (;;) {
      const size_t from = order[at];
      // Marks this place as done, so the outer loop skips it when it gets there. `order` is taken
      // by value because it is used up this way.
      order[at] = at;
      if (from == start) {
        rows[at] = std::move(held);
        break;
      }
      rows[at] = std::move(rows[from]);
      at = from;
    }
  }
}

}  // namespace

// Reorders all rows, including those with nothing to show, which SelectRows and TakeRows leave
// out.
void SortRows(std::vector<TallyRow>& rows, SortOrder order) {
  std::vector<size_t> positions(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) positions[i] = i;
  SortPositions(rows, positions, order);
  Permute(rows, std::move(positions));
}

// Copies the chosen rows and leaves the tally unchanged, so it can be called again with another
// order or limit; TakeRows avoids the copies by using up the tally's rows.
ReportRows SelectRows(const RangeTally& tally, SortOrder order,
                      std::optional<size_t> top) {
  const std::vector<size_t> positions = ShownOrder(tally.rows, order);
  // A limit above the number of rows is lowered to it, and a limit of 0 shows no row and sums them
  // all into the others.
  const size_t shown =
      top ? std::min(*top, positions.size()) : positions.size();
  ReportRows selected;
  selected.rows.reserve(shown);
  for (size_t i = 0; i < shown; ++i)
    selected.rows.push_back(tally.rows[positions[i]]);
  if (shown < positions.size()) {
    selected.others =
        OthersOf(tally.rows, positions, shown, tally.periods.columns.size());
    selected.others_names = positions.size() - shown;
  }
  return selected;
}

// Gives the same result as SelectRows but moves the rows out of the tally, leaving its row list
// empty. The totals, range and period columns stay, and rendering still needs them.
ReportRows TakeRows(RangeTally& tally, SortOrder order,
                    std::optional<size_t> top) {
  std::vector<size_t> positions = ShownOrder(tally.rows, order);
  const size_t shown =
      top ? std::min(*top, positions.size()) : positions.size();
  // Taken before the rows with nothing to show are appended to `positions`, so it still marks
  // where the rows that count end.
  const size_t counted = positions.size();
  // The rows in the order shown, then those with nothing to show.
  std::vector<char> placed(tally.rows.size(), 0);
  // Permute needs each position exactly once, so the rows ShownOrder left out have to be added at
  // the end.
  for (size_t at : positions) placed[at] = 1;
  for (size_t i = 0; i < tally.rows.size(); ++i) {
    if (placed[i] == 0) positions.push_back(i);
  }
  Permute(tally.rows, std::move(positions));
  ReportRows selected;
  if (shown < counted) {
    // The rows now stand in the order shown, so position i is simply i. With 5 rows, 1 of them
    // empty, and a limit of 2, `counted` is 4, rows 2 and 3 are summed into the others, and
    // `others_names` is 2.
    std::vector<size_t> rest(counted);
    for (size_t i = 0; i < counted; ++i) rest[i] = i;
    selected.others =
        OthersOf(tally.rows, rest, shown, tally.periods.columns.size());
    selected.others_names = counted - shown;
  }
  // Must come after OthersOf, which still reads the rows dropped here.
  tally.rows.erase(tally.rows.begin() + static_cast<std::ptrdiff_t>(shown),
                   tally.rows.end());
  selected.rows = std::move(tally.rows);
  tally.rows = {};
  return selected;
}

// Quotes only where needed: for a comma, a quote, a line break or a blank at either end. Quotes
// inside are doubled, so say "hi" becomes "say ""hi""". PlainField must not accept anything this
// would quote.
std::string CsvField(std::string_view text) {
  const bool quote =
      text.find_first_of(",\"\r\n") != std::string_view::npos ||
      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string RenderReport(const RangeTally& tally, const ReportRows& rows,
                         const ReportLook& look) {
  switch (look.format) {
    case ReportFormat::Table: {
      Table table = BuildTable(tally, rows, look);
      const std::string title = KindTitle(tally.kind) + ", " +
                                RangeText(tally.range) + ", " +
                                NetworksText(look);
      // The title may contain network names in code page 437, so it is converted like the names in
      // the table. It is not cut to the width limit.
      return platform::NameInCharset(title, look.charset, look.terminal) +
             "\n" + DrawTable(table, look);
    }
    case ReportFormat::Csv:
    case ReportFormat::Tsv:
      return Delimited(tally, rows, look);
    case ReportFormat::Json:
      return Json(tally, rows, look);
  }
  // Reached only if the format holds a value outside the enum.
  return "";
}

}  // namespace zorvikan::reports
