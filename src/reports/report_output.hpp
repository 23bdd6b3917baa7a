// What `zorvikan report` prints: the rows of a range tally sorted, cut to the
// top N with an "others" row, as a boxed table, CSV (RFC 4180), TSV or one
// JSON document.
#pragma once

#include <charconv>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/charset.hpp"
#include "reports/range_tally.hpp"

namespace zorvikan::reports {

enum class SortOrder { Count, Name, First };
enum class ReportFormat { Table, Csv, Tsv, Json };

// The rows a report shows: sorted, the rows past the top N summed into one.
struct ReportRows {
  std::vector<TallyRow> rows;
  std::optional<TallyRow> others;  // named "others", with no network
  size_t others_names = 0;         // how many rows it sums
};

// Count: largest first, ties by name, then network. Name: by name (byte
// order), then network. First: in order of first appearance.
void SortRows(std::vector<TallyRow>& rows, SortOrder order);

// Rows with nothing to show (every sum 0) are left out, as the classic
// reports leave them out; the totals stay as they are.
ReportRows SelectRows(const RangeTally& tally, SortOrder order,
                      std::optional<size_t> top);
// The same, the rows moved out of `tally` rather than copied: its rows are
// empty afterwards.
ReportRows TakeRows(RangeTally& tally, SortOrder order,
                    std::optional<size_t> top);

struct ReportLook {
  ReportFormat format = ReportFormat::Table;
  platform::Charset charset = platform::Charset::Utf8;
  bool terminal = false;  // standard output is a terminal
  // The widest a table line may be; 0 for no limit (not a terminal).
  size_t width = 0;
  // The networks asked for (none: every network, with a network column).
  std::vector<std::string> networks;
  std::map<std::string, std::string> network_names;  // from networks.lst
};

// The bytes to write to standard output.
std::string RenderReport(const RangeTally& tally, const ReportRows& rows,
                         const ReportLook& look);

// A CSV field as RFC 4180 writes it: quoted (quotes doubled) when it holds a
// comma, a quote, a line end or a leading or trailing space.
std::string CsvField(std::string_view text);

// Appends the decimal digits of a number, without a string of their own.
template <typename Integer>
void AppendNumber(std::string& out, Integer value) {
  char digits[24];  // every 64-bit number fits
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace zorvikan::reports
