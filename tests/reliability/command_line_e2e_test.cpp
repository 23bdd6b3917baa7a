// The built program's start: a report run by a user who may only read the
// board, the usage and unknown options in an empty directory, output that
// cannot be written (a full disk, a closed pipe), and a diagnostic line that
// names the host's file behind a DOS path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/help.hpp"
#include "control/usage.hpp"
#include "reliability/fault_run.hpp"
#include "reliability/same_files.hpp"
#include "reports/report_fixture.hpp"

namespace zorvikan {
namespace {

namespace fs = std::filesystem;
using testing::FaultOptions;
using testing::FaultRun;
using testing::KeptFiles;
using testing::RunUnderFault;
using testing::SameFiles;
using testing::TempDir;

constexpr fs::perms kReadOnlyDir =
    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kReadOnlyFile =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Every file and directory below `root`, relative, sorted.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.push_back(fs::relative(entry.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes a board that the run user may read but not change: it owns nothing
// it could make writable, and no directory or file lets it write.
void MakeReadOnly(const TempDir& board) {
  testing::GiveToRunUser(board.path());
  std::vector<fs::path> dirs = {board.path()};
  for (const auto& entry : fs::recursive_directory_iterator(board.path())) {
    if (entry.is_directory()) {
      dirs.push_back(entry.path());
    } else {
      fs::permissions(entry.path(), kReadOnlyFile);
    }
  }
  for (const fs::path& dir : dirs) fs::permissions(dir, kReadOnlyDir);
}

void WriteReportBoard(const TempDir& board, bool with_dest_nodes) {
  board.Write("syspaths.cfg", testing::SysPathsRecord("DATA", "AREAS"));
  board.Write("DATA/vtraf1.dat", testing::FixtureSourceNodeFile());
  board.Write("DATA/vtraf2.dat", testing::FixtureEchoFile());
  if (with_dest_nodes)
    board.Write("DATA/vtraf3.dat", testing::FixtureDestNodeFile());
}

FaultOptions ReportDay() {
  FaultOptions options;
  options.fake_time = "1995-03-15 10:30:00";
  return options;
}

// Reports need read access only: run by a user who may only read the board
// they print what the board's owner gets, and create nothing; a statistics
// file that is missing reads as one without records, and so does a missing
// syspaths.cfg (the statistics files are then looked for here).
TEST(CommandLineEndToEndTest, AReportNeedsReadAccessOnly) {
  for (const char* report : {"/RND7 NETWORKID=4", "/RED7 NETWORKID=4"}) {
    for (bool with_dest_nodes : {true, false}) {
      SCOPED_TRACE(std::string(report) +
                   (with_dest_nodes ? "" : ", no vtraf3.dat"));
      TempDir reference;
      WriteReportBoard(reference, with_dest_nodes);
      const FaultRun expected =
          RunUnderFault(reference.path(), ReportDay(), report);
      ASSERT_EQ(expected.exit_status, 0) << expected.err;
      ASSERT_FALSE(expected.out.empty());

      TempDir board;
      WriteReportBoard(board, with_dest_nodes);
      MakeReadOnly(board);
      const std::vector<std::string> before = Tree(board.path());
      FaultOptions as_user = ReportDay();
      as_user.as_run_user = true;
      const FaultRun run = RunUnderFault(board.path(), as_user, report);
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, expected.out);
      EXPECT_EQ(Tree(board.path()), before);
    }
  }

  TempDir bare;
  bare.Write("vtraf2.dat", testing::FixtureEchoFile());
  MakeReadOnly(bare);
  FaultOptions as_user = ReportDay();
  as_user.as_run_user = true;
  const FaultRun run = RunUnderFault(bare.path(), as_user, "/RED7 NETWORKID=4");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("FIDO_SYSOPS"), std::string::npos) << run.out;
  EXPECT_EQ(Tree(bare.path()), std::vector<std::string>{"vtraf2.dat"});
}

// Only a missing file reads as empty: a file the user may not read, or a
// data directory that is not there, ends the report with the error line.
TEST(CommandLineEndToEndTest, AReportKeepsEveryOtherError) {
  {
    TempDir board;
    WriteReportBoard(board, true);
    MakeReadOnly(board);
    fs::permissions(board.path() / "DATA" / "vtraf2.dat", fs::perms::none);
    FaultOptions as_user = ReportDay();
    as_user.as_run_user = true;
    const FaultRun run =
        RunUnderFault(board.path(), as_user, "/RED7 NETWORKID=4");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "zorvikan: DATA\\vtraf2.dat: cannot open: Permission denied\n");
    EXPECT_EQ(run.out, "");
  }
  {
    TempDir board;
    board.Write("syspaths.cfg", testing::SysPathsRecord("DATA", "AREAS"));
    const FaultRun run =
        RunUnderFault(board.path(), ReportDay(), "/RED7 NETWORKID=4");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err,
              "zorvikan: DATA\\vtraf1.dat: cannot open: No such file or "
              "directory\n");
    EXPECT_EQ(Tree(board.path()), std::vector<std::string>{"syspaths.cfg"});
  }
}

// The usage, the version line and an unknown option open no file: an empty
// directory stays empty. An unknown option is a usage error.
TEST(CommandLineEndToEndTest, TheUsageAndUnknownOptionsCreateNothing) {
  const struct {
    const char* argument;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"/?", 0, control::UsageText(), ""},
      {"/RND30 /?", 0, control::UsageText(), ""},
      {"-h", 0, control::HelpText(), ""},
      {"--help", 0, control::HelpText(), ""},
      {"--version", 0, control::VersionLine(), ""},
      {"-x", 2, "", "zorvikan: unknown option '-x'; try 'zorvikan --help'\n"},
      {"--RED7", 2, "",
       "zorvikan: unknown option '--RED7'; try 'zorvikan --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir empty;
    const FaultRun run = RunUnderFault(empty.path(), {}, c.argument);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(Tree(empty.path()).empty());
  }
}

// What one undisturbed gathering run leaves on the board.
const std::vector<std::string>& OneCleanRun() {
  static const std::vector<std::string> kept = [] {
    TempDir board;
    testing::WriteFaultBoard(board);
    const FaultRun run = RunUnderFault(board.path(), {});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return KeptFiles(board);
  }();
  return kept;
}

// Output that cannot be written ends a run that did its work with status 1
// and one line naming standard output. A gathering run finishes its work
// first, also on a closed pipe: its statistics and ledger are those of one
// clean run, and no journal is left.
TEST(CommandLineEndToEndTest, OutputThatCannotBeWrittenIsAFailure) {
  using Output = FaultOptions::Output;
  const std::string full =
      "zorvikan: stdout: cannot write: No space left on "
      "device\n";
  const std::string broken = "zorvikan: stdout: cannot write: Broken pipe\n";
  const struct {
    const char* name;
    std::string argument;
    Output output;
    bool sigpipe_ignored;
    int status;
    std::string err;
  } cases[] = {
      {"usage, full disk", "/?", Output::FullDisk, false, 1, full},
      {"--help, full disk", "--help", Output::FullDisk, false, 1, full},
      {"--version, full disk", "--version", Output::FullDisk, false, 1, full},
      {"report, full disk", "/RED7 NETWORKID=1", Output::FullDisk, false, 1,
       full},
      {"gathering, full disk", "", Output::FullDisk, false, 1, full},
      // A report or the usage on a closed pipe ends by the signal, quietly,
      // as Unix tools do; where the signal is ignored, the write fails and
      // says so.
      {"usage, closed pipe", "/?", Output::ClosedPipe, false, 128 + SIGPIPE,
       ""},
      {"report, closed pipe", "/RED7 NETWORKID=1", Output::ClosedPipe, false,
       128 + SIGPIPE, ""},
      {"usage, closed pipe, SIGPIPE ignored", "/?", Output::ClosedPipe, true, 1,
       broken},
      {"report, closed pipe, SIGPIPE ignored", "/RED7 NETWORKID=1",
       Output::ClosedPipe, true, 1, broken},
      {"gathering, closed pipe", "", Output::ClosedPipe, false, 1, broken},
      {"gathering, closed pipe, SIGPIPE ignored", "", Output::ClosedPipe, true,
       1, broken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir board;
    testing::WriteFaultBoard(board);
    const std::vector<std::string> before = KeptFiles(board);
    FaultOptions options;
    options.output = c.output;
    options.sigpipe_ignored = c.sigpipe_ignored;
    // Only the gathering runs need the fixed date; a process that a signal
    // ends leaves libfaketime's shared memory behind.
    if (!c.argument.empty()) options.fake_time.clear();
    const FaultRun run = RunUnderFault(board.path(), options, c.argument);
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(SameFiles(testing::kKeptNames, KeptFiles(board),
                          c.argument.empty() ? OneCleanRun() : before));
  }
}

// A crontab's "zorvikan | logger" whose logger has gone: the run still counts
// once and leaves no journal, whenever the pipe closes.
TEST(CommandLineEndToEndTest, AGatheringRunIntoAPipeThatClosesCountsOnce) {
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    TempDir board;
    testing::WriteFaultBoard(board);
    const std::string command =
        "cd '" + board.path().string() +
        "' && LC_ALL=C TZ=UTC LD_PRELOAD=" + testing::kFaketimeLibrary +
        " FAKETIME='1995-12-22 08:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 "
        "NO_FAKE_STAT=1 ASAN_OPTIONS=verify_asan_link_order=0 '" +
        ZORVIKAN_BINARY + "' 2>/dev/null </dev/null | true";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(
        SameFiles(testing::kKeptNames, KeptFiles(board), OneCleanRun()));
  }
}

// A diagnostic line names the host's file as well as the DOS path that led
// to it.
TEST(CommandLineEndToEndTest, TheDiagnosticNamesTheHostFile) {
  TempDir board;
  testing::WriteFaultBoard(board);
  board.Write("syspaths.cfg",
              testing::SysPathsRecord("C:\\VBBS\\DATA", "C:\\VBBS\\AREAS"));
  fs::create_directories(board.path() / "drive" / "vbbs");
  fs::rename(board.path() / "DATA", board.path() / "drive" / "vbbs" / "Data");
  fs::rename(board.path() / "AREAS", board.path() / "drive" / "vbbs" / "AREAS");
  const fs::path stats = board.path() / "drive" / "vbbs" / "Data";
  fs::remove(stats / "vtraf1.dat");
  fs::create_directory(stats / "vtraf1.dat");
  FaultOptions options;
  options.environment = {
      {"ZORVIKAN_DRIVE_C", (board.path() / "drive").string()}};
  const FaultRun run = RunUnderFault(board.path(), options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "zorvikan: C:\\VBBS\\DATA\\vtraf1.dat (" +
                         (stats / "vtraf1.dat").string() +
                         "): not a regular file: Is a directory\n");
}

}  // namespace
}  // namespace zorvikan
