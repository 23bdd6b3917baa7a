// The run report's text and its tables: the node tables, which the inbound
// and the outbound part print alike, and the echo-area table. Text is CP437
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "store/report_text.hpp"

namespace zorvikan::gather {

// The run report's text, every line ended with CR LF, written to `report` in
// pieces as lines end. The first failed write ends the writing, and Finish
// reports it.
class ReportText : public store::ColumnText {
 public:
  explicit ReportText(platform::OutputFile& report)
      : ColumnText("\r\n", [this, &report](std::string_view text) {
          if (status_.ok()) status_ = report.Write(text);
        }) {}
  ReportText(const ReportText&) = delete;
  ReportText& operator=(const ReportText&) = delete;

  // Writes the rest.
  [[nodiscard]] platform::Status Finish() {
    Flush();
    return status_;
  }

 private:
  platform::Status status_;
};

// The node table of either report part, `heading` over its first column.
constexpr store::BoxedTable NodeTable(std::string_view heading) {
  return store::BoxedTable{
      .headings = {heading, "  # Tossed   ", "  % of Total      "},
      .name_at = 6,
      .name_width = std::string_view::npos,
      .count_last = 32,
      .share_last = 47,
      .total_at = 16,
  };
}

// The echo-area table of part 1.
inline constexpr store::BoxedTable kAreaTable{
    .headings = {"     Echo Name            ", " # Processed", "  % of Total "},
    .name_at = 3,
    .name_width = 25,
    .count_last = 36,
    .share_last = 52,
    .total_at = 21,
};

// A run's counts stay far below 2^63: the table rows take signed counts.
inline int64_t TableCount(uint64_t count) {
  return static_cast<int64_t>(count);
}

}  // namespace zorvikan::gather
