// Start-up, the usage text and the exit status of the program's entry.
#include "control/vuzivuv.hpp"

#include <gtest/gtest.h>

#include "control/usage.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::control {
namespace {

class NullWindow final : public ui::StatusWindow {
 public:
  void Prepare(const platform::LocalDateTime&) override {}
  void Show() override {}
  void Hide() override {}
  void SetText(ui::Control, std::string_view) override {}
  void SetNumber(ui::Control, int64_t) override {}
  void Finish() override {}
};

struct Harness {
  explicit Harness(platform::ScreenTraits traits = {}) : screen(out, traits) {}
  int Run(const std::vector<std::string>& args) {
    Services services{fs, clock, screen, err,
                      [] { return std::make_unique<NullWindow>(); }};
    return Vuzivuv(args, services);
  }
  testing::FakeFileSystem fs;
  testing::FakeClock clock;
  platform::StringSink out;
  platform::StringSink err;
  platform::Screen screen;
};

std::string SysPaths(const std::string& data_dir, const std::string& area_dir) {
  std::string record(360, ' ');
  record.replace(80, data_dir.size(), data_dir);
  record.replace(280, area_dir.size(), area_dir);
  return record;
}

TEST(UsageTest, PrintsTheTwentyFiveLinesInBrightWhite) {
  Harness h({true, true, false});
  EXPECT_EQ(h.Run({"/?"}), kExitOk);
  const std::string expected =
      "\x1b[0;97;40m"
      "\n"
      " This utility must be run with one of two sets of parameters.\n"
      " The first parameter is used to gather information. To generate \n"
      " a comprehensive report, use the following parameter:\n"
      "\n"
      "              /R?X$$ NETWORKID=YY\n"
      "\n"
      "    where /R indicates that you want to generate a report,\n"
      "\n"
      "    where ? incicates the type of report you want: N for Node, or\n"
      "                                                   E for Echoarea.\n"
      "\n"
      "    where X indicates the frequency of report: use D for Daily,\n"
      "                                                   W for Weekly and\n"
      "                                                   M for Monthly.\n"
      "\n"
      "    and where $$ indicates the period of time.\n"
      "\n"
      "    e.g. to generate a Node report for the last 30 days, the "
      "commandline\n"
      "    would be:    ZORVIKAN /RND30 NETWORKID=4\n"
      "    or:          ZORVIKAN /RNW4 NETWORKID=4\n"
      "    or:          ZORVIKAN /RNM1 NETWORKID=4\n"
      "\n"
      "    It's up to you.\n"
      "\n"
      "\x1b[0m";
  EXPECT_EQ(h.out.text(), expected);
  EXPECT_EQ(h.err.text(), "");
}

TEST(StartUpTest, CreatesAMissingConfigurationAndTheStatisticsFilesHere) {
  Harness h;
  EXPECT_EQ(h.Run({"/RND30", "/?"}), kExitOk);
  EXPECT_EQ(h.out.text(), UsageText());
  EXPECT_EQ(h.fs.operations(),
            (std::vector<std::string>{
                "FileSize syspaths.cfg", "OpenRandom syspaths.cfg",
                "OpenRandom vtraf1.dat", "OpenRandom vtraf2.dat",
                "OpenRandom vtraf3.dat"}));
  EXPECT_EQ(h.fs.Read("syspaths.cfg"), "");
}

TEST(StartUpTest, OpensTheStatisticsFilesInTheDataDirectory) {
  Harness h;
  h.fs.Create("syspaths.cfg", SysPaths("C:\\VBBS\\DATA", "C:\\VBBS\\AREAS"));
  EXPECT_EQ(h.Run({"/?"}), kExitOk);
  EXPECT_TRUE(h.fs.Exists("C:\\VBBS\\DATA\\vtraf1.dat"));
  EXPECT_TRUE(h.fs.Exists("C:\\VBBS\\DATA\\vtraf3.dat"));
  EXPECT_EQ(h.fs.NameOf("C:\\VBBS\\DATA\\VTRAF2.DAT"),
            "C:\\VBBS\\DATA\\vtraf2.dat");
}

TEST(StartUpTest, AShortConfigurationLeavesZeroBytesThatNameNoFile) {
  Harness h;
  h.fs.Create("syspaths.cfg", std::string(50, 'x'));
  EXPECT_EQ(h.Run({"/?"}), kExitFailure);
  EXPECT_EQ(h.out.text(), "");
  EXPECT_EQ(h.err.text(), "zorvikan: " + std::string(40, '?') +
                              "\\vtraf1.dat: Bad file name\n");
}

TEST(StartUpTest, AnErrorEndsWithOneLineAndStatusOne) {
  Harness h;
  h.fs.FailOn("OpenRandom", "vtraf2.dat", platform::kPermissionDenied);
  EXPECT_EQ(h.Run({"/?"}), kExitFailure);
  EXPECT_EQ(h.err.text(),
            "zorvikan: vtraf2.dat: injected fault: Permission denied\n");
  EXPECT_EQ(h.out.text(), "");
}

TEST(StartUpTest, HelpAndVersionTouchNoFile) {
  for (const char* arg : {"-h", "--help", "--version"}) {
    SCOPED_TRACE(arg);
    Harness h;
    EXPECT_EQ(h.Run({arg}), kExitOk);
    EXPECT_TRUE(h.fs.operations().empty());
    EXPECT_NE(h.out.text(), "");
  }
}

}  // namespace
}  // namespace zorvikan::control

namespace zorvikan::control {
namespace {

// Every length of syspaths.cfg from empty to longer than a record: an empty
// file puts the statistics here; a record cut before the end of the data
// directory field leaves 0 bytes in that field, which name no file; a longer
// one is read as far as the record goes.
TEST(StartUpTest, HandlesAConfigurationOfAnyLength) {
  const std::string whole = SysPaths("DATA", "AREAS") + std::string(40, 'x');
  for (size_t length = 0; length <= 400; ++length) {
    SCOPED_TRACE(length);
    Harness h;
    h.fs.Create("syspaths.cfg", whole.substr(0, length));
    const int status = h.Run({"/?"});
    if (length == 0) {
      EXPECT_EQ(status, kExitOk);
      EXPECT_TRUE(h.fs.Exists("vtraf1.dat"));
    } else if (length < 120) {
      EXPECT_EQ(status, kExitFailure);
      EXPECT_NE(h.err.text().find("vtraf1.dat: Bad file name"),
                std::string::npos);
    } else {
      EXPECT_EQ(status, kExitOk);
      EXPECT_TRUE(h.fs.Exists("DATA\\vtraf1.dat"));
    }
  }
}

}  // namespace
}  // namespace zorvikan::control
