// What the benchmark board's generator expects of the program: the records a
// gathering run appends, the totals of its run report, and the totals of the
// six reports over the board's statistics files. Kept as a text file next to
// the board.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvikan::bench {

// The statistics files, in the order vtraf1.dat, vtraf2.dat, vtraf3.dat.
inline constexpr std::array<const char*, 3> kStatisticsFiles = {
    "vtraf1.dat", "vtraf2.dat", "vtraf3.dat"};
inline constexpr std::array<size_t, 3> kRecordBytes = {26, 46, 46};
inline constexpr std::array<size_t, 3> kNameBytes = {20, 40, 40};

struct ExpectedRecord {
  std::string name;     // as stored, trailing spaces removed
  std::string network;  // as stored, trailing spaces removed
  uint64_t count = 0;   // the tally, whatever records it takes
};

struct ExpectedTable {
  int64_t total = 0;
  uint64_t rows = 0;
};

struct ExpectedReport {
  std::string command_tail;
  std::vector<ExpectedTable> tables;  // one for an echo report, two for nodes
};

struct Expected {
  std::string fake_time;  // the moment the reports are run at
  int today = 0;          // its DayNumber
  uint64_t toss_lines = 0;
  uint64_t packet_lines = 0;
  std::array<uint64_t, 3> records_before{};
  // The run report's node, area and destination totals.
  std::array<uint64_t, 3> run_totals{};
  std::array<std::vector<ExpectedRecord>, 3> appended;
  std::vector<ExpectedReport> reports;
};

std::string FormatExpected(const Expected& expected);
std::optional<Expected> ParseExpected(std::string_view text);

}  // namespace zorvikan::bench
