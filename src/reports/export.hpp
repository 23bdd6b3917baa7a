// `zorvikan export`: every record of the three statistics files, in file
// order, as CSV, JSON lines or an SQLite database. Memory stays the same
// whatever the number of records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "reports/day_range.hpp"
#include "reports/range_tally.hpp"

namespace zorvikan::reports {

enum class ExportFormat { Csv, Jsonl, Sqlite };

struct ExportRequest {
  ExportFormat format = ExportFormat::Csv;
  std::optional<DayRange> range;  // every record when not given
  // The file to write (replaced as a whole, through a temporary file and a
  // rename); empty for standard output, which SQLite cannot use.
  std::string output;
  // For the SQLite meta table.
  std::string board_directory;
  std::string exported_at;  // "2024-03-15T09:00:00"
  std::string version;
  // CSV and JSON lines of a million records or more are formatted in slices
  // of `slice_records` on as many threads as the CPUs allow (at most 8);
  // `threads` other than 0 asks for that many whatever the size. An SQLite
  // export of a million records or more loads the sources and destinations
  // on threads of their own into files beside the export, and copies them
  // in; `threads` 1 asks for one table after the other, more for the
  // threads whatever the size.
  size_t threads = 0;
  uint64_t slice_records = 1 << 15;
};

// Where CSV and JSON lines go when there is no output file.
using ExportWriter = std::function<void(std::string_view)>;
// Told the records done and the records in all three files, now and then.
using ExportProgress = std::function<void(uint64_t done, uint64_t total)>;

// Gives the number of records written.
[[nodiscard]] platform::Result<uint64_t> ExportRecords(
    BoardReader& board, const ExportRequest& request,
    const ExportWriter& standard_output, const ExportProgress& progress);

// The SQLite database's tables, for the manual and for tests.
inline constexpr std::string_view kExportSchema =
    "CREATE TABLE areas (record INTEGER PRIMARY KEY, day TEXT, name TEXT, "
    "network TEXT, count INTEGER);\n"
    "CREATE TABLE sources (record INTEGER PRIMARY KEY, day TEXT, name TEXT, "
    "network TEXT, count INTEGER);\n"
    "CREATE TABLE destinations (record INTEGER PRIMARY KEY, day TEXT, name "
    "TEXT, network TEXT, count INTEGER);\n"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);\n";

}  // namespace zorvikan::reports
