// The built program under real faults: a disk that fills up at every point
// of a gathering run, a read-only data directory, a data directory that is
// missing, a statistics file that is a directory, files it may not read, and
// logs far too large to hold. Each time: exit status 1, one line naming the
// file and the problem, nothing half-written that the next run does not put
// right, and a rerun once the fault is gone that leaves exactly what an
// undisturbed run leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "reliability/fault_run.hpp"
#include "reliability/same_files.hpp"

namespace zorvikan {
namespace {

namespace fs = std::filesystem;
using testing::FaultOptions;
using testing::FaultRun;
using testing::KeptFiles;
using testing::RunUnderFault;
using testing::SameFiles;
using testing::TempDir;

// What one undisturbed gathering run leaves on the board.
std::vector<std::string> UndisturbedRun(const testing::History& history) {
  TempDir board;
  testing::WriteFaultBoard(board, history);
  const FaultRun run = RunUnderFault(board.path(), {});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return KeptFiles(board);
}

const std::vector<std::string>& Undisturbed() {
  static const std::vector<std::string> kept = UndisturbedRun({});
  return kept;
}

// One diagnostic line, "zorvikan: <path>: <what went wrong>", naming one of
// `paths` and ending in `reason`.
void ExpectDiagnostic(const std::string& err,
                      const std::vector<std::string>& paths,
                      const std::string& reason) {
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  bool named = false;
  for (const std::string& path : paths)
    named = named || err.starts_with("zorvikan: " + path + ": ");
  EXPECT_TRUE(named) << err;
  EXPECT_TRUE(err.ends_with(reason + "\n")) << err;
}

// Whole records only, unless the journal is there to cut the rest off.
void ExpectWholeRecordsOrJournal(const TempDir& board) {
  if (board.Exists("DATA/zorvikan.jnl")) return;
  EXPECT_EQ(board.Read("DATA/vtraf1.dat").size() % 26, 0u);
  EXPECT_EQ(board.Read("DATA/vtraf2.dat").size() % 46, 0u);
  EXPECT_EQ(board.Read("DATA/vtraf3.dat").size() % 46, 0u);
}

class FaultEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(testing::kFaketimeLibrary))
        << testing::kNeedFaketime;
    ASSERT_FALSE(Undisturbed().empty());
  }
};

// The files a gathering run writes, as the diagnostic line names them.
const std::vector<std::string> kWrittenFiles = {
    "temp.dat",         "temp2.dat",        "ZORVIKAN.tmp",
    "ZORVIKAN.rpt",     "DATA\\vtraf1.dat", "DATA\\vtraf2.dat",
    "DATA\\vtraf3.dat", "DATA\\seen.dat",   "DATA\\zorvikan.jnl"};

// Sizes of the files a run writes (paths as the board spells them), before
// and after an undisturbed run.
struct Growth {
  std::string file;
  uint64_t before;
  uint64_t after;
};

std::vector<Growth> GrowthOfARun(const testing::History& history) {
  const char* const files[] = {"temp.dat",        "temp2.dat",
                               "ZORVIKAN.rpt",    "DATA/zorvikan.jnl",
                               "DATA/vtraf1.dat", "DATA/vtraf2.dat",
                               "DATA/vtraf3.dat", "DATA/seen.dat"};
  TempDir board;
  testing::WriteFaultBoard(board, history);
  std::vector<Growth> growth;
  for (const char* file : files)
    growth.push_back(
        {file, board.Exists(file) ? board.Read(file).size() : 0, 0});
  EXPECT_EQ(RunUnderFault(board.path(), {}).exit_status, 0);
  for (Growth& g : growth) {
    // The journal is gone after a run: it held about a line per file.
    g.after = board.Exists(g.file) ? board.Read(g.file).size() : 160;
  }
  return growth;
}

// Every limit on the size of a file stops the first write that would cross
// it. The histories are long enough that, in turn, each statistics file and
// then the ledger is the first file a limit stops, in the middle of its
// append; the samples cover every file's growth during the run.
TEST_F(FaultEndToEndTest, ADiskFullAtAnyPointEndsTheRunAndTheRerunCountsOnce) {
  const testing::History history{100, 180, 240, 1500};
  const std::vector<std::string> expected = UndisturbedRun(history);
  std::vector<uint64_t> limits = {0};
  uint64_t largest = 0;
  for (const Growth& g : GrowthOfARun(history)) {
    const uint64_t step = std::max<uint64_t>(1, (g.after - g.before) / 24);
    for (uint64_t limit = g.before; limit <= g.after; limit += step)
      limits.push_back(limit);
    largest = std::max(largest, g.after);
  }
  limits.push_back(largest + 64);
  std::sort(limits.begin(), limits.end());
  limits.erase(std::unique(limits.begin(), limits.end()), limits.end());

  int failed_runs = 0;
  for (const uint64_t limit : limits) {
    SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
    TempDir board;
    testing::WriteFaultBoard(board, history);
    FaultOptions full;
    full.file_size_limit = limit;
    // libfaketime cannot start under a limit of 0 bytes; that run ends at its
    // first write, before any date is read.
    if (limit == 0) full.fake_time.clear();
    const FaultRun run = RunUnderFault(board.path(), full);
    if (run.exit_status == 0) {
      EXPECT_TRUE(SameFiles(testing::kKeptNames, KeptFiles(board), expected));
      continue;
    }
    ++failed_runs;
    EXPECT_EQ(run.exit_status, 1) << run.err;
    ExpectDiagnostic(run.err, kWrittenFiles, "File too large");
    ExpectWholeRecordsOrJournal(board);
    // The report is put in place only by a run that ends normally.
    EXPECT_FALSE(board.Exists("ZORVIKAN.rpt"));
    EXPECT_FALSE(board.Exists("ZORVIKAN.tmp"));

    const FaultRun rerun = RunUnderFault(board.path(), {});
    EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
    EXPECT_TRUE(SameFiles(testing::kKeptNames, KeptFiles(board), expected));
  }
  EXPECT_GT(failed_runs, 100);
  RecordProperty("limits", static_cast<int>(limits.size()));
  RecordProperty("failed_runs", failed_runs);
}

// The permission cases run the program as an ordinary user.
struct PermissionCase {
  const char* name;
  // chmod mode for paths of the board, applied in order.
  std::vector<std::pair<const char*, fs::perms>> modes;
  const char* named_file;
  const char* reason;
  bool create_lock_file = false;
};

constexpr fs::perms kReadOnlyDir =
    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kReadOnlyFile =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kNoAccess = fs::perms::none;

TEST_F(FaultEndToEndTest, PermissionsThatForbidTheRunEndItBeforeAnyChange) {
  const PermissionCase cases[] = {
      {"read-only data directory and files",
       {{"DATA/vtraf1.dat", kReadOnlyFile},
        {"DATA/vtraf2.dat", kReadOnlyFile},
        {"DATA/vtraf3.dat", kReadOnlyFile},
        {"DATA/seen.dat", kReadOnlyFile},
        {"DATA", kReadOnlyDir}},
       "DATA\\vtraf1.dat",
       "Permission denied"},
      {"read-only data directory, no lock file yet",
       {{"DATA", kReadOnlyDir}},
       "DATA\\zorvikan.lck",
       "Permission denied"},
      {"read-only data directory, the lock file there",
       {{"DATA", kReadOnlyDir}},
       "DATA\\zorvikan.jnl",
       "Permission denied",
       true},
      {"unreadable VFIDO1.TOS",
       {{"VFIDO1.TOS", kNoAccess}},
       "VFIDO1.TOS",
       "Permission denied"},
      {"unreadable VFIDO0.TOS",
       {{"VFIDO0.TOS", kNoAccess}},
       "VFIDO0.TOS",
       "Permission denied"},
      {"unreadable VFIDO0.pac",
       {{"VFIDO0.pac", kNoAccess}},
       "VFIDO0.pac",
       "Permission denied"},
      {"unreadable VFIDO1.pac",
       {{"VFIDO1.pac", kNoAccess}},
       "VFIDO1.pac",
       "Permission denied"},
      {"unreadable ledger",
       {{"DATA/seen.dat", kNoAccess}},
       "DATA\\seen.dat",
       "Permission denied"},
      {"unreadable network configuration",
       {{"DATA/dbnetcfg.1", kNoAccess}},
       "DATA\\dbnetcfg.1",
       "Permission denied"},
      {"unreadable network list",
       {{"DATA/networks.lst", kNoAccess}},
       "DATA\\networks.lst",
       "Permission denied"},
      {"unreadable area network file",
       {{"AREAS/FIDO_SYSOPS.NET", kNoAccess}},
       "AREAS\\FIDO_SYSOPS.NET",
       "Permission denied"},
      {"unreadable configuration",
       {{"syspaths.cfg", kNoAccess}},
       "syspaths.cfg",
       "Permission denied"},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir board;
    testing::WriteFaultBoard(board);
    if (c.create_lock_file) board.Write("DATA/zorvikan.lck", "");
    testing::GiveToRunUser(board.path());
    for (const auto& [path, mode] : c.modes)
      fs::permissions(board.path() / path, mode);
    const std::vector<std::string> before = KeptFiles(board);
    FaultOptions as_user;
    as_user.as_run_user = true;

    const FaultRun run = RunUnderFault(board.path(), as_user);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    ExpectDiagnostic(run.err, {c.named_file}, c.reason);
    EXPECT_TRUE(SameFiles(testing::kKeptNames, KeptFiles(board), before));

    for (const auto& [path, mode] : c.modes) {
      fs::permissions(board.path() / path,
                      fs::is_directory(board.path() / path)
                          ? fs::perms::owner_all | kReadOnlyDir
                          : fs::perms::owner_write | kReadOnlyFile);
    }
    const FaultRun rerun = RunUnderFault(board.path(), as_user);
    EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
    EXPECT_TRUE(
        SameFiles(testing::kKeptNames, KeptFiles(board), Undisturbed()));
  }
}

// Every sync of one file fails: the journal's ends the run before anything
// is appended (the counting is done by then, and dropped); a statistics
// file's or the ledger's ends it with the journal left for the next run to
// roll back. Either way the last report stays, and the rerun counts every
// log once.
TEST_F(FaultEndToEndTest, AFileThatCannotBeSyncedEndsTheRunAndLosesNothing) {
  ASSERT_TRUE(testing::OnPath("strace")) << testing::kNeedStrace;
  struct Case {
    const char* file;       // as the board spells it
    const char* diagnosed;  // as the diagnostic names it
    bool appended;          // whether the run got to its appends
  };
  const Case cases[] = {
      {"DATA/zorvikan.jnl", "DATA\\zorvikan.jnl", false},
      {"DATA/vtraf1.dat", "DATA\\vtraf1.dat", true},
      {"DATA/vtraf2.dat", "DATA\\vtraf2.dat", true},
      {"DATA/vtraf3.dat", "DATA\\vtraf3.dat", true},
      {"DATA/seen.dat", "DATA\\seen.dat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir board;
    testing::WriteFaultBoard(board);
    board.Write("ZORVIKAN.rpt", "the last good report\r\n");
    const std::vector<std::string> before = KeptFiles(board);
    FaultOptions options;
    // strace knows a descriptor by its file's full path.
    options.run_through = {
        "strace", "-qq",
        "-f",     "--seccomp-bpf",
        "-o",     "/dev/null",
        "-P",     (fs::canonical(board.path()) / c.file).string(),
        "-e",     "trace=fsync,fdatasync",
        "-e",     "inject=fsync,fdatasync:error=EIO"};
    const FaultRun run = RunUnderFault(board.path(), options);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    ExpectDiagnostic(run.err, {c.diagnosed}, "cannot sync: Input/output error");
    EXPECT_EQ(board.Read("ZORVIKAN.rpt"), "the last good report\r\n");
    EXPECT_FALSE(board.Exists("ZORVIKAN.tmp"));
    EXPECT_TRUE(board.Exists("DATA/zorvikan.jnl"));
    if (!c.appended) {
      // The statistics files and the ledger are as they were, byte for byte.
      std::vector<std::string> kept = KeptFiles(board);
      kept.back() = before.back();
      EXPECT_TRUE(SameFiles(testing::kKeptNames, kept, before));
    }

    const FaultRun rerun = RunUnderFault(board.path(), {});
    EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
    EXPECT_TRUE(
        SameFiles(testing::kKeptNames, KeptFiles(board), Undisturbed()));
  }
}

TEST_F(FaultEndToEndTest, AMissingDataDirectoryEndsTheRunAndCreatesNothing) {
  TempDir board;
  testing::WriteFaultBoard(board);
  fs::rename(board.path() / "DATA", board.path() / "DATA.away");

  const FaultRun run = RunUnderFault(board.path(), {});
  EXPECT_EQ(run.exit_status, 1);
  ExpectDiagnostic(run.err, {"DATA\\vtraf1.dat"}, "No such file or directory");
  EXPECT_FALSE(fs::exists(board.path() / "DATA"));

  fs::rename(board.path() / "DATA.away", board.path() / "DATA");
  const FaultRun rerun = RunUnderFault(board.path(), {});
  EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
  EXPECT_TRUE(SameFiles(testing::kKeptNames, KeptFiles(board), Undisturbed()));
}

TEST_F(FaultEndToEndTest, AStatisticsFileThatIsADirectoryEndsTheRun) {
  for (const char* name : {"vtraf1.dat", "vtraf2.dat", "vtraf3.dat"}) {
    SCOPED_TRACE(name);
    TempDir board;
    testing::WriteFaultBoard(board);
    const std::string history = board.Read(std::string("DATA/") + name);
    fs::remove(board.path() / "DATA" / name);
    fs::create_directory(board.path() / "DATA" / name);
    const std::vector<std::string> before = KeptFiles(board);

    const FaultRun run = RunUnderFault(board.path(), {});
    EXPECT_EQ(run.exit_status, 1);
    ExpectDiagnostic(run.err, {std::string("DATA\\") + name}, "Is a directory");
    EXPECT_TRUE(SameFiles(testing::kKeptNames, KeptFiles(board), before));
    EXPECT_TRUE(fs::is_directory(board.path() / "DATA" / name));

    fs::remove(board.path() / "DATA" / name);
    board.Write(std::string("DATA/") + name, history);
    const FaultRun rerun = RunUnderFault(board.path(), {});
    EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
    EXPECT_TRUE(
        SameFiles(testing::kKeptNames, KeptFiles(board), Undisturbed()));
  }
}
// With no thread to be had (one process allowed to the run user), every
// command does its work on the calling thread: the same output, files and
// page as with threads. The commands that only read run twice on one board
// (the page names the board); the gathering run has a board each time.
TEST_F(FaultEndToEndTest, WithNoThreadToBeHadEveryCommandWorksAlone) {
  for (const std::string command :
       {"", "report areas --since=1995-11-01", "export",
        "html --output=site --since=1995-11-01"}) {
    SCOPED_TRACE(command);
    TempDir boards[2];
    for (const TempDir& board : boards) {
      testing::WriteFaultBoard(board);
      testing::GiveToRunUser(board.path());
    }
    FaultRun runs[2];
    std::vector<std::string> files[2];
    std::string pages[2];
    for (const bool alone : {false, true}) {
      const TempDir& board = boards[command.empty() && alone];
      FaultOptions options;
      options.as_run_user = true;
      // A sanitizer's leak check needs a thread of its own.
      options.environment = {{"LSAN_OPTIONS", "detect_leaks=0"}};
      options.run_through = {"/bin/sh", "-c", "exec \"$0\" " + command};
      if (alone) {
        options.run_through.insert(options.run_through.begin(),
                                   {"prlimit", "--nproc=1:1"});
      }
      runs[alone] = RunUnderFault(board.path(), options);
      files[alone] = KeptFiles(board);
      if (board.Exists("site/index.html"))
        pages[alone] = board.Read("site/index.html");
    }
    EXPECT_EQ(runs[true].exit_status, 0) << runs[true].err;
    EXPECT_EQ(runs[true].err, runs[false].err);
    EXPECT_EQ(runs[true].out, runs[false].out);
    EXPECT_TRUE(SameFiles(testing::kKeptNames, files[true], files[false]));
    EXPECT_EQ(pages[true], pages[false]);
  }
}

// Logs and a ledger of 100 MiB without a single line end: the run reads them
// through one block-sized buffer and ends normally.
TEST_F(FaultEndToEndTest, HugeFilesWithoutLineEndsAreReadInBoundedMemory) {
  TempDir board;
  testing::WriteFaultBoard(board);
  for (const char* name : {"VFIDO1.TOS", "VFIDO0.pac", "DATA/seen.dat"})
    testing::AppendFill(board.path() / name, 100u << 20, 'x');
  testing::SetModified(board.path() / "VFIDO1.TOS", "1995-12-21 21:45:00");
  testing::SetModified(board.path() / "VFIDO0.pac", "1995-12-21 21:47:00");

  const testing::PeakMemoryRun run = testing::RunMeasuringMemory(board.path());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_GT(run.peak_kb, 0) << "the run could not be traced (ptrace)";
  // Any one of the files held whole would take 100 MiB.
  EXPECT_LT(run.peak_kb, 64 * 1024) << "peak resident set in KiB";
  RecordProperty("peak_kb", static_cast<int>(run.peak_kb));
}

}  // namespace
}  // namespace zorvikan
