// Writes the benchmark board into a directory: configuration, the tosser's
// logs, the statistics files and an empty ledger, together with what a
// gathering run and the reports must make of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/board_model.hpp"
#include "board/expected.hpp"
#include "platform/error.hpp"

namespace zorvikan::bench {

struct BoardSize {
  uint64_t toss_lines = 1'000'000;
  uint64_t packet_lines = 200'000;
  uint64_t source_records = 2'000'000;  // vtraf1.dat
  uint64_t echo_records = 5'000'000;    // vtraf2.dat
  uint64_t dest_records = 2'000'000;    // vtraf3.dat
};

// Lines and records scaled by `fraction`; the names stay the same, so only
// the amount of traffic changes.
BoardSize ScaledBoardSize(double fraction);

// The moment the reports are run at, and the statistics end at.
inline constexpr char kReportTime[] = "2024-06-14 12:00:00";

// Writes the board under `directory` (which must exist and be empty):
// syspaths.cfg naming DATA and AREAS, the logs VFIDO1.TOS, VFIDO0.TOS,
// VFIDO0.pac and VFIDO1.pac, and DATA/ and AREAS/ with their files.
[[nodiscard]] platform::Result<Expected> WriteBoard(
    const std::string& directory, const BoardModel& model,
    const BoardSize& size, uint64_t seed);

// The bytes of dbnetcfg.`n` as the board holds it (n from 1): one 92-byte
// record for each of its area texts, after an 8-byte head.
std::string NetConfigBytes(const BoardModel& model, int n);

// Appends a 16-bit little-endian integer, as the record files hold them.
void PutInt16(std::string& out, int value);
// Appends `text` cut or space-padded to `width` bytes.
void PutText(std::string& out, std::string_view text, size_t width);

// DayNumber of a calendar date: days since 30 December 1899, less 30000.
int DayNumberOf(int year, int month, int day);

}  // namespace zorvikan::bench
