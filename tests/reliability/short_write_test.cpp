// Writes that fail part-way: a disk fills up in the middle of a write, the
// bytes before that point are on disk, and the error comes back. Space may be
// freed at once (another program's file removed), so that the run's retry
// succeeds, or the error may end the run. Either way no record stands twice,
// no key of the ledger is lost, and the next run counts nothing again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gather/tally_board.hpp"
#include "reliability/same_files.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan {
namespace {

using gather::test_board::Lines;
using gather::test_board::PacketLine;
using gather::test_board::TossLine;
using platform::Status;

const std::vector<std::string> kNames = {"DATA\\vtraf1.dat", "DATA\\vtraf2.dat",
                                         "DATA\\vtraf3.dat", "DATA\\seen.dat"};

struct Board {
  Board() : paths(gather::test_board::MakePaths("DATA", "AREAS")) {
    fs.Create("DATA\\dbnetcfg.1",
              gather::test_board::NetConfigRecord("FIDO_SYSOPS LINUX AMIGA"));
    fs.Create("DATA\\networks.lst", "1 4\r\n");
    for (const char* area : {"FIDO_SYSOPS", "LINUX", "AMIGA"})
      fs.Create(std::string("AREAS\\") + area + ".NET", "1=\r\n");
    fs.Create("DATA\\vtraf1.dat", std::string(size_t{26} * 4, 'h'));
    fs.Create("DATA\\vtraf2.dat", std::string(size_t{46} * 4, 'h'));
    fs.Create("DATA\\vtraf3.dat", std::string(size_t{46} * 4, 'h'));
    fs.Create("DATA\\seen.dat", "010101\r\n020202\r\n");
    fs.Create("VFIDO1.TOS",
              Lines({TossLine("FIDO_SYSOPS", "1:234/567"),
                     TossLine("LINUX", "1:234/568"),
                     TossLine("AMIGA", "2:292/854.1")}),
              {1995, 12, 21, 21, 45, 0});
    fs.Create("VFIDO0.TOS", Lines({TossLine("LINUX", "1:1/1")}),
              {1995, 12, 21, 21, 46, 0});
    fs.Create(
        "VFIDO0.pac",
        Lines({PacketLine("FIDO_SYSOPS", "1:234/1"),
               PacketLine("AMIGA", "2:292/1"), PacketLine("LINUX", "1:234/2")}),
        {1995, 12, 21, 21, 47, 0});
    fs.Create("VFIDO1.pac", "", {1995, 12, 21, 21, 48, 0});
  }

  Status Gather() {
    return gather::test_board::GatherOnce(fs, clock, screen, paths);
  }

  std::vector<std::string> Kept() const {
    std::vector<std::string> kept;
    kept.reserve(kNames.size());
    for (const std::string& path : kNames) kept.push_back(fs.Read(path));
    return kept;
  }

  testing::FakeFileSystem fs;
  testing::FakeClock clock{{1995, 12, 22, 8, 0, 0}};
  platform::StringSink out;
  platform::Screen screen{out, {}};
  store::SysPathsRecord paths;
};

TEST(ShortWriteTest, AWriteCutShortLeavesNoRecordTwiceAndNoKeyLost) {
  Board reference;
  ASSERT_TRUE(reference.Gather().ok());
  const std::vector<std::string> expected = reference.Kept();

  const struct Case {
    const char* path;
    size_t keep;  // bytes of the failing write that reach the disk
  } cases[] = {
      {"temp.dat", 40},
      {"temp2.dat", 0},
      {"ZORVIKAN.tmp", 100},
      {"DATA\\zorvikan.jnl", 30},
      // One whole record and part of the next.
      {"DATA\\vtraf1.dat", 26 + 10},
      {"DATA\\vtraf2.dat", 46 + 20},
      {"DATA\\vtraf3.dat", size_t{2} * 46},
      // Part of a key, then a whole key and part of the next.
      {"DATA\\seen.dat", 4},
      {"DATA\\seen.dat", 16 + 3},
  };
  for (const Case& c : cases) {
    for (int number : {platform::kDiskFull, platform::kDeviceIoError}) {
      SCOPED_TRACE(std::string(c.path) + " cut after " +
                   std::to_string(c.keep) + " bytes, error " +
                   std::to_string(number));
      Board board;
      board.fs.CutNextWrite(c.path, c.keep, number);
      const Status first = board.Gather();
      ASSERT_TRUE(board.fs.write_cut());
      // A full disk is retried and the retry finds space; an I/O error ends
      // the run, and the next run puts things right.
      EXPECT_EQ(first.ok(), number == platform::kDiskFull)
          << (first.ok() ? "" : first.error().Describe());
      if (!first.ok()) {
        EXPECT_TRUE(board.Gather().ok());
      }
      EXPECT_TRUE(testing::SameFiles(kNames, board.Kept(), expected));
      EXPECT_FALSE(board.fs.Exists("DATA\\zorvikan.jnl"));

      // And nothing is counted again.
      ASSERT_TRUE(board.Gather().ok());
      EXPECT_TRUE(testing::SameFiles(kNames, board.Kept(), expected));
    }
  }
}

}  // namespace
}  // namespace zorvikan
