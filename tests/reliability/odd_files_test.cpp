// Files that are not what they seem, under whole gathering runs: a directory
// whose reading fails part-way, FIFOs and devices in place of the files a run
// reads or writes, and symbolic links in place of the files it creates. Each
// ends the run with one diagnostic line naming the file, writes nothing
// through a link, and leaves the board so that the next run counts once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "reliability/fault_run.hpp"
#include "reliability/same_files.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

namespace fs = std::filesystem;
using testing::FaultOptions;
using testing::FaultRun;
using testing::KeptFiles;
using testing::RunUnderFault;
using testing::TempDir;

// A run that would hang is ended by timeout(1) (exit status 137) well before
// the test's own time runs out.
FaultOptions Bounded() {
  FaultOptions options;
  options.run_through = {"timeout", "-s", "KILL", "20"};
  return options;
}

// One diagnostic line that names `path` and ends in `reason`.
void ExpectDiagnostic(const std::string& err, const std::string& path,
                      const std::string& reason) {
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_TRUE(err.starts_with("zorvikan: " + path + ": ")) << err;
  EXPECT_TRUE(err.ends_with(reason + "\n")) << err;
}

// The board of the fault tests with `fillers` more files beside the logs.
void WriteBoard(const TempDir& board, int fillers = 0) {
  testing::WriteFaultBoard(board);
  for (int i = 0; i < fillers; ++i)
    board.Write("F" + std::to_string(10000 + i) + ".DAT", "");
}

std::vector<std::string> OneCleanRun(int fillers = 0) {
  TempDir board;
  WriteBoard(board, fillers);
  const FaultRun run = RunUnderFault(board.path(), {});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return KeptFiles(board);
}

// Every read of a directory in turn fails with EIO, part-way through a
// directory of 3,000 files: each ends the run with its error (or is met by a
// reader ahead and read again), and the next run leaves what one clean run
// leaves (the logs counted once, all keys recorded), whatever the failed run
// had done by then.
TEST(OddFilesTest, EveryDirectoryReadThatFailsEndsTheRun) {
  ASSERT_TRUE(testing::OnPath("strace")) << testing::kNeedStrace;
  constexpr int kFillers = 3000;
  const std::vector<std::string> expected = OneCleanRun(kFillers);
  int failed_runs = 0;
  int call = 1;
  for (; call < 400; ++call) {
    SCOPED_TRACE("directory read " + std::to_string(call) + " fails");
    TempDir board;
    WriteBoard(board, kFillers);
    TempDir trace;
    const std::string trace_file = (trace.path() / "trace").string();
    FaultOptions options = Bounded();
    // LeakSanitizer cannot work under ptrace.
    options.run_through.insert(
        options.run_through.end(),
        {"env", "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
         "strace", "-qq", "-f", "--seccomp-bpf", "-o", trace_file, "-e",
         "trace=getdents64", "-e",
         "inject=getdents64:error=EIO:when=" + std::to_string(call)});
    const FaultRun run = RunUnderFault(board.path(), options);
    if (testing::SlurpFile(trace_file).find("(INJECTED)") ==
        std::string::npos) {
      // The run reads its directories fewer times than that.
      EXPECT_EQ(run.exit_status, 0) << run.err;
      break;
    }
    if (run.exit_status == 0) {
      // A read ahead that failed, done again by the lookup that needed it.
      EXPECT_TRUE(
          testing::SameFiles(testing::kKeptNames, KeptFiles(board), expected));
      continue;
    }
    ++failed_runs;
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("zorvikan: .: ") ||
                run.err.starts_with("zorvikan: DATA: "))
        << run.err;
    EXPECT_TRUE(
        run.err.ends_with(": cannot read the directory: Input/output error\n"))
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;

    const FaultRun rerun = RunUnderFault(board.path(), {});
    EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
    EXPECT_TRUE(
        testing::SameFiles(testing::kKeptNames, KeptFiles(board), expected));
  }
  // A listing of 3,000 files takes several reads: one fails part-way.
  EXPECT_GE(failed_runs, 2);
  RecordProperty("directory_reads", call - 1);
  RecordProperty("runs_ended_by_a_failed_read", failed_runs);
}

// The files a run reads or writes, as the board spells them and as the
// diagnostic line names them.
struct NamedFile {
  const char* on_board;
  const char* named;
  // Deleted unread at the start of a run (a report a run killed before its
  // end left behind), whatever it is: the run ends normally.
  bool discarded = false;
};

const NamedFile kReadOrWritten[] = {
    {"VFIDO1.TOS", "VFIDO1.TOS"},
    {"VFIDO0.TOS", "VFIDO0.TOS"},
    {"VFIDO0.pac", "VFIDO0.pac"},
    {"VFIDO1.pac", "VFIDO1.pac"},
    {"syspaths.cfg", "syspaths.cfg"},
    {"DATA/dbnetcfg.1", "DATA\\dbnetcfg.1"},
    {"DATA/networks.lst", "DATA\\networks.lst"},
    {"AREAS/FIDO_SYSOPS.NET", "AREAS\\FIDO_SYSOPS.NET"},
    {"DATA/seen.dat", "DATA\\seen.dat"},
    {"DATA/vtraf1.dat", "DATA\\vtraf1.dat"},
    {"DATA/vtraf2.dat", "DATA\\vtraf2.dat"},
    {"DATA/vtraf3.dat", "DATA\\vtraf3.dat"},
    {"temp.dat", "temp.dat"},
    {"temp2.dat", "temp2.dat"},
    {"ZORVIKAN.tmp", "ZORVIKAN.tmp", true},  // the report until it is placed
};

// A FIFO that no one writes would block a run in open() or read() for ever;
// a device that never ends would keep it reading for ever. Either in place of
// any file a run reads or writes ends the run at once with its error, before
// anything is appended.
TEST(OddFilesTest, AFifoOrADeviceInPlaceOfAFileEndsTheRun) {
  const std::vector<std::string> expected = OneCleanRun();
  for (const NamedFile& file : kReadOrWritten) {
    for (const bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(file.on_board) +
                   (fifo ? " is a FIFO" : " is /dev/zero"));
      TempDir board;
      WriteBoard(board);
      const fs::path path = board.path() / file.on_board;
      fs::remove(path);
      const std::vector<std::string> before = KeptFiles(board);
      // Links to files that are read first are followed, as sysops link
      // logs on purpose; a file the run creates afresh is not reached
      // through a link at all.
      const std::string_view name = file.on_board;
      const bool created_afresh = name == "temp.dat" || name == "temp2.dat";
      if (fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      } else {
        fs::create_symlink("/dev/zero", path);
      }

      const FaultRun run = RunUnderFault(board.path(), Bounded());
      if (file.discarded) {
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        EXPECT_TRUE(testing::SameFiles(testing::kKeptNames, KeptFiles(board),
                                       expected));
        continue;
      }
      EXPECT_EQ(run.exit_status, 1) << run.err;
      ExpectDiagnostic(run.err, file.named,
                       fifo || !created_afresh
                           ? "not a regular file: Path/File access error"
                           : "a symbolic link, not followed to write a file: "
                             "Path/File access error");
      // The odd file is as it was, or gone (a report never placed is
      // deleted); the rest is unchanged. (The test itself must not read it:
      // it would wait, or read, for ever.)
      const fs::file_status status = fs::symlink_status(path);
      EXPECT_TRUE(!fs::exists(status) ||
                  (fifo ? fs::is_fifo(status) : fs::is_symlink(status)));
      fs::remove(path);
      EXPECT_TRUE(
          testing::SameFiles(testing::kKeptNames, KeptFiles(board), before));
    }
  }
}

// A symbolic link in place of a file that a run creates or empties would let
// the run overwrite any file the link points to. The run ends with its error
// instead, and the file the link points to stays as it was (or is not
// created at all); the next run, with the link gone, counts once.
TEST(OddFilesTest, ASymbolicLinkInPlaceOfAWrittenFileEndsTheRun) {
  const std::vector<std::string> expected = OneCleanRun();
  struct LinkCase {
    NamedFile file;
    bool dangling;  // the link points to no file (yet)
    // The run deletes the link or puts its own file in its place (a
    // rename, which follows no link): the run ends normally.
    bool replaced = false;
  };
  const LinkCase cases[] = {
      {{"temp.dat", "temp.dat"}, false},
      {{"temp2.dat", "temp2.dat"}, false},
      {{"ZORVIKAN.tmp", "ZORVIKAN.tmp"}, false, true},
      {{"ZORVIKAN.tmp", "ZORVIKAN.tmp"}, true, true},
      {{"ZORVIKAN.rpt", "ZORVIKAN.rpt"}, false, true},
      {{"ZORVIKAN.rpt", "ZORVIKAN.rpt"}, true, true},
      {{"DATA/seen.dat", "DATA\\seen.dat"}, false},
      {{"DATA/vtraf1.dat", "DATA\\vtraf1.dat"}, true},
      {{"DATA/vtraf3.dat", "DATA\\vtraf3.dat"}, true},
      {{"DATA/zorvikan.jnl", "DATA\\zorvikan.jnl"}, true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(std::string(c.file.on_board) +
                 (c.dangling ? " links to no file" : " links to a file"));
    TempDir board;
    WriteBoard(board);
    TempDir elsewhere;
    const fs::path target = elsewhere.path() / "precious";
    if (!c.dangling) elsewhere.Write("precious", "the sysop's own file\n");
    const fs::path path = board.path() / c.file.on_board;
    const std::string kept = board.Exists(c.file.on_board)
                                 ? board.Read(c.file.on_board)
                                 : std::string();
    fs::remove(path);
    fs::create_symlink(target, path);

    const FaultRun run = RunUnderFault(board.path(), Bounded());
    if (c.replaced) {
      EXPECT_EQ(run.exit_status, 0) << run.err;
      // ZORVIKAN.rpt is the run's report now, ZORVIKAN.tmp gone.
      const fs::file_status status = fs::symlink_status(path);
      EXPECT_TRUE(fs::is_regular_file(status) || !fs::exists(status));
    } else {
      EXPECT_EQ(run.exit_status, 1) << run.err;
      ExpectDiagnostic(run.err, c.file.named,
                       "a symbolic link, not followed to write a file: "
                       "Path/File access error");
    }
    if (c.dangling) {
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(elsewhere.Read("precious"), "the sysop's own file\n");
    }

    if (!c.replaced) fs::remove(path);
    if (!kept.empty()) board.Write(c.file.on_board, kept);
    const FaultRun rerun = RunUnderFault(board.path(), {});
    EXPECT_EQ(rerun.exit_status, 0) << rerun.err;
    EXPECT_TRUE(
        testing::SameFiles(testing::kKeptNames, KeptFiles(board), expected));
  }
}

}  // namespace
}  // namespace zorvikan
