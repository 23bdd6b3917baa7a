// Text rules shared by the run report and the period reports.
#include "store/report_text.hpp"

#include <charconv>
#include <cstdint>

namespace zorvikan::store {
namespace {

// The decimal digits of a non-negative 128-bit value.
std::string Digits(unsigned __int128 value) {
  if (value <= UINT64_MAX) {
    // Most values: 64-bit divisions, not calls into the 128-bit ones.
    char buffer[20];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer,
                                   static_cast<uint64_t>(value));
    (void)ec;  // 20 bytes hold every 64-bit value
    return std::string(buffer, end);
  }
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* begin = end;
  do {
    *--begin = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(begin, end);
}

constexpr std::string_view kBar(&kBoxVertical, 1);

// A rule across the three columns of `table`.
std::string TableRule(const BoxedTable& table, char left, char joint,
                      char right) {
  return BoxRule(left,
                 {static_cast<int>(table.headings[0].size()),
                  static_cast<int>(table.headings[1].size()),
                  static_cast<int>(table.headings[2].size())},
                 joint, right);
}

unsigned __int128 Magnitude(__int128 value) {
  return value < 0 ? static_cast<unsigned __int128>(-value)
                   : static_cast<unsigned __int128>(value);
}

}  // namespace

std::string BoxRule(char left, std::initializer_list<int> widths, char joint,
                    char right) {
  std::string rule(1, left);
  bool first = true;
  for (int width : widths) {
    if (!first) rule += joint;
    first = false;
    rule.append(static_cast<size_t>(width), kBoxHorizontal);
  }
  rule += right;
  return rule;
}

std::string NumberForm(int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 24 bytes hold every 64-bit value
  std::string text;
  if (value >= 0) text += ' ';
  text.append(buffer, end);
  text += ' ';
  return text;
}

std::string PercentageText(int64_t count, int64_t total) {
  if (total == 0) return "0.0 %";
  // Tenths of a percent: count * 1000 / total, rounded half away from zero.
  const unsigned __int128 numerator =
      Magnitude(static_cast<__int128>(count) * 1000);
  const unsigned __int128 denominator = Magnitude(total);
  unsigned __int128 tenths;
  if (numerator <= UINT64_MAX / 2) {
    // The counts of a run or a report: 64-bit arithmetic gives the same.
    const auto n = static_cast<uint64_t>(numerator);
    const auto d = static_cast<uint64_t>(denominator);
    tenths = n / d + (2 * (n % d) >= d ? 1 : 0);
  } else {
    tenths = numerator / denominator;
    if (2 * (numerator % denominator) >= denominator) ++tenths;
  }
  const bool negative = (count < 0) != (total < 0) && tenths != 0;
  std::string text = negative ? "-" : "";
  text += Digits(tenths / 10);
  text += '.';
  text += static_cast<char>('0' + static_cast<int>(tenths % 10));
  text += " %";
  return text;
}

void ColumnText::Write(std::string_view text) {
  text_.append(text);
  column_ += static_cast<int>(text.size());
}

void ColumnText::WriteLine(std::string_view text) {
  Write(text);
  EndLine();
}

void ColumnText::EndLine() {
  text_.append(line_end_);
  column_ = 1;
  if (text_.size() >= kSpillBytes) Flush();
}

void ColumnText::PadTo(int column) {
  if (column_ > column) EndLine();
  if (column_ < column) {
    text_.append(static_cast<size_t>(column - column_), ' ');
    column_ = column;
  }
}

void ColumnText::WriteEndingAt(int last, std::string_view text) {
  PadTo(last + 1 - static_cast<int>(text.size()));
  Write(text);
}

void ColumnText::WriteNumberEndingAt(int last, int64_t value) {
  const std::string form = NumberForm(value);
  // The trailing space stands after the last digit, outside the placement.
  PadTo(last + 2 - static_cast<int>(form.size()));
  Write(form);
}

void ColumnText::Flush() {
  if (!sink_ || text_.empty()) return;
  sink_(text_);
  text_.clear();
}

std::string ColumnText::Take() {
  std::string text = std::move(text_);
  text_.clear();
  column_ = 1;
  return text;
}

void WriteTableHead(ColumnText& out, const BoxedTable& table) {
  out.WriteLine(TableRule(table, kBoxTopLeft, kBoxTeeDown, kBoxTopRight));
  out.Write(kBar);
  for (std::string_view heading : table.headings) {
    out.Write(heading);
    out.Write(kBar);
  }
  out.EndLine();
  out.WriteLine(TableRule(table, kBoxTeeRight, kBoxCross, kBoxTeeLeft));
}

void WriteTableRow(ColumnText& out, const BoxedTable& table,
                   std::string_view name, int64_t count, int64_t total) {
  out.Write(kBar);
  out.PadTo(table.name_at);
  out.Write(name.substr(0, table.name_width));
  out.PadTo(table.RuleAt(1));
  out.Write(kBar);
  out.WriteNumberEndingAt(table.count_last, count);
  out.PadTo(table.RuleAt(2));
  out.Write(kBar);
  out.WriteEndingAt(table.share_last, PercentageText(count, total));
  out.PadTo(table.RuleAt(3));
  out.WriteLine(kBar);
}

void WriteTableEnd(ColumnText& out, const BoxedTable& table, int64_t total) {
  out.WriteLine(TableRule(table, kBoxBottomLeft, kBoxCross, kBoxBottomRight));
  out.PadTo(table.total_at);
  out.Write("Total");
  out.PadTo(table.RuleAt(1));
  out.Write(kBar);
  out.WriteNumberEndingAt(table.count_last, total);
  out.PadTo(table.RuleAt(2));
  out.WriteLine(kBar);
  out.PadTo(table.RuleAt(1));
  out.WriteLine(BoxRule(kBoxBottomLeft,
                        {static_cast<int>(table.headings[1].size())},
                        kBoxHorizontal, kBoxBottomRight));
}

void WriteTitleBox(ColumnText& out, std::string_view title) {
  const int width = static_cast<int>(title.size());
  out.WriteLine(BoxRule(kBoxTopLeft, {width}, kBoxHorizontal, kBoxTopRight));
  out.Write(kBar);
  out.Write(title);
  out.WriteLine(kBar);
  out.WriteLine(
      BoxRule(kBoxBottomLeft, {width}, kBoxHorizontal, kBoxBottomRight));
}

}  // namespace zorvikan::store
