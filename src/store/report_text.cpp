// Text rules shared by the run report and the period reports.
#include "store/report_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace zorvikan::store {
namespace {

// The decimal digits of a non-negative 128-bit value, written at `out` (40
// bytes hold them); their end.
char* WriteDigits(unsigned __int128 value, char* out) {
  if (value <= UINT64_MAX) {
    // Most values: 64-bit divisions, not calls into the 128-bit ones.
    return std::to_chars(out, out + 20, static_cast<uint64_t>(value)).ptr;
  }
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* begin = end;
  do {
    *--begin = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::copy(begin, end, out);
}

// The most bytes of a percentage text: a sign, 39 digits, the point, its
// digit and " %".
constexpr size_t kPercentageBytes = 44;

unsigned __int128 Magnitude(__int128 value) {
  return value < 0 ? static_cast<unsigned __int128>(-value)
                   : static_cast<unsigned __int128>(value);
}

// PercentageText written at `out` (kPercentageBytes hold it); its end.
char* WritePercentage(int64_t count, int64_t total, char* out) {
  if (total == 0) {
    constexpr std::string_view kNothing = "0.0 %";
    return std::copy(kNothing.begin(), kNothing.end(), out);
  }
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
  if ((count < 0) != (total < 0) && tenths != 0) *out++ = '-';
  out = WriteDigits(tenths / 10, out);
  *out++ = '.';
  *out++ = static_cast<char>('0' + static_cast<int>(tenths % 10));
  *out++ = ' ';
  *out++ = '%';
  return out;
}

// The most bytes of a number form: a space or a sign, 19 digits and a space.
constexpr size_t kNumberFormBytes = 21;

// NumberForm written at `out` (kNumberFormBytes hold it); its end.
char* WriteNumberForm(int64_t value, char* out) {
  if (value >= 0) *out++ = ' ';
  out = std::to_chars(out, out + 20, value).ptr;
  *out++ = ' ';
  return out;
}

// A table row built apart, the columns counted as ColumnText counts them,
// and handed over in one piece; one that does not fit is built again the
// slow way.
class RowText {
 public:
  RowText(std::string_view line_end, int column)
      : line_end_(line_end), column_(column) {}

  void Write(std::string_view text) {
    if (!Fits(text.size())) return;
    std::copy(text.begin(), text.end(), bytes_.data() + size_);
    size_ += text.size();
    column_ += static_cast<int>(text.size());
  }
  void PadTo(int column) {
    if (column_ > column) EndLine();
    if (column_ < column) {
      const auto spaces = static_cast<size_t>(column - column_);
      if (!Fits(spaces)) return;
      std::fill_n(bytes_.data() + size_, spaces, ' ');
      size_ += spaces;
      column_ = column;
    }
  }
  void EndLine() {
    if (!Fits(line_end_.size())) return;
    std::copy(line_end_.begin(), line_end_.end(), bytes_.data() + size_);
    size_ += line_end_.size();
    column_ = 1;
  }

  bool whole() const { return whole_; }
  std::string_view text() const { return {bytes_.data(), size_}; }
  int column() const { return column_; }

 private:
  bool Fits(size_t more) {
    whole_ = whole_ && more <= bytes_.size() - size_;
    return whole_;
  }

  std::string_view line_end_;
  std::array<char, 512> bytes_;
  size_t size_ = 0;
  int column_;
  bool whole_ = true;
};

// One row of `table`, written to `out`: a ColumnText or a RowText.
template <typename Out>
void WriteRow(Out& out, const BoxedTable& table, std::string_view name,
              int64_t count, int64_t total) {
  constexpr std::string_view bar(&kBoxVertical, 1);
  out.Write(bar);
  out.PadTo(table.name_at);
  out.Write(name.substr(0, table.name_width));
  out.PadTo(table.RuleAt(1));
  out.Write(bar);
  char number[kNumberFormBytes];
  const std::string_view form(number, WriteNumberForm(count, number));
  // The trailing space stands after the last digit, outside the placement.
  out.PadTo(table.count_last + 2 - static_cast<int>(form.size()));
  out.Write(form);
  out.PadTo(table.RuleAt(2));
  out.Write(bar);
  char percentage[kPercentageBytes];
  const std::string_view share(percentage,
                               WritePercentage(count, total, percentage));
  out.PadTo(table.share_last + 1 - static_cast<int>(share.size()));
  out.Write(share);
  out.PadTo(table.RuleAt(3));
  out.Write(bar);
  out.EndLine();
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
  char form[kNumberFormBytes];
  return std::string(form, WriteNumberForm(value, form));
}

std::string PercentageText(int64_t count, int64_t total) {
  char text[kPercentageBytes];
  return std::string(text, WritePercentage(count, total, text));
}

void ColumnText::Write(std::string_view text) {
  text_.append(text);
  column_ += static_cast<int>(text.size());
}

void ColumnText::WriteLine(std::string_view text) {
  Write(text);
  EndLine();
}

void ColumnText::Append(std::string_view text, int column) {
  text_.append(text);
  column_ = column;
  if (text_.size() >= kSpillBytes && text.ends_with(line_end_)) Flush();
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
  RowText row(out.line_end(), out.column());
  WriteRow(row, table, name, count, total);
  if (row.whole()) {
    out.Append(row.text(), row.column());
  } else {
    WriteRow(out, table, name, count, total);
  }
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
