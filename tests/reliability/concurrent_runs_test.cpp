// Runs at the same time on one board: a second gathering run waits for the
// first and then finds its logs counted; runs decide from the listings they
// took themselves, whatever becomes of the listing files meanwhile; a report
// run during a gathering run neither waits nor sees part of a record; a run
// that cannot get the lock in time ends with its error line and writes
// nothing.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gather/run_gathering.hpp"
#include "gather/tally_board.hpp"
#include "platform/real_file_system.hpp"
#include "reliability/fault_run.hpp"
#include "reliability/same_files.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"
#include "support/program_run.hpp"
#include "support/recording_window.hpp"

namespace zorvikan {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The lock is tried as often as any step of a run whose error is of the
// transient kind; each try waits lock_wait_ms.
TEST(ConcurrentRunsTest, ALockNotFreedInTimeEndsTheRunBeforeAnyChange) {
  testing::FakeFileSystem fs;
  fs.Create("VFIDO1.TOS",
            gather::test_board::Lines(
                {gather::test_board::TossLine("LINUX", "1:1/1")}));
  fs.Create("VFIDO0.pac", "");
  fs.Create("DATA\\seen.dat", "010101\r\n");
  fs.Create("DATA\\vtraf1.dat", std::string(26, 'h'));
  fs.FailOn("Lock", "DATA\\zorvikan.lck", platform::kLockTimeout, 3);
  auto files = store::OpenStatisticsFiles(fs, "DATA\\");
  ASSERT_TRUE(files.ok());
  testing::FakeClock clock;
  platform::StringSink out;
  platform::Screen screen(out, {});
  testing::RecordingWindow window;
  const store::SysPathsRecord paths =
      gather::test_board::MakePaths("DATA", "AREAS");
  gather::GatherContext context{fs, clock, screen, window, paths, *files};
  context.lock_wait_ms = 10;
  fs.ClearOperations();

  const platform::Status status = gather::RunGathering(context);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kLockTimeout);
  // The wait is the lock's own; the run does not wait again.
  EXPECT_EQ(fs.OperationsStartingWith("Lock").size(), 1u);
  // Nothing was written, not even the listings: no report, no journal, no
  // record.
  for (const std::string& op : fs.operations()) {
    EXPECT_TRUE(!op.starts_with("Open") || op.starts_with("OpenInput")) << op;
    EXPECT_FALSE(op.starts_with("Remove") || op.starts_with("Rename")) << op;
  }
  EXPECT_FALSE(fs.Exists("temp.dat"));
  EXPECT_FALSE(fs.Exists("temp2.dat"));
  EXPECT_EQ(fs.Read("DATA\\seen.dat"), "010101\r\n");
  EXPECT_EQ(fs.Read("DATA\\vtraf1.dat"), std::string(26, 'h'));
  EXPECT_TRUE(window.Text(ui::Control::Text9).empty());
}

// The built program, started in the background with its output in files.
class Background {
 public:
  // With `held` set the run's first open of that file is held back
  // `held_ms` milliseconds.
  Background(const fs::path& dir, const std::string& argument,
             const fs::path& out, const std::string& held = {}, int held_ms = 0)
      : out_(out) {
    std::string program = "'" + std::string(ZORVIKAN_BINARY) + "' " + argument;
    if (!held.empty()) program = testing::HoldFirstOpen(held, held_ms, program);
    // At the same fixed date as the other runs of these tests.
    std::string command =
        "cd '" + dir.string() + "' && exec >'" + out.string() + "' 2>'" +
        out.string() + ".err' </dev/null env LC_ALL=C TZ=UTC LD_PRELOAD=" +
        testing::kFaketimeLibrary +
        " FAKETIME='1995-12-22 08:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 "
        "NO_FAKE_STAT=1 ASAN_OPTIONS=verify_asan_link_order=0 " +
        program;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      ::_exit(127);
    }
  }
  ~Background() {
    if (pid_ > 0 && Running()) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() {
    if (status_ >= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      return false;
    }
    return true;
  }
  // The exit status; -1 when the program has not ended after about two
  // minutes (it is then killed), so that a hang fails the test instead of
  // stopping it.
  int Wait() {
    for (int i = 0; i < 4800 && Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (Running()) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = -1;
      pid_ = -1;
    }
    return status_;
  }
  std::string Err() const { return testing::SlurpFile(out_.string() + ".err"); }
  std::string Out() const { return testing::SlurpFile(out_); }

 private:
  fs::path out_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// Whether the process has a file of that name open: a gathering run that
// holds, or waits for, the lock has zorvikan.lck open.
bool HasOpen(pid_t pid, const std::string& name) {
  const std::string fd_dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fd_dir, error)) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored).filename() == name) return true;
  }
  return false;
}

// Waits (at most about ten seconds) until `ready` holds.
template <typename Ready>
bool WaitUntil(Ready ready) {
  for (int i = 0; i < 400; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

TEST(ConcurrentRunsTest, TwoGatheringRunsAtOnceCountEveryLogOnce) {
  TempDir reference;
  testing::WriteFaultBoard(reference);
  reference.Write("VFIDO1.TOS", "");
  testing::SetModified(reference.path() / "VFIDO1.TOS", "1995-12-21 21:45:00");
  ASSERT_EQ(testing::RunUnderFault(reference.path(), {}, {}).exit_status, 0);
  const std::vector<std::string> expected = testing::KeptFiles(reference);

  TempDir board;
  testing::WriteFaultBoard(board);
  board.Write("VFIDO1.TOS", "");
  testing::SetModified(board.path() / "VFIDO1.TOS", "1995-12-21 21:45:00");
  TempDir outputs;

  // The first run takes the lock, then is held on its first toss log, which
  // it opens only after the lock.
  ASSERT_TRUE(testing::OnPath("strace")) << testing::kNeedStrace;
  Background first(board.path(), "", outputs.path() / "first", "VFIDO1.TOS",
                   120000);
  ASSERT_TRUE(WaitUntil([&] { return HasOpen(first.pid(), "zorvikan.lck"); }))
      << first.Err();

  // The second lists the same logs and waits for the lock.
  Background second(board.path(), "", outputs.path() / "second");
  ASSERT_TRUE(WaitUntil([&] { return HasOpen(second.pid(), "zorvikan.lck"); }))
      << second.Err();

  // A report meanwhile ends on its own, over whole records.
  Background report(board.path(), "'/RED7 NETWORKID=1'",
                    outputs.path() / "report");
  EXPECT_EQ(report.Wait(), 0) << report.Err();
  EXPECT_EQ(report.Err(), "");
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(second.Running());

  ASSERT_TRUE(testing::ReleaseHeldOpen(first.pid()));
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  EXPECT_EQ(first.Err(), "");
  // The second run gets the lock, opens the first toss log as every run
  // does, and finds both toss logs counted.
  EXPECT_EQ(second.Wait(), 0) << second.Err();
  EXPECT_EQ(second.Err(), "");
  EXPECT_EQ(second.Out(),
            "VFIDO1 previously processed.\nVFIDO0 previously processed.\n");
  EXPECT_TRUE(testing::SameFiles(testing::kKeptNames, testing::KeptFiles(board),
                                 expected));
}

// A clean-up that deletes the lock file of a run that holds it lets no
// second run in: the second run waits, says so once, and counts only when
// the first is done.
TEST(ConcurrentRunsTest, ALockFileDeletedWhileHeldAdmitsNoSecondRun) {
  TempDir reference;
  testing::WriteFaultBoard(reference);
  ASSERT_EQ(testing::RunUnderFault(reference.path(), {}, {}).exit_status, 0);
  const std::vector<std::string> expected = testing::KeptFiles(reference);

  TempDir board;
  testing::WriteFaultBoard(board);
  const std::vector<std::string> before = testing::KeptFiles(board);
  // The lock as a run holds it, then the clean-up.
  platform::RealFileSystem host;
  auto held =
      host.Lock((board.path() / "DATA" / "zorvikan.lck").string(), 0, {});
  ASSERT_TRUE(held.ok());
  fs::remove(board.path() / "DATA" / "zorvikan.lck");

  TempDir outputs;
  Background second(board.path(), "", outputs.path() / "second");
  const std::string waiting =
      "zorvikan: waiting for another run to finish (DATA/zorvikan.lck)\n";
  EXPECT_TRUE(WaitUntil([&] { return second.Err() == waiting; }))
      << second.Err();
  EXPECT_TRUE(second.Running());
  EXPECT_TRUE(testing::SameFiles(testing::kKeptNames, testing::KeptFiles(board),
                                 before));

  held->reset();
  EXPECT_EQ(second.Wait(), 0) << second.Err();
  EXPECT_EQ(second.Err(), waiting);
  EXPECT_TRUE(testing::SameFiles(testing::kKeptNames, testing::KeptFiles(board),
                                 expected));
}

// A report reads each statistics file once, up to the whole records it holds
// when it starts; a gathering run appending meanwhile only adds whole
// records behind them. Reports over a file that grows record by record, at
// every length, never fail and never show a piece of a record.
TEST(ConcurrentRunsTest, AReportDuringAnAppendSeesOnlyWholeRecords) {
  TempDir board;
  board.Write("syspaths.cfg", testing::SysPathsRecord("DATA", "AREAS"));
  std::string record = std::string("\xbf\x13", 2) + "LINUX";
  record.resize(42, ' ');
  record += std::string("\x01\x00", 2) + "1 ";
  std::string grown;
  for (size_t length = 0; length <= 3 * record.size(); length += 7) {
    SCOPED_TRACE("vtraf2.dat of " + std::to_string(length) + " bytes");
    while (grown.size() < length) grown += record;
    board.Write("DATA/vtraf2.dat", grown.substr(0, length));
    const testing::FaultRun run =
        testing::RunUnderFault(board.path(), {}, "/RED7 NETWORKID=1");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const size_t whole = length / record.size();
    if (whole > 0) {
      EXPECT_NE(run.out.find(" " + std::to_string(whole) + " "),
                std::string::npos)
          << run.out;
    }
  }
}

// The lock of a board's data directory, held by the test as another
// gathering run holds it.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& file) {
    auto lock = host_.Lock(file.string(), 0, {});
    if (lock) lock_ = std::move(*lock);
  }

  bool held() const { return lock_ != nullptr; }
  void Release() { lock_.reset(); }

 private:
  platform::RealFileSystem host_;
  std::unique_ptr<platform::FileLock> lock_;
};

// Standard error without the line a run writes while it waits for another.
std::string ErrorsBesidesWaiting(const std::string& err) {
  std::string rest;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    if (!line.starts_with("zorvikan: waiting for another run")) rest += line;
    start = end;
  }
  return rest;
}

// A board whose logs one run has counted, and what that run left.
struct CountedBoard {
  CountedBoard() {
    testing::WriteFaultBoard(board);
    const testing::FaultRun run = testing::RunUnderFault(board.path(), {});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    kept = testing::KeptFiles(board);
  }
  TempDir board;
  std::vector<std::string> kept;
};

// Two runs wait for the lock; meanwhile the listing files are emptied and
// then deleted, as another run rewriting them would leave them at some
// moment. Neither waiting run has written anything, and once the lock is
// free each finds the logs counted from the listings it took itself.
TEST(ConcurrentRunsTest,
     RunsWaitingForTheLockWriteNothingAndCountNothingTwice) {
  CountedBoard counted;
  const TempDir& board = counted.board;
  fs::remove(board.path() / "temp.dat");
  fs::remove(board.path() / "temp2.dat");
  HeldLock lock(board.path() / "DATA" / "zorvikan.lck");
  ASSERT_TRUE(lock.held());
  TempDir outputs;

  Background first(board.path(), "", outputs.path() / "first");
  ASSERT_TRUE(WaitUntil([&] { return HasOpen(first.pid(), "zorvikan.lck"); }))
      << first.Err();
  Background second(board.path(), "", outputs.path() / "second");
  ASSERT_TRUE(WaitUntil([&] { return HasOpen(second.pid(), "zorvikan.lck"); }))
      << second.Err();
  EXPECT_FALSE(board.Exists("temp.dat"));
  EXPECT_FALSE(board.Exists("temp2.dat"));
  EXPECT_FALSE(board.Exists("ZORVIKAN.tmp"));

  board.Write("temp.dat", "");
  board.Write("temp2.dat", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fs::remove(board.path() / "temp.dat");
  fs::remove(board.path() / "temp2.dat");
  lock.Release();

  for (Background* run : {&first, &second}) {
    EXPECT_EQ(run->Wait(), 0) << run->Err();
    EXPECT_EQ(ErrorsBesidesWaiting(run->Err()), "");
    EXPECT_EQ(run->Out(),
              "VFIDO1 previously processed.\nVFIDO0 previously processed.\n");
  }
  EXPECT_TRUE(testing::SameFiles(testing::kKeptNames, testing::KeptFiles(board),
                                 counted.kept));
}

// Many runs started at once on a board whose logs were all counted: none
// counts them again and none fails, whatever the others do to the listing
// files meanwhile.
TEST(ConcurrentRunsTest, ManyRunsAtOnceOnACountedBoardCountNothingAgain) {
  CountedBoard counted;
  const TempDir& board = counted.board;
  TempDir outputs;
  constexpr int kRounds = 3;
  constexpr int kRuns = 8;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<Background>> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(std::make_unique<Background>(
          board.path(), "",
          outputs.path() /
              ("run" + std::to_string(round) + "-" + std::to_string(i))));
    }
    for (const auto& run : runs) {
      SCOPED_TRACE("round " + std::to_string(round));
      EXPECT_EQ(run->Wait(), 0) << run->Err();
      EXPECT_EQ(ErrorsBesidesWaiting(run->Err()), "");
      EXPECT_EQ(run->Out(),
                "VFIDO1 previously processed.\nVFIDO0 previously processed.\n");
    }
    EXPECT_TRUE(testing::SameFiles(testing::kKeptNames,
                                   testing::KeptFiles(board), counted.kept));
  }
}

}  // namespace
}  // namespace zorvikan
