// The gathering run as a whole, over a board in the fake file system: which
// files it reads, writes and deletes on each path, what the window shows, and
// what reaches the statistics files and the ledger.
#include "gather/run_gathering.hpp"

#include <gtest/gtest.h>

#include "gather/tally_board.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"
#include "support/recording_window.hpp"

namespace zorvikan::gather {
namespace {

using test_board::Lines;
using test_board::PacketLine;
using test_board::TossLine;

constexpr char kMissing[] = "One of the TOSS file does not exit. Exiting.";
const platform::LocalDateTime kLogTime{1995, 12, 21, 21, 45, 0};  // key 210945

class GatheringTest : public ::testing::Test {
 protected:
  GatheringTest() : screen_(out_, {}) {
    paths_ = test_board::MakePaths("DATA", "AREAS");
    fs_.Create("DATA\\dbnetcfg.1",
               test_board::NetConfigRecord("FIDO_SYSOPS LINUX"));
    fs_.Create("DATA\\networks.lst", "1 4 FidoNet\r\n");
    fs_.Create("AREAS\\FIDO_SYSOPS.NET", "1=\r\n");
  }

  void PutLogs() {
    fs_.Create("VFIDO1.TOS",
               Lines({TossLine("FIDO_SYSOPS", "1:234/567"),
                      TossLine("LINUX", "1:234/567")}),
               kLogTime);
    fs_.Create("VFIDO0.TOS", Lines({TossLine("LINUX", "2:292/854.1")}),
               kLogTime);
    fs_.Create("VFIDO0.pac", Lines({PacketLine("FIDO_SYSOPS", "1:234/1")}),
               kLogTime);
    fs_.Create("VFIDO1.pac", "", kLogTime);
  }

  platform::Status Gather() {
    window_ = testing::RecordingWindow();
    auto files = store::OpenStatisticsFiles(fs_, "DATA\\");
    EXPECT_TRUE(files.ok());
    files_ = std::move(*files);
    GatherContext context{fs_, clock_, screen_, window_, paths_, files_};
    return RunGathering(context);
  }

  size_t Records(const char* file, size_t length) {
    return fs_.Read(file).size() / length;
  }

  testing::FakeFileSystem fs_;
  testing::FakeClock clock_{{1995, 12, 22, 8, 0, 0}};
  platform::StringSink out_;
  platform::Screen screen_;
  testing::RecordingWindow window_;
  store::SysPathsRecord paths_;
  store::StatisticsFiles files_;
};

TEST_F(GatheringTest, EndsQuietlyWhenNoLogIsListed) {
  fs_.Create("ZORVIKAN.rpt", "last run's report");
  fs_.Create("DATA\\seen.dat", "210945\r\n");
  fs_.Create("vfido1.tos.old", "not a DOS name");
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(window_.calls(),
            (std::vector<std::string>{"Prepare", "Show",
                                      "Text9=No TOSS files to process"}));
  EXPECT_FALSE(fs_.Exists("temp.dat"));
  EXPECT_TRUE(fs_.Exists("temp2.dat"));
  EXPECT_EQ(fs_.Read("ZORVIKAN.rpt"), "last run's report");
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), "210945\r\n");
  EXPECT_TRUE(fs_.OperationsStartingWith("Lock").empty());
}

TEST_F(GatheringTest, OnlyPacketLogsListedEndsWithTheMissingFileMessage) {
  fs_.Create("VFIDO0.pac", Lines({PacketLine("FIDO_SYSOPS", "1:234/1")}),
             kLogTime);
  platform::Status status = Gather();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kFileNotFound);
  EXPECT_EQ(window_.Text(ui::Control::Text9), kMissing);
  EXPECT_EQ(fs_.Read("ZORVIKAN.rpt"), "");
  EXPECT_EQ(Records("DATA\\vtraf3.dat", 46), 0u);
  EXPECT_FALSE(fs_.Exists("DATA\\seen.dat"));
}

TEST_F(GatheringTest, AFirstRunWithoutALedgerCountsAndRecordsTheLogs) {
  PutLogs();
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 2u);
  EXPECT_EQ(Records("DATA\\vtraf2.dat", 46), 2u);
  EXPECT_EQ(Records("DATA\\vtraf3.dat", 46), 1u);
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), "210945\r\n");
  EXPECT_TRUE(fs_.Exists("temp.dat"));
  EXPECT_TRUE(fs_.Exists("temp2.dat"));
  EXPECT_FALSE(fs_.Exists("DATA\\zorvikan.jnl"));
  EXPECT_EQ(window_.CallsStartingWith("Text9="),
            (std::vector<std::string>{"Text9=Generating Report ... Part 1."}));
  EXPECT_EQ(window_.calls().back(), "Hide");
  EXPECT_NE(fs_.Read("ZORVIKAN.rpt").find("To Node Number"), std::string::npos);

  // The same logs again: nothing counted twice.
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(window_.Text(ui::Control::Text9), "VFIDO1 previously processed.");
  EXPECT_EQ(window_.Text(ui::Control::Text10), "VFIDO0 previously processed.");
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 2u);
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), "210945\r\n");
}

TEST_F(GatheringTest, ListsAndDeletesInTheOrderOfTheRun) {
  PutLogs();
  ASSERT_TRUE(Gather().ok());
  std::vector<std::string> outline;
  for (const std::string& op : fs_.operations()) {
    if (op.starts_with("OpenOutput") || op.starts_with("Remove") ||
        op.starts_with("Lock") || op.starts_with("OpenAppend")) {
      outline.push_back(op);
    }
  }
  EXPECT_EQ(outline,
            (std::vector<std::string>{
                "OpenOutput temp.dat", "OpenOutput temp2.dat",
                "Lock DATA\\zorvikan.lck", "OpenOutput ZORVIKAN.rpt",
                "OpenOutput DATA\\zorvikan.jnl", "Remove temp.dat",
                "OpenOutput temp.dat", "OpenOutput temp2.dat",
                "OpenAppend DATA\\seen.dat", "Remove DATA\\zorvikan.jnl"}));
}

TEST_F(GatheringTest, RetriesATransientErrorTwiceThenEnds) {
  PutLogs();
  fs_.FailOn("OpenOutput", "ZORVIKAN.rpt", platform::kPermissionDenied, 2);
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(fs_.OperationsStartingWith("OpenOutput ZORVIKAN.rpt").size(), 3u);

  fs_.ClearOperations();
  fs_.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
             {1995, 12, 22, 9, 0, 0});
  fs_.FailOn("OpenOutput", "ZORVIKAN.rpt", platform::kPermissionDenied, 3);
  platform::Status status = Gather();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kPermissionDenied);
  EXPECT_EQ(status.error().path, "ZORVIKAN.rpt");
  EXPECT_EQ(fs_.OperationsStartingWith("OpenOutput ZORVIKAN.rpt").size(), 3u);
  EXPECT_EQ(window_.Text(ui::Control::Text9), "");
}

TEST_F(GatheringTest, AMissingPacketLogAppendsNothingAndTheNextRunCountsOnce) {
  PutLogs();
  ASSERT_TRUE(fs_.Remove("VFIDO0.pac").ok());
  platform::Status status = Gather();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kFileNotFound);
  EXPECT_EQ(window_.Text(ui::Control::Text9), kMissing);
  EXPECT_NE(fs_.Read("ZORVIKAN.rpt").find("From Node Number"),
            std::string::npos);
  EXPECT_EQ(fs_.Read("ZORVIKAN.rpt").find("To Node Number"), std::string::npos);
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 0u);
  EXPECT_EQ(Records("DATA\\vtraf2.dat", 46), 0u);
  EXPECT_FALSE(fs_.Exists("DATA\\seen.dat"));

  fs_.Create("VFIDO0.pac", Lines({PacketLine("FIDO_SYSOPS", "1:234/1")}),
             kLogTime);
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 2u);
  EXPECT_EQ(Records("DATA\\vtraf2.dat", 46), 2u);
  EXPECT_EQ(Records("DATA\\vtraf3.dat", 46), 1u);
}

TEST_F(GatheringTest, ARunCutOffAfterItsAppendsIsRolledBackByTheNext) {
  PutLogs();
  fs_.FailOn("Write", "DATA\\seen.dat", platform::kDeviceIoError);
  ASSERT_FALSE(Gather().ok());
  EXPECT_TRUE(fs_.Exists("DATA\\zorvikan.jnl"));
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 2u);

  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 2u);
  EXPECT_EQ(Records("DATA\\vtraf2.dat", 46), 2u);
  EXPECT_EQ(Records("DATA\\vtraf3.dat", 46), 1u);
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), "210945\r\n");
  EXPECT_FALSE(fs_.Exists("DATA\\zorvikan.jnl"));
}

TEST_F(GatheringTest, RecordsTheKeysOfTheListingsItCountedFrom) {
  PutLogs();
  // The tosser writes a new VFIDO1.TOS once the run has counted the old one:
  // the ledger must not take the new file's key, or its messages would never
  // be counted.
  fs_.OnOperation("Remove temp.dat", [this] {
    fs_.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
               {1995, 12, 22, 9, 0, 0});
  });
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), "210945\r\n");
  EXPECT_NE(fs_.Read("temp2.dat").find("VFIDO1   TOS"), std::string::npos);
  EXPECT_NE(fs_.Read("temp2.dat").find("12-22-95   9:00a"), std::string::npos);

  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), "210945\r\n220900\r\n");
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 3u);
}

}  // namespace
}  // namespace zorvikan::gather
