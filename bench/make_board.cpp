// Makes the benchmark board and checks what the program made of it:
//
//   zorvikan_make_board generate DIR [FRACTION [SEED]]
//       writes the board to DIR/board and its expectations to
//       DIR/expected.txt; FRACTION scales the lines and records (default 1)
//   zorvikan_make_board generate-logs DIR FRACTION
//       the same, with FRACTION scaling the log lines only: the statistics
//       files, which a gathering run only appends to, hold a thousandth of
//       the full board's records
//   zorvikan_make_board check-gathering BOARD EXPECTED
//       after a gathering run in BOARD: the appended records and the run
//       report's totals
//   zorvikan_make_board check-report EXPECTED COMMAND_TAIL OUTPUT
//       the totals and rows of a report's output (saved with LC_ALL=C)
//   zorvikan_make_board generate-distinct DIR NAMES [LINES]
//       writes boards of LINES lines and records (default NAMES) that name
//       NAMES distinct names to DIR/toss, DIR/packet and DIR/stats
//       (board/distinct_board.hpp)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_model.hpp"
#include "board/board_writer.hpp"
#include "board/checks.hpp"
#include "board/distinct_board.hpp"
#include "board/expected.hpp"

namespace {

using namespace zorvikan::bench;

constexpr uint64_t kDefaultSeed = 19951221;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zorvikan_make_board: %s\n", message.c_str());
  return 1;
}

std::optional<Expected> LoadExpected(const std::string& path) {
  const std::optional<std::string> text = ReadFile(path);
  if (!text) return std::nullopt;
  return ParseExpected(*text);
}

// Statistics records of the boards that scale the logs alone.
constexpr double kLogBoardRecords = 0.001;

int Generate(const std::string& directory, const BoardSize& size,
             uint64_t seed) {
  const std::optional<std::string> tags = ReadFile(ZORVIKAN_BENCH_TAGS);
  if (!tags) return Fail(std::string("cannot read ") + ZORVIKAN_BENCH_TAGS);
  const std::string board = directory + "/board";
  std::error_code error;
  std::filesystem::remove_all(board, error);
  std::filesystem::create_directories(board, error);
  if (error) return Fail(board + ": " + error.message());

  const BoardModel model = MakeBoardModel(seed, ReadEchoTags(*tags));
  const zorvikan::platform::Result<Expected> expected =
      WriteBoard(board, model, size, seed);
  if (!expected) return Fail(expected.error().Describe());
  std::ofstream out(directory + "/expected.txt", std::ios::binary);
  out << FormatExpected(*expected);
  out.close();
  if (!out) return Fail(directory + "/expected.txt: cannot write");
  std::printf("board of %llu toss and %llu packet log lines in %s\n",
              static_cast<unsigned long long>(expected->toss_lines),
              static_cast<unsigned long long>(expected->packet_lines),
              board.c_str());
  return 0;
}

int TodayDayNumber() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DayNumberOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int CheckGatheringRun(const std::string& board, const std::string& path) {
  const std::optional<Expected> expected = LoadExpected(path);
  if (!expected) return Fail("cannot read " + path);
  if (auto problem = CheckGathering(board, *expected, TodayDayNumber()))
    return Fail("gathering run: " + *problem);
  size_t records = 0;
  for (const auto& appended : expected->appended) records += appended.size();
  std::printf(
      "gathering run: %zu tallies and the run report's totals as expected\n",
      records);
  return 0;
}

int CheckReportRun(const std::string& path, const std::string& tail,
                   const std::string& output_path) {
  const std::optional<Expected> expected = LoadExpected(path);
  if (!expected) return Fail("cannot read " + path);
  const std::optional<std::string> output = ReadFile(output_path);
  if (!output) return Fail("cannot read " + output_path);
  for (const ExpectedReport& report : expected->reports) {
    if (report.command_tail != tail) continue;
    if (auto problem = CheckReport(*output, report))
      return Fail(tail + ": " + *problem);
    return 0;
  }
  return Fail("no expectations for " + tail);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "generate" && args.size() >= 2 &&
      args.size() <= 4) {
    const double fraction = args.size() >= 3 ? std::atof(args[2].c_str()) : 1;
    const uint64_t seed = args.size() == 4
                              ? std::strtoull(args[3].c_str(), nullptr, 10)
                              : kDefaultSeed;
    if (!(fraction > 0 && fraction <= 100))
      return Fail("bad fraction " + args[2]);
    return Generate(args[1], ScaledBoardSize(fraction), seed);
  }
  if (args.size() == 3 && args[0] == "generate-logs") {
    const double fraction = std::atof(args[2].c_str());
    if (!(fraction > 0 && fraction <= 100))
      return Fail("bad fraction " + args[2]);
    BoardSize size = ScaledBoardSize(fraction);
    const BoardSize records = ScaledBoardSize(kLogBoardRecords);
    size.source_records = records.source_records;
    size.echo_records = records.echo_records;
    size.dest_records = records.dest_records;
    return Generate(args[1], size, kDefaultSeed);
  }
  if ((args.size() == 3 || args.size() == 4) &&
      args[0] == "generate-distinct") {
    const uint64_t names = std::strtoull(args[2].c_str(), nullptr, 10);
    const uint64_t lines =
        args.size() == 4 ? std::strtoull(args[3].c_str(), nullptr, 10) : names;
    if (names == 0) return Fail("bad number of names " + args[2]);
    if (lines == 0) return Fail("bad number of lines " + args[3]);
    if (auto written = WriteDistinctBoards(args[1], names, lines); !written)
      return Fail(written.error().Describe());
    return 0;
  }
  if (args.size() == 3 && args[0] == "check-gathering")
    return CheckGatheringRun(args[1], args[2]);
  if (args.size() == 4 && args[0] == "check-report")
    return CheckReportRun(args[1], args[2], args[3]);
  std::fprintf(
      stderr,
      "usage: zorvikan_make_board generate DIR [FRACTION [SEED]]\n"
      "       zorvikan_make_board generate-logs DIR FRACTION\n"
      "       zorvikan_make_board check-gathering BOARD EXPECTED\n"
      "       zorvikan_make_board check-report EXPECTED TAIL OUTPUT\n"
      "       zorvikan_make_board generate-distinct DIR NAMES [LINES]\n");
  return 2;
}
