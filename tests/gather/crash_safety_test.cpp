// A gathering run killed at every single file operation in turn, with and
// without a torn last write: the next run must leave the statistics and the
// ledger exactly as one uninterrupted run does.
#include <gtest/gtest.h>

#include <algorithm>

#include "gather/tally_board.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::gather {
namespace {

using test_board::Lines;
using test_board::PacketLine;
using test_board::TossLine;

const char* const kKept[] = {"DATA\\vtraf1.dat", "DATA\\vtraf2.dat",
                             "DATA\\vtraf3.dat", "DATA\\seen.dat"};

struct Board {
  Board() : screen(out, {}), paths(test_board::MakePaths("DATA", "AREAS")) {
    fs.Create("DATA\\dbnetcfg.1",
              test_board::NetConfigRecord("FIDO_SYSOPS LINUX"));
    fs.Create("DATA\\dbnetcfg.2", "");
    fs.Create("DATA\\dbnetcfg.3", test_board::NetConfigRecord("AMIGA"));
    fs.Create("DATA\\networks.lst", "1 4\r\n3 4\r\n");
    fs.Create("AREAS\\FIDO_SYSOPS.NET", "1=\r\n");
    fs.Create("AREAS\\AMIGA.NET", "3=\r\n");
    // Years of history, one damaged record at the end of vtraf2.dat.
    fs.Create("DATA\\vtraf1.dat", std::string(26 * 40, 'h'));
    fs.Create("DATA\\vtraf2.dat", std::string(46 * 40 + 11, 'h'));
    fs.Create("DATA\\vtraf3.dat", std::string(46 * 40, 'h'));
    fs.Create("DATA\\seen.dat", "010101\r\n");
    const platform::LocalDateTime when{1995, 12, 21, 21, 45, 0};
    fs.Create("VFIDO1.TOS",
              Lines({TossLine("FIDO_SYSOPS", "1:234/567"),
                     TossLine("AMIGA", "2:292/854.1"),
                     TossLine("LINUX", "1:234/567")}),
              when);
    fs.Create("VFIDO0.TOS", Lines({TossLine("AMIGA", "1:1/1")}),
              {1995, 12, 21, 21, 46, 0});
    fs.Create("VFIDO0.pac",
              Lines({PacketLine("FIDO_SYSOPS", "1:234/1"),
                     PacketLine("AMIGA", "2:292/1")}),
              when);
    fs.Create("VFIDO1.pac", Lines({PacketLine("AMIGA", "2:292/1")}),
              {1995, 12, 21, 21, 47, 0});
  }

  // One gathering run as the program makes it: statistics files opened, then
  // the run. False when the files could not even be opened.
  bool Gather() {
    return test_board::GatherOnce(fs, clock, screen, paths).ok();
  }

  std::vector<std::string> Kept() const {
    std::vector<std::string> state;
    for (const char* path : kKept)
      state.push_back(fs.Exists(path) ? fs.Read(path) : "(none)");
    return state;
  }

  testing::FakeFileSystem fs;
  testing::FakeClock clock{{1995, 12, 22, 8, 0, 0}};
  platform::StringSink out;
  platform::Screen screen;
  store::SysPathsRecord paths;
};

TEST(CrashSafetyTest, AKillAtAnyOperationIsUndoneAndTheLogsAreCountedOnce) {
  Board reference;
  ASSERT_TRUE(reference.Gather());
  const std::vector<std::string> expected = reference.Kept();
  const size_t operations = reference.fs.operations().size();
  ASSERT_GT(operations, 40u);
  RecordProperty("operations", static_cast<int>(operations));

  for (size_t at = 0; at < operations; ++at) {
    for (bool torn : {false, true}) {
      SCOPED_TRACE("killed at operation " + std::to_string(at) + " (" +
                   reference.fs.operations()[at] + ")" +
                   (torn ? ", torn write" : ""));
      Board board;
      board.fs.CrashAtOperation(at, torn);
      board.Gather();
      board.fs.Revive();
      EXPECT_TRUE(board.Gather());
      EXPECT_EQ(board.Kept(), expected);
      EXPECT_FALSE(board.fs.Exists("DATA\\zorvikan.jnl"));
    }
  }
}

TEST(CrashSafetyTest, AFailureAtAnyOperationEndsTheRunCleanly) {
  Board reference;
  ASSERT_TRUE(reference.Gather());
  const std::vector<std::string> expected = reference.Kept();
  const std::vector<std::string> operations = reference.fs.operations();

  for (size_t at = 0; at < operations.size(); ++at) {
    SCOPED_TRACE("failed at operation " + std::to_string(at) + " (" +
                 operations[at] + ")");
    Board board;
    const size_t space = operations[at].find(' ');
    board.fs.FailOn(operations[at].substr(0, space),
                    operations[at].substr(space + 1), platform::kDeviceIoError,
                    1);
    const bool ok = board.Gather();
    // Whatever failed, every statistics file holds whole records only, or the
    // journal is there to put it right.
    if (!board.fs.Exists("DATA\\zorvikan.jnl")) {
      EXPECT_EQ(board.fs.Read("DATA\\vtraf1.dat").size() % 26, 0u);
      EXPECT_EQ(board.fs.Read("DATA\\vtraf3.dat").size() % 46, 0u);
    }
    if (!ok) {
      EXPECT_TRUE(board.Gather());
    }
    EXPECT_EQ(board.Kept(), expected);
  }
}

// The journal goes to disk while the logs are counted, so it is there
// before the first log is read, and only in a run that counts a log; a run
// that ends without appending takes it away again.
TEST(CrashSafetyTest,
     TheJournalCoversTheCountingAndGoesWithARunThatAppendsNothing) {
  auto position = [](const std::vector<std::string>& operations,
                     const std::string& operation) {
    return std::find(operations.begin(), operations.end(), operation) -
           operations.begin();
  };
  const std::string journal = "OpenOutput DATA\\zorvikan.jnl";

  Board board;
  ASSERT_TRUE(board.Gather());
  const std::vector<std::string> counted = board.fs.operations();
  EXPECT_EQ(std::count(counted.begin(), counted.end(), journal), 1);
  EXPECT_LT(position(counted, "Lock DATA\\zorvikan.lck"),
            position(counted, journal));
  EXPECT_LT(position(counted, journal),
            position(counted, "OpenInput VFIDO0.TOS"));
  EXPECT_FALSE(board.fs.Exists("DATA\\zorvikan.jnl"));

  // Nothing new to count: no journal at all.
  board.fs.ClearOperations();
  ASSERT_TRUE(board.Gather());
  EXPECT_EQ(position(board.fs.operations(), journal),
            static_cast<std::ptrdiff_t>(board.fs.operations().size()));

  // A run that fails in the middle of its counting leaves the files as they
  // were, without a journal; the next run counts the logs once.
  Board failing;
  const std::vector<std::string> before = failing.Kept();
  ASSERT_TRUE(failing.fs.Remove("AREAS\\AMIGA.NET").ok());
  failing.fs.ClearOperations();
  EXPECT_FALSE(failing.Gather());
  EXPECT_EQ(std::count(failing.fs.operations().begin(),
                       failing.fs.operations().end(), journal),
            1);
  EXPECT_FALSE(failing.fs.Exists("DATA\\zorvikan.jnl"));
  EXPECT_EQ(failing.Kept(), before);
  failing.fs.Create("AREAS\\AMIGA.NET", "3=\r\n");
  ASSERT_TRUE(failing.Gather());
  Board reference;
  ASSERT_TRUE(reference.Gather());
  EXPECT_EQ(failing.Kept(), reference.Kept());

  // So does one whose journal could not even be synced.
  Board cut;
  ASSERT_TRUE(cut.fs.Remove("AREAS\\AMIGA.NET").ok());
  cut.fs.FailOn("Sync", "DATA\\zorvikan.jnl", platform::kDeviceIoError);
  EXPECT_FALSE(cut.Gather());
  EXPECT_FALSE(cut.fs.Exists("DATA\\zorvikan.jnl"));
  EXPECT_EQ(cut.Kept(), before);
}

}  // namespace
}  // namespace zorvikan::gather
