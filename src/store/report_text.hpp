// The column rules of the program's printed reports: padding to a column, the
// number form of a count and the percentage text of a share. Depends on the
// standard library only, so any report writer can use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zorvikan::reports {

// A count as reports print it: a space (or "-" for a negative count), the
// decimal digits and one trailing space. Every digit is printed, whatever the
// size.
std::string NumberForm(int64_t value);

// `count` / `total` as a percentage with one decimal, rounded half away from
// zero, then " %": 1 of 16 is "6.3 %", the whole "100.0 %". The share is
// computed exactly in integers. A total of 0 gives "0.0 %" (the table holds
// damaged negative counts that cancel out).
std::string PercentageText(int64_t count, int64_t total);

// Report text built line by line. Columns count from 1 and are counted in
// bytes, which is right for the single-byte code page the reports are in.
class ColumnText {
 public:
  // `line_end` ends every line: "\n" on the screen, "\r\n" in a report file.
  explicit ColumnText(std::string line_end = "\n")
      : line_end_(std::move(line_end)) {}

  // `text` holds no line end.
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  void EndLine();

  // Spaces until the next character goes into `column`. When the output is
  // already past that column the line is ended first and the spaces start
  // from column 1 of the next line.
  void PadTo(int column);

  // Places `text` so that its last character stands in column `last`.
  void WriteEndingAt(int last, std::string_view text);

  // Places the number form of `value` so that its last digit stands in
  // column `last`; the trailing space goes into the column after it.
  void WriteNumberEndingAt(int last, int64_t value);

  // The column the next character goes into.
  int column() const { return column_; }
  const std::string& text() const { return text_; }
  // Hands the text over and starts again at column 1.
  std::string Take();

 private:
  std::string line_end_;
  std::string text_;
  int column_ = 1;
};

}  // namespace zorvikan::reports
