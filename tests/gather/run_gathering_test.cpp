// The gathering run as a whole, over a board in the fake file system: which
// files it reads, writes and deletes on each path, what the window shows, and
// what reaches the statistics files and the ledger.
#include "gather/run_gathering.hpp"

#include <gtest/gtest.h>

#include <functional>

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
const platform::LocalDateTime kLogTime{1995, 12, 21, 21, 45, 0};
// The keys of the logs that PutLogs writes, in the order the ledger gets them:
// packet logs before toss logs, each listing in name order.
constexpr char kLogKeys[] =
    "9512212145 35\r\n"    // VFIDO0.pac
    "9512212145 0\r\n"     // VFIDO1.pac
    "9512212145 50\r\n"    // VFIDO0.TOS
    "9512212145 102\r\n";  // VFIDO1.TOS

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
  EXPECT_FALSE(fs_.Exists("ZORVIKAN.rpt"));
  EXPECT_FALSE(fs_.Exists("ZORVIKAN.tmp"));
  EXPECT_EQ(Records("DATA\\vtraf3.dat", 46), 0u);
  EXPECT_FALSE(fs_.Exists("DATA\\seen.dat"));
}

TEST_F(GatheringTest, AFirstRunWithoutALedgerCountsAndRecordsTheLogs) {
  PutLogs();
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 2u);
  EXPECT_EQ(Records("DATA\\vtraf2.dat", 46), 2u);
  EXPECT_EQ(Records("DATA\\vtraf3.dat", 46), 1u);
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), kLogKeys);
  EXPECT_TRUE(fs_.Exists("temp.dat"));
  EXPECT_TRUE(fs_.Exists("temp2.dat"));
  EXPECT_FALSE(fs_.Exists("DATA\\zorvikan.jnl"));
  EXPECT_EQ(window_.CallsStartingWith("Text9="),
            (std::vector<std::string>{"Text9=Generating Report ... Part 1."}));
  EXPECT_EQ(window_.calls().back(), "Hide");
  EXPECT_NE(fs_.Read("ZORVIKAN.rpt").find("To Node Number"), std::string::npos);
  EXPECT_FALSE(fs_.Exists("ZORVIKAN.tmp"));

  // The same logs again: nothing counted twice, and an empty report.
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(window_.Text(ui::Control::Text9), "VFIDO1 previously processed.");
  EXPECT_EQ(window_.Text(ui::Control::Text10), "VFIDO0 previously processed.");
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 2u);
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), kLogKeys);
  EXPECT_EQ(fs_.Read("ZORVIKAN.rpt"), "");
  EXPECT_FALSE(fs_.Exists("ZORVIKAN.tmp"));
}

TEST_F(GatheringTest, ListsAndDeletesInTheOrderOfTheRun) {
  PutLogs();
  ASSERT_TRUE(Gather().ok());
  std::vector<std::string> outline;
  for (const std::string& op : fs_.operations()) {
    if (op.starts_with("OpenOutput") || op.starts_with("Remove") ||
        op.starts_with("Lock") || op.starts_with("OpenAppend") ||
        op.starts_with("Rename") || op.starts_with("List")) {
      outline.push_back(op);
    }
  }
  // The listings are taken before the lock and written only under it; a
  // report left behind by a killed run goes before the new one is begun.
  // The data directory is listed once, when the first area is looked up.
  EXPECT_EQ(outline, (std::vector<std::string>{
                         "List .", "Lock DATA\\zorvikan.lck",
                         "OpenOutput temp.dat", "OpenOutput temp2.dat",
                         "Remove ZORVIKAN.tmp", "OpenOutput ZORVIKAN.tmp",
                         "OpenOutput DATA\\zorvikan.jnl", "List DATA", "List .",
                         "Remove temp.dat", "List .", "OpenOutput temp.dat",
                         "OpenOutput temp2.dat", "OpenAppend DATA\\seen.dat",
                         "Remove DATA\\zorvikan.jnl", "Rename ZORVIKAN.tmp"}));
}

TEST_F(GatheringTest, RetriesATransientErrorTwiceThenEnds) {
  PutLogs();
  fs_.FailOn("OpenOutput", "ZORVIKAN.tmp", platform::kPermissionDenied, 2);
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(fs_.OperationsStartingWith("OpenOutput ZORVIKAN.tmp").size(), 3u);

  fs_.ClearOperations();
  fs_.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
             {1995, 12, 22, 9, 0, 0});
  fs_.FailOn("OpenOutput", "ZORVIKAN.tmp", platform::kPermissionDenied, 3);
  platform::Status status = Gather();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kPermissionDenied);
  EXPECT_EQ(status.error().path, "ZORVIKAN.tmp");
  EXPECT_EQ(fs_.OperationsStartingWith("OpenOutput ZORVIKAN.tmp").size(), 3u);
  EXPECT_EQ(window_.Text(ui::Control::Text9), "");
}

TEST_F(GatheringTest, AMissingPacketLogAppendsNothingAndTheNextRunCountsOnce) {
  PutLogs();
  ASSERT_TRUE(fs_.Remove("VFIDO0.pac").ok());
  platform::Status status = Gather();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().number, platform::kFileNotFound);
  EXPECT_EQ(window_.Text(ui::Control::Text9), kMissing);
  EXPECT_FALSE(fs_.Exists("ZORVIKAN.rpt"));
  EXPECT_FALSE(fs_.Exists("ZORVIKAN.tmp"));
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
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), kLogKeys);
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
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"), kLogKeys);
  EXPECT_NE(fs_.Read("temp2.dat").find("VFIDO1   TOS"), std::string::npos);
  EXPECT_NE(fs_.Read("temp2.dat").find("12-22-95   9:00a"), std::string::npos);

  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(fs_.Read("DATA\\seen.dat"),
            std::string(kLogKeys) + "9512220900 44\r\n");
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 3u);
}

// The report is written beside ZORVIKAN.rpt and takes its place only when
// the run ends normally: a run that ends through an error leaves the last
// good report as it was.
TEST_F(GatheringTest, ARunEndingThroughAnErrorKeepsTheLastGoodReport) {
  const struct Case {
    const char* name;
    std::function<void(testing::FakeFileSystem&)> fault;
    int number;
  } cases[] = {
      {"missing VFIDO0.pac",
       [](testing::FakeFileSystem& fs) {
         ASSERT_TRUE(fs.Remove("VFIDO0.pac").ok());
       },
       platform::kFileNotFound},
      {"report write error",
       [](testing::FakeFileSystem& fs) {
         fs.FailOn("Write", "ZORVIKAN.tmp", platform::kDeviceIoError);
       },
       platform::kDeviceIoError},
      {"ledger write error",
       [](testing::FakeFileSystem& fs) {
         fs.FailOn("Write", "DATA\\seen.dat", platform::kDeviceIoError);
       },
       platform::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs_ = testing::FakeFileSystem();
    PutLogs();
    fs_.Create("DATA\\dbnetcfg.1",
               test_board::NetConfigRecord("FIDO_SYSOPS LINUX"));
    fs_.Create("DATA\\networks.lst", "1 4 FidoNet\r\n");
    fs_.Create("AREAS\\FIDO_SYSOPS.NET", "1=\r\n");
    ASSERT_TRUE(Gather().ok());
    const std::string good = fs_.Read("ZORVIKAN.rpt");
    ASSERT_NE(good.find("To Node Number"), std::string::npos);

    // New logs, which the next run fails to count.
    fs_.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
               {1995, 12, 22, 9, 0, 0});
    fs_.Create("VFIDO0.pac", Lines({PacketLine("FIDO_SYSOPS", "1:234/9")}),
               {1995, 12, 22, 9, 1, 0});
    c.fault(fs_);
    const platform::Status status = Gather();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().number, c.number);
    EXPECT_EQ(fs_.Read("ZORVIKAN.rpt"), good);
    EXPECT_FALSE(fs_.Exists("ZORVIKAN.tmp"));
    EXPECT_FALSE(fs_.OperationsStartingWith("OpenOutput ZORVIKAN.tmp").empty());
    EXPECT_TRUE(fs_.OperationsStartingWith("OpenOutput ZORVIKAN.rpt").empty());
  }
}

TEST_F(GatheringTest, TheReportKeepsTheSpellingOfTheOneItReplaces) {
  PutLogs();
  fs_.Create("zorvikan.RPT", "last run's report");
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(fs_.NameOf("ZORVIKAN.rpt"), "zorvikan.RPT");
  EXPECT_NE(fs_.Read("ZORVIKAN.rpt").find("To Node Number"), std::string::npos);
}

// A run killed while it wrote its report left the report behind: the next
// run deletes it, also when it ends before writing a report of its own.
TEST_F(GatheringTest, AReportLeftByAKilledRunIsDeletedByTheNext) {
  PutLogs();
  fs_.Create("ZORVIKAN.rpt", "last good report");
  fs_.Create("ZORVIKAN.tmp", "part of a report");
  fs_.Create("DATA\\zorvikan.jnl", "unreadable");
  fs_.FailOn("OpenInput", "DATA\\zorvikan.jnl", platform::kDeviceIoError);
  ASSERT_FALSE(Gather().ok());
  EXPECT_FALSE(fs_.Exists("ZORVIKAN.tmp"));
  EXPECT_EQ(fs_.Read("ZORVIKAN.rpt"), "last good report");
}

// Another run may rewrite or delete the listing files at any time (it takes
// its listings before it waits for the lock, or lists no log at all and
// takes none): a run decides from the listings it captured itself.
TEST_F(GatheringTest, DecidesFromItsOwnListingsWhateverBecomesOfTheFiles) {
  PutLogs();
  ASSERT_TRUE(Gather().ok());
  const std::string counted = fs_.Read("DATA\\vtraf1.dat");
  const char* const moments[] = {"OpenOutput ZORVIKAN.tmp",
                                 "OpenInput VFIDO1.TOS",
                                 "OpenInput VFIDO0.pac"};
  for (const char* moment : moments) {
    for (const bool deleted : {false, true}) {
      SCOPED_TRACE(std::string(moment) + (deleted ? ", deleted" : ", emptied"));
      fs_.OnOperation(moment, [this, deleted] {
        for (const char* listing : {"temp.dat", "temp2.dat"}) {
          if (deleted) {
            (void)fs_.Remove(listing);
          } else {
            fs_.Create(listing, "");
          }
        }
      });
      ASSERT_TRUE(Gather().ok());
      EXPECT_EQ(window_.Text(ui::Control::Text9),
                "VFIDO1 previously processed.");
      EXPECT_EQ(fs_.Read("DATA\\vtraf1.dat"), counted);
    }
  }
  // The listing that a run deletes is gone already: no error.
  fs_.OnOperation("OpenInput VFIDO0.pac",
                  [this] { (void)fs_.Remove("temp.dat"); });
  fs_.Create("VFIDO1.TOS", Lines({TossLine("LINUX", "1:1/1")}),
             {1995, 12, 22, 9, 0, 0});
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(Records("DATA\\vtraf1.dat", 26), 3u);
}

TEST_F(GatheringTest, ARunListingNoLogNeedsNoLockAndMayFindTheListingGone) {
  fs_.OnOperation("OpenOutput temp2.dat",
                  [this] { (void)fs_.Remove("temp.dat"); });
  ASSERT_TRUE(Gather().ok());
  EXPECT_EQ(window_.Text(ui::Control::Text9), "No TOSS files to process");
  EXPECT_TRUE(fs_.OperationsStartingWith("Lock").empty());
  EXPECT_FALSE(fs_.Exists("temp.dat"));
  EXPECT_TRUE(fs_.Exists("temp2.dat"));
}

}  // namespace
}  // namespace zorvikan::gather
