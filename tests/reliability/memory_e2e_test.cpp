// The built program when memory runs out: a gathering run over a log of
// hundreds of thousands of distinct nodes, and a report over a statistics
// file of as many distinct areas, each under a limit on its data far below
// what they need. Each ends with the out-of-memory error named as such and
// exit status 1, not with an exception; the gathering run shows its message
// and appends nothing, and a rerun without the limit counts as an
// undisturbed run does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reliability/fault_run.hpp"
#include "reliability/same_files.hpp"

namespace zorvikan {
namespace {

using testing::FaultOptions;
using testing::FaultRun;
using testing::KeptFiles;
using testing::RunUnderFault;
using testing::TempDir;

// A limit on the data segment binds a sanitizer's own mappings as well.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int kDistinctNames = 1000000;
// Far below what a table of kDistinctNames names takes, well above what the
// program needs to start (its heap grows in steps of 32 MiB).
constexpr uint64_t kDataLimit = uint64_t{64} << 20;

std::string NodeName(int n) {
  return "2:" + std::to_string(5000 + n / 1000) + "/" +
         std::to_string(n % 1000);
}

// The small board of the fault tests, with a VFIDO1.TOS of kDistinctNames
// counted lines from as many nodes.
void WriteDistinctBoard(const TempDir& board) {
  testing::WriteFaultBoard(board);
  std::string log;
  for (int n = 0; n < kDistinctNames; ++n)
    log += testing::TossLogLine("FIDO_SYSOPS", NodeName(n));
  board.Write("VFIDO1.TOS", log);
  testing::SetModified(board.path() / "VFIDO1.TOS", "1995-12-21 21:45:00");
}

class MemoryEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitized) GTEST_SKIP() << "a data limit binds the sanitizers too";
    ASSERT_TRUE(std::filesystem::exists(testing::kFaketimeLibrary))
        << testing::kNeedFaketime;
  }
};

// One diagnostic line that names the out-of-memory error.
void ExpectOutOfMemoryDiagnostic(const std::string& err) {
  EXPECT_TRUE(err.starts_with("zorvikan: ")) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_TRUE(err.ends_with("Out of memory\n")) << err;
  EXPECT_EQ(err.find("internal error"), std::string::npos) << err;
}

TEST_F(MemoryEndToEndTest, AGatheringRunOutOfMemorySaysSoAndAppendsNothing) {
  TempDir board;
  WriteDistinctBoard(board);
  const std::vector<std::string> before = KeptFiles(board);

  FaultOptions limited;
  limited.data_limit = kDataLimit;
  const FaultRun run = RunUnderFault(board.path(), limited);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.out.find("You do not have enough free memory to run this "
                         "application."),
            std::string::npos)
      << run.out;
  ExpectOutOfMemoryDiagnostic(run.err);
  EXPECT_TRUE(
      testing::SameFiles(testing::kKeptNames, KeptFiles(board), before));

  // Without the limit the run counts the logs once, as on a board that
  // never met the limit.
  TempDir undisturbed;
  WriteDistinctBoard(undisturbed);
  const FaultRun first = RunUnderFault(undisturbed.path(), {});
  ASSERT_EQ(first.exit_status, 0) << first.err;
  const FaultRun rerun = RunUnderFault(board.path(), {});
  ASSERT_EQ(rerun.exit_status, 0) << rerun.err;
  EXPECT_TRUE(testing::SameFiles(testing::kKeptNames, KeptFiles(board),
                                 KeptFiles(undisturbed)));
  EXPECT_EQ(board.Read("DATA/vtraf1.dat").size(),
            26u * (3 + kDistinctNames + 1));
}

TEST_F(MemoryEndToEndTest, AReportOutOfMemoryEndsWithTheOutOfMemoryError) {
  TempDir board;
  testing::WriteFaultBoard(board);
  std::string records;
  for (int n = 0; n < kDistinctNames; ++n) {
    std::string record = "\x10\x27";  // Day 10000
    std::string area = "AREA." + std::to_string(n);
    area.resize(40, ' ');
    record += area + "\x01" + std::string("\x00", 1) + "1 ";
    records += record;
  }
  board.Write("DATA/vtraf2.dat", records);

  FaultOptions limited;
  limited.data_limit = kDataLimit;
  const FaultRun run =
      RunUnderFault(board.path(), limited, "/RED7 NETWORKID=1");
  EXPECT_EQ(run.exit_status, 1) << run.err;
  ExpectOutOfMemoryDiagnostic(run.err);

  // Without the limit the same report lists every area.
  const FaultRun whole = RunUnderFault(board.path(), {}, "/RED7 NETWORKID=1");
  EXPECT_EQ(whole.exit_status, 0) << whole.err;
  EXPECT_NE(whole.out.find("AREA.999999"), std::string::npos);
}

// The report and html commands sum on threads of their own: running out of
// memory there ends the run with the same error, not with an abort.
TEST_F(MemoryEndToEndTest, TheCommandsOutOfMemoryEndWithTheOutOfMemoryError) {
  TempDir board;
  testing::WriteFaultBoard(board);
  std::string records;
  for (int n = 0; n < kDistinctNames; ++n) {
    std::string record = "\x10\x27";  // Day 10000, 6 July 2009
    std::string area = "AREA." + std::to_string(n);
    area.resize(40, ' ');
    record += area + "\x01" + std::string("\x00", 1) + "1 ";
    records += record;
  }
  board.Write("DATA/vtraf2.dat", records);
  board.Write("DATA/vtraf1.dat", "");
  board.Write("DATA/vtraf3.dat", "");

  for (const char* command :
       {"report areas --since=2009-07-01 --until=2009-07-31",
        "html --output=site --since=2009-07-01 --until=2009-07-31"}) {
    SCOPED_TRACE(command);
    // The program is $0 of a shell that gives it the command's words.
    FaultOptions limited;
    limited.data_limit = kDataLimit;
    limited.run_through = {"/bin/sh", "-c",
                           std::string("exec \"$0\" ") + command};
    const FaultRun run = RunUnderFault(board.path(), limited);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    ExpectOutOfMemoryDiagnostic(run.err);
    EXPECT_FALSE(std::filesystem::exists(board.path() / "site"));
  }
}

}  // namespace
}  // namespace zorvikan
