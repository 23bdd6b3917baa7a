// The six reports byte for byte over a small board, and how a report run ends
// when a statistics file cannot be read.
#include "reports/report_run.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reports/report_fixture.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::reports {
namespace {

// A board with the three statistics files filled from the fixture, a clock standing at 15 March
// 1995 and a sink that collects the output. The members are open to the tests, which make a file
// fail before a run or read the output after it.
struct Board {
  Board() {
    fs.Create("vtraf1.dat", testing::FixtureSourceNodeFile());
    fs.Create("vtraf2.dat", testing::FixtureEchoFile());
    fs.Create("vtraf3.dat", testing::FixtureDestNodeFile());
  }

  // Opens the files anew for each run and writes through a screen with default traits, which gives
  // code page 437 boxes. The output is added to the sink, so a second run on the same board would
  // follow the first one's text.
  platform::Status Run(std::string_view tail) {
    auto files = store::OpenStatisticsFiles(fs, "");
    EXPECT_TRUE(files.ok());
    platform::Screen screen(out, platform::ScreenTraits{});
    return RunReport(tail, *files, clock, screen);
  }

  testing::FakeFileSystem fs;
  testing::FakeClock clock{{1995, 3, 15, 10, 30, 0}};
  platform::StringSink out;
};

// Starts from the source directory set by the build, so the working directory of the test does not
// matter.
std::string GoldenPath(const std::string& name) {
  return std::string(ZORVIKAN_SOURCE_DIR) + "/tests/golden/reports/" + name;
}

// Binary mode keeps line ends as they are stored, which a comparison by byte needs. A file that
// cannot be opened reads as empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares byte for byte; on a difference names the first differing offset
// and leaves the actual bytes in <name>.actual in the test's temporary
// directory.
void ExpectGolden(const std::string& name, const std::string& actual) {
  // With no golden file the expected text is empty, so the failure shows offset 0 and 0 expected
  // bytes.
  const std::string expected = ReadFile(GoldenPath(name));
  if (expected == actual) return;
  size_t offset = 0;
  // Stops at the end of the shorter text. When one is the beginning of the other, the offset is
  // therefore the shorter one's length.
  while (offset < expected.size() && offset < actual.size() &&
         expected[offset] == actual[offset]) {
    ++offset;
  }
  const std::string actual_path = ::testing::TempDir() + name + ".actual";
  // The stream is a temporary, so the file is closed and complete before the failure that names it
  // is reported.
  std::ofstream(actual_path, std::ios::binary) << actual;
  // Does not end the test, so the remaining reports are still compared.
  ADD_FAILURE() << name << ": first difference at byte offset " << offset
                << " (expected " << expected.size() << " bytes, got "
                << actual.size() << "); actual bytes in " << actual_path;
}

TEST(ReportRunTest, PrintsEachReportByteForByte) {
  struct Case {
    const char* tail;
    const char* golden;
  };
  const Case cases[] = {
      {"/RED7 NETWORKID=4", "red7.txt"}, {"/REW2 NETWORKID=4", "rew2.txt"},
      {"/REM1 NETWORKID=4", "rem1.txt"}, {"/RND7 NETWORKID=4", "rnd7.txt"},
      {"/RNW2 NETWORKID=4", "rnw2.txt"}, {"/RNM1 NETWORKID=4", "rnm1.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // A new board for each case starts with an empty sink; otherwise the text of earlier reports
    // would stand in front.
    Board board;
    ASSERT_TRUE(board.Run(c.tail).ok());
    ExpectGolden(c.golden, board.out.text());
  }
}

TEST(ReportRunTest, ReadsOnlyTheFilesOfItsReport) {
  struct Case {
    const char* tail;
    std::vector<std::string> reads;
  };
  const Case cases[] = {
      {"/RED7 NETWORKID=4", {"ReadAt vtraf2.dat"}},
      {"/RND7 NETWORKID=4", {"ReadAt vtraf1.dat", "ReadAt vtraf3.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Board board;
    auto files = store::OpenStatisticsFiles(board.fs, "");
    ASSERT_TRUE(files.ok());
    // Forgets whatever opening the files has done, so the list holds only the operations of the
    // report itself.
    board.fs.ClearOperations();
    platform::Screen screen(board.out, platform::ScreenTraits{});
    ASSERT_TRUE(RunReport(c.tail, *files, board.clock, screen).ok());
    // The whole list is compared, so it also fixes the order, source nodes before destination
    // nodes, and a single read for each file.
    EXPECT_EQ(board.fs.OperationsStartingWith("ReadAt"), c.reads);
    EXPECT_TRUE(board.fs.OperationsStartingWith("WriteAt").empty());
  }
}

TEST(ReportRunTest, EmptyFilesGiveTheHeadersATotalOfZeroAndTheSentence) {
  testing::FakeFileSystem fs;
  testing::FakeClock clock;
  platform::StringSink out;
  platform::Screen screen(out, platform::ScreenTraits{});
  // The file system holds no files at all here, and opening must still succeed.
  auto files = store::OpenStatisticsFiles(fs, "");
  ASSERT_TRUE(files.ok());
  ASSERT_TRUE(RunReport("/RED30 NETWORKID=4", *files, clock, screen).ok());
  const std::string& text = out.text();
  EXPECT_NE(text.find("                    Total \xB3          0  \xB3\n"),
            std::string::npos);
  // The clock's default date is 15 March 1995, and 30 days before it is 13 February.
  EXPECT_TRUE(
      text.ends_with("\n\nThis is a summary of echo traffic between 02-13-1995 "
                     "and 03-15-1995.\n"));
}

// A clock that moves on by a day each time it is read.
class SteppingClock final : public platform::Clock {
 public:
  // The first reading gives 15 March, the second the 16th and so on, as the counter goes up after
  // its value is used.
  platform::LocalDateTime Now() const override {
    return platform::FromDateSerial(
        platform::DateSerial({1995, 3, 15, 23, 59, 0}) + reads_++);
  }

 private:
  // Mutable because Now is const in the interface but has to count its readings.
  mutable int reads_ = 0;
};

TEST(ReportRunTest, ClosingSentenceReadsTheClockAgain) {
  for (const char* tail : {"/RED7 NETWORKID=4", "/RND7 NETWORKID=4"}) {
    SCOPED_TRACE(tail);
    testing::FakeFileSystem fs;
    SteppingClock clock;
    platform::StringSink out;
    platform::Screen screen(out, platform::ScreenTraits{});
    auto files = store::OpenStatisticsFiles(fs, "");
    ASSERT_TRUE(files.ok());
    ASSERT_TRUE(RunReport(tail, *files, clock, screen).ok());
    // The start, 7 days before 15 March, comes from the first reading, and the end date from the
    // second. A run that kept the first reading would end its sentence on the 15th.
    EXPECT_NE(out.text().find(" between 03-08-1995 and 03-16-1995.\n"),
              std::string::npos);
  }
}

TEST(ReportRunTest, ReadErrorOfTheEchoFileEndsTheRunBeforeAnyOutput) {
  Board board;
  board.fs.FailOn("ReadAt", "vtraf2.dat", platform::kDeviceIoError);
  platform::Status status = board.Run("/RED7 NETWORKID=4");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kDeviceIoError);
  // Not even the headers may be out when the read fails.
  EXPECT_EQ(board.out.text(), "");
}

TEST(ReportRunTest, ReadErrorOfTheDestinationFileFollowsThePrintedSourceTable) {
  // A full run gives the text to measure against, so the test needs no copy of the table of its
  // own.
  Board full;
  ASSERT_TRUE(full.Run("/RND7 NETWORKID=4").ok());
  const std::string& whole = full.out.text();
  // The source-node table ends at the line under its total.
  const std::string under_total =
      std::string(21, ' ') + "\xC0" + std::string(13, '\xC4') + "\xD9\n";
  // Takes the first such line and includes it, so what remains is the source table and what
  // precedes it.
  const std::string first_table =
      whole.substr(0, whole.find(under_total) + under_total.size());

  Board board;
  board.fs.FailOn("ReadAt", "vtraf3.dat", platform::kDeviceIoError);
  platform::Status status = board.Run("/RND7 NETWORKID=4");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kDeviceIoError);
  // The source table is printed before the destination file is read, and it stays on the screen
  // when that read fails.
  EXPECT_EQ(board.out.text(), first_table);

  Board source_failure;
  source_failure.fs.FailOn("ReadAt", "vtraf1.dat", platform::kDeviceIoError);
  EXPECT_FALSE(source_failure.Run("/RND7 NETWORKID=4").ok());
  // When the first file of the two fails, nothing has been printed yet.
  EXPECT_EQ(source_failure.out.text(), "");
}

TEST(ReportRunTest, RefusesACodeThatNamesNoReport) {
  // An unknown third letter, an unknown second letter, a code that is too short and an empty tail.
  for (const char* tail : {"/REX7", "/RXD7", "/R", ""}) {
    SCOPED_TRACE(tail);
    Board board;
    EXPECT_FALSE(board.Run(tail).ok());
    EXPECT_EQ(board.out.text(), "");
  }
}

TEST(ReportRunTest, UsesTheUtf8FormOfTheBoxesOnAUtf8Screen) {
  testing::FakeFileSystem fs;
  testing::FakeClock clock;
  platform::StringSink out;
  // The third trait selects UTF-8; the other tests leave it off and get the single bytes of code
  // page 437.
  platform::Screen screen(out, platform::ScreenTraits{false, false, true});
  auto files = store::OpenStatisticsFiles(fs, "");
  ASSERT_TRUE(files.ok());
  ASSERT_TRUE(RunReport("/RND7 NETWORKID=4", *files, clock, screen).ok());
  EXPECT_TRUE(
      out.text().starts_with("\n\u250C\u2500\u2500\u2500\u2500\u2500\u2500"
                             "\u2500\u2500\u2500\u2500\u2500\u2500\u2500"));
  EXPECT_NE(
      out.text().find(
          "\u2502 ZORVIKAN v1.05 - VBBS/VFIDO Message Stat Generator\u2502\n"),
      std::string::npos);
}

}  // namespace
}  // namespace zorvikan::reports
