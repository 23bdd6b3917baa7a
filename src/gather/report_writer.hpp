// The tables of the run report: where a row puts its pieces, and the node
// tables, which the inbound and the outbound part print alike. Text is CP437
// bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/report_text.hpp"

namespace zorvikan::gather {

// The run report's text: the shared column rules, every line ended with CR LF.
class ReportText : public store::ColumnText {
 public:
  ReportText() : ColumnText("\r\n") {}
};

// Hands the report's text to its file in pieces as rows are written, so that
// a table of millions of rows is never held whole; the file gets the same
// bytes. The first failed write ends the writing, and Finish reports it.
class ReportSpill {
 public:
  explicit ReportSpill(platform::OutputFile& report) : report_(report) {}

  // Called at a line end: writes the text so far once there is enough.
  void operator()(ReportText& out) {
    if (out.text().size() >= kSpillBytes) Write(out);
  }
  // Writes the rest.
  [[nodiscard]] platform::Status Finish(ReportText& out) {
    Write(out);
    return status_;
  }

 private:
  static constexpr size_t kSpillBytes = size_t{64} << 10;

  void Write(ReportText& out) {
    const std::string text = out.Take();
    if (status_.ok() && !text.empty()) status_ = report_.Write(text);
  }

  platform::OutputFile& report_;
  platform::Status status_;
};

// Where a table's row puts its pieces: the name from `name` (at most
// `name_width` characters of it), the rule before the count, the count's last
// digit, the rule before the percentage, the percentage's last character and
// the closing rule.
struct TableColumns {
  int name;
  size_t name_width;
  int count_rule;
  int count_last;
  int percent_rule;
  int percent_last;
  int right_rule;
};

// The node tables of both report parts, and the echo-area table.
inline constexpr TableColumns kNodeColumns{
    6, std::string_view::npos, 22, 32, 36, 47, 55};
inline constexpr TableColumns kAreaColumns{3, 25, 28, 36, 41, 52, 55};

// One row: the name, the count and its share of `total`.
void WriteTallyRow(ReportText& out, const TableColumns& columns,
                   std::string_view name, uint64_t count, uint64_t total);
// `label` (which ends with the rule before the count), then the total.
void WriteTotalRow(ReportText& out, const TableColumns& columns,
                   std::string_view label, uint64_t total);

// The node table of either report part: its heading of three lines with
// `title` in the first column, and the closing lines with the total.
void WriteNodeTableHead(ReportText& out, std::string_view title);
void WriteNodeTableEnd(ReportText& out, uint64_t total);

}  // namespace zorvikan::gather
