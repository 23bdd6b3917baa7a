// The tosser writing a new log while a gathering run is at work: whenever the
// new log lands, its messages are counted exactly once, by this run or by the
// next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gather/tally_board.hpp"
#include "store/record_codec.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan {
namespace {

using gather::test_board::Lines;
using gather::test_board::TossLine;
using platform::Status;

struct Board {
  Board() : paths(gather::test_board::MakePaths("DATA", "AREAS")) {
    fs.Create("DATA\\dbnetcfg.1",
              gather::test_board::NetConfigRecord("LINUX AMIGA"));
    fs.Create("DATA\\networks.lst", "1 4\r\n");
    fs.Create("DATA\\seen.dat", "");
    fs.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
              {1995, 12, 21, 21, 45, 0});
    fs.Create("VFIDO0.TOS", Lines({TossLine("LINUX", "1:1/2")}),
              {1995, 12, 21, 21, 46, 0});
    fs.Create("VFIDO0.pac", "", {1995, 12, 21, 21, 47, 0});
    fs.Create("VFIDO1.pac", "", {1995, 12, 21, 21, 48, 0});
  }

  Status Run() {
    return gather::test_board::GatherOnce(fs, clock, screen, paths);
  }
  bool Gather() { return Run().ok(); }

  // Messages counted per echo area over all runs so far.
  int Counted(const std::string& area) const {
    int total = 0;
    const std::string bytes = fs.Read("DATA\\vtraf2.dat");
    for (size_t at = 0; at + 46 <= bytes.size(); at += 46) {
      const store::EchoTally record =
          store::RecordLayout<store::EchoTally>::Decode(bytes.data() + at);
      if (store::TrimSpaces(store::FieldText(record.Area)) == area)
        total += record.Count;
    }
    return total;
  }

  testing::FakeFileSystem fs;
  testing::FakeClock clock{{1995, 12, 22, 8, 0, 0}};
  platform::StringSink out;
  platform::Screen screen{out, {}};
  store::SysPathsRecord paths;
};

TEST(TosserDuringRunTest, ANewLogIsCountedOnceWheneverItLands) {
  // The tosser replaces VFIDO0.TOS (one LINUX message, listed) by a new log
  // of two AMIGA messages at one of these moments of the run.
  const char* const moments[] = {
      "Lock DATA\\zorvikan.lck",  // after the listings are taken
      "OpenOutput temp2.dat",     // while the listing files are written
      "OpenInput VFIDO1.TOS",  // after the listings, before the logs are read
      "OpenInput VFIDO0.TOS",
      "OpenInput VFIDO0.pac",  // after the toss logs were read
      "OpenOutput DATA\\zorvikan.jnl", "Remove temp.dat",
      "OpenAppend DATA\\seen.dat",
  };
  for (const char* moment : moments) {
    SCOPED_TRACE(std::string("new log at ") + moment);
    Board board;
    bool replaced = false;
    board.fs.OnOperation(moment, [&] {
      board.fs.Create(
          "VFIDO0.TOS",
          Lines({TossLine("AMIGA", "2:2/2"), TossLine("AMIGA", "2:2/3")}),
          {1995, 12, 22, 7, 59, 0});
      replaced = true;
    });
    ASSERT_TRUE(board.Gather());
    ASSERT_TRUE(replaced);
    // The next runs find the new log or not, as the ledger says; no log is
    // written meanwhile.
    ASSERT_TRUE(board.Gather());
    ASSERT_TRUE(board.Gather());
    EXPECT_EQ(board.Counted("AMIGA"), 2);
    // The replaced log's message was counted only if the run read it before
    // the tosser replaced it.
    EXPECT_LE(board.Counted("LINUX"), 2);
  }
}

// Counting again has a bound: a run whose logs keep changing gives up before
// it appends anything, and a run once the tosser is quiet counts the log as
// it then stands, once.
TEST(TosserDuringRunTest, ARunWhoseLogsKeepChangingEndsWithoutCounting) {
  Board board;
  // A tosser that never rests during the first run: each time the run opens
  // VFIDO0.TOS, a new one has just been written, one minute later than the
  // last.
  bool busy = true;
  int minute = 0;
  board.fs.OnEveryOperation("OpenInput VFIDO0.TOS", [&] {
    if (!busy) return;
    board.fs.Create("VFIDO0.TOS", Lines({TossLine("AMIGA", "2:2/2")}),
                    {1995, 12, 22, 7, minute++, 0});
  });
  const Status status = board.Run();
  busy = false;
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kPathFileAccessError);
  EXPECT_EQ(status.error().path, "temp2.dat");
  EXPECT_EQ(board.fs.Read("DATA\\vtraf2.dat"), "");
  EXPECT_EQ(board.fs.Read("DATA\\seen.dat"), "");
  EXPECT_FALSE(board.fs.Exists("DATA\\zorvikan.jnl"));

  ASSERT_TRUE(board.Gather());
  ASSERT_TRUE(board.Gather());
  EXPECT_EQ(board.Counted("AMIGA"), 1);
  EXPECT_EQ(board.Counted("LINUX"), 1);
}

}  // namespace
}  // namespace zorvikan
