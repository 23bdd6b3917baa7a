// The built program prints a node report from statistics files in the current
// directory, run on 15 March 1995 through faketime, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "reports/report_fixture.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

// Whether a program of that name is on PATH.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate =
        std::filesystem::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct ProgramRun {
  int exit_status = -1;
  std::string out;
};

// Runs the command with its standard output on a pipe, so no colours are
// written.
ProgramRun Capture(const std::string& command) {
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, got);
  const int status = ::pclose(pipe);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ReportEndToEndTest, PrintsTheNodeReportOfTheBoardInTheCurrentDirectory) {
  ASSERT_TRUE(OnPath("faketime"))
      << "faketime is not installed: this test needs it to run the program on "
         "a fixed date "
         "(Debian package faketime: apt-get install -y faketime)";

  testing::TempDir board;
  board.Write("syspaths.cfg", "");
  board.Write("vtraf1.dat", testing::FixtureSourceNodeFile());
  board.Write("vtraf2.dat", testing::FixtureEchoFile());
  board.Write("vtraf3.dat", testing::FixtureDestNodeFile());

  // Lower case and split over two arguments, as a sysop may type it. faketime
  // preloads its library, which a sanitizer build must be told to accept.
  const std::string command =
      "cd '" + board.path().string() +
      "' && LC_ALL=C TZ=UTC ASAN_OPTIONS=verify_asan_link_order=0 faketime "
      "'1995-03-15 10:30:00' '" +
      ZORVIKAN_BINARY + "' /rnd7 networkid=4 2>stderr.txt";
  const ProgramRun run = Capture(command);

  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(board.Read("stderr.txt"), "");
  const std::string expected = ReadFile(std::string(ZORVIKAN_SOURCE_DIR) +
                                        "/tests/golden/reports/rnd7.txt");
  ASSERT_FALSE(expected.empty());
  if (run.out != expected) {
    size_t offset = 0;
    while (offset < run.out.size() && offset < expected.size() &&
           run.out[offset] == expected[offset]) {
      ++offset;
    }
    ADD_FAILURE()
        << "standard output differs from rnd7.txt first at byte offset "
        << offset << " (expected " << expected.size() << " bytes, got "
        << run.out.size() << ")\n"
        << run.out;
  }

  // A report writes nothing: the board keeps exactly its files, unchanged.
  EXPECT_EQ(board.Read("syspaths.cfg"), "");
  EXPECT_EQ(board.Read("vtraf1.dat"), testing::FixtureSourceNodeFile());
  EXPECT_EQ(board.Read("vtraf2.dat"), testing::FixtureEchoFile());
  EXPECT_EQ(board.Read("vtraf3.dat"), testing::FixtureDestNodeFile());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"stderr.txt", "syspaths.cfg",
                                             "vtraf1.dat", "vtraf2.dat",
                                             "vtraf3.dat"}));
}

}  // namespace
}  // namespace zorvikan
