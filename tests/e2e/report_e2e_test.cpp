// The built program prints a node report from statistics files in the current
// directory, run on 15 March 1995 through faketime, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "reports/report_fixture.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ReportEndToEndTest, PrintsTheNodeReportOfTheBoardInTheCurrentDirectory) {
  ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;

  testing::TempDir board;
  board.Write("syspaths.cfg", "");
  board.Write("vtraf1.dat", testing::FixtureSourceNodeFile());
  board.Write("vtraf2.dat", testing::FixtureEchoFile());
  board.Write("vtraf3.dat", testing::FixtureDestNodeFile());

  // Lower case and split over two arguments, as a sysop may type it.
  const testing::ProgramRun run = testing::RunProgram(
      board.path(), "/rnd7 networkid=4", "1995-03-15 10:30:00");

  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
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
  EXPECT_EQ(names, (std::vector<std::string>{"syspaths.cfg", "vtraf1.dat",
                                             "vtraf2.dat", "vtraf3.dat"}));
}

}  // namespace
}  // namespace zorvikan
