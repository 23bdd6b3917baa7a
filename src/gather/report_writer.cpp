// Column rules and node tables of the run report.
#include "gather/report_writer.hpp"

#include <charconv>

namespace zorvikan::gather {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBar = "\xB3";

void AppendDecimal(std::string& out, uint64_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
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

std::string NumberForm(uint64_t count) {
  std::string form(1, ' ');
  AppendDecimal(form, count);
  form += ' ';
  return form;
}

std::string PercentageText(uint64_t count, uint64_t total) {
  uint64_t tenths = 0;
  if (total != 0) {
    // Tenths of a percent, rounded half up: (count * 1000 / total) + 1/2.
    const auto exact = static_cast<unsigned __int128>(count) * 2000 + total;
    tenths = static_cast<uint64_t>(exact /
                                   (static_cast<unsigned __int128>(total) * 2));
  }
  std::string text;
  AppendDecimal(text, tenths / 10);
  text += '.';
  text += static_cast<char>('0' + tenths % 10);
  text += " %";
  return text;
}

void ReportText::Write(std::string_view text) {
  text_.append(text);
  column_ += static_cast<int>(text.size());
}

void ReportText::WriteLine(std::string_view text) {
  Write(text);
  EndLine();
}

void ReportText::EndLine() {
  text_.append(kLineEnd);
  column_ = 1;
}

void ReportText::PadTo(int column) {
  if (column_ > column) EndLine();
  if (column > column_) {
    text_.append(static_cast<size_t>(column - column_), ' ');
    column_ = column;
  }
}

void ReportText::WriteEndingAt(int last, std::string_view text) {
  PadTo(last + 1 - static_cast<int>(text.size()));
  Write(text);
}

void ReportText::WriteNumberEndingAt(int last, uint64_t count) {
  const std::string form = NumberForm(count);
  // The trailing space does not count towards the placement.
  PadTo(last + 2 - static_cast<int>(form.size()));
  Write(form);
}

void WriteTallyRow(ReportText& out, const TableColumns& columns,
                   std::string_view name, uint64_t count, uint64_t total) {
  out.Write(kBar);
  out.PadTo(columns.name);
  out.Write(name.substr(0, columns.name_width));
  out.PadTo(columns.count_rule);
  out.Write(kBar);
  out.WriteNumberEndingAt(columns.count_last, count);
  out.PadTo(columns.percent_rule);
  out.Write(kBar);
  out.WriteEndingAt(columns.percent_last, PercentageText(count, total));
  out.PadTo(columns.right_rule);
  out.WriteLine(kBar);
}

void WriteTotalRow(ReportText& out, const TableColumns& columns,
                   std::string_view label, uint64_t total) {
  out.Write(label);
  out.WriteNumberEndingAt(columns.count_last, total);
  out.PadTo(columns.percent_rule);
  out.WriteLine(kBar);
}

void WriteNodeTableHead(ReportText& out, std::string_view title) {
  out.WriteLine(BoxRule(kBoxTopLeft, {20, 13, 18}, kBoxTeeDown, kBoxTopRight));
  std::string heading(1, kBoxVertical);
  heading += title;
  heading += "\xB3  # Tossed   \xB3  % of Total      \xB3";
  out.WriteLine(heading);
  out.WriteLine(BoxRule(kBoxTeeRight, {20, 13, 18}, kBoxCross, kBoxTeeLeft));
}

void WriteNodeTableEnd(ReportText& out, uint64_t total) {
  out.WriteLine(
      BoxRule(kBoxBottomLeft, {20, 13, 18}, kBoxCross, kBoxBottomRight));
  WriteTotalRow(out, kNodeColumns, "               Total \xB3", total);
  out.WriteLine("                     " +
                BoxRule(kBoxBottomLeft, {13}, ' ', kBoxBottomRight));
}

}  // namespace zorvikan::gather
