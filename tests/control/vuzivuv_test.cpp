// Start-up, the usage text and the exit status of the program's entry.
#include "control/vuzivuv.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "control/usage.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::control {
namespace {

// Drives the program's entry in memory: arguments go in, and the exit status, printed text, error
// line and list of file operations come out. Many cases run through a harness that joins a fake
// file system, a fake clock and two string sinks into the services the entry takes, while two
// start-up cases call StartUp directly. The operation list tells the modes apart: a gathering run
// opens with OpenRandom, which creates what is missing, a report with OpenRandomIfExists, which
// does not. Faults are planted before the run and must come back as one diagnostic line and status
// 1.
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
  // The member out is declared before screen, so it exists when screen takes it and outlives it;
  // declaring screen first would hand over a sink that is not yet constructed.
  explicit Harness(platform::ScreenTraits traits = {}) : screen(out, traits) {}
  int Run(const std::vector<std::string>& args) {
    // Services is put together anew for each run from the harness's own members, so fs, out and
    // err can be inspected afterwards. The optional sixth entry, a callback, keeps its default
    // here.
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

// Builds a 360-byte record of spaces with the data directory at offset 80 and the area directory
// at 280. Replacing exactly as many bytes as the name has keeps the length: DATA takes bytes 80 to
// 83 and the spaces after it stay as padding. A data directory must fit in 40 bytes, since its
// field ends at 120.
std::string SysPaths(const std::string& data_dir, const std::string& area_dir) {
  std::string record(360, ' ');
  record.replace(80, data_dir.size(), data_dir);
  record.replace(280, area_dir.size(), area_dir);
  return record;
}

TEST(UsageTest, PrintsTheTwentyFiveLinesInBrightWhite) {
  Harness h({true, true, false});
  EXPECT_EQ(h.Run({"/?"}), kExitOk);
  // Compared byte for byte, down to the space that follows "To generate". The leading sequence
  // selects bright white (97) on black (40), and the closing one resets the attributes.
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

// The start-up of a gathering run creates what is missing.
TEST(StartUpTest, CreatesAMissingConfigurationAndTheStatisticsFilesHere) {
  testing::FakeFileSystem fs;
  auto program = StartUp(fs);
  ASSERT_TRUE(program.ok());
  // The order matters as well as the names: the configuration comes first because it decides where
  // the statistics files lie. The new one is empty, so no ReadAt follows, and the three names
  // stand without a directory.
  EXPECT_EQ(fs.operations(),
            (std::vector<std::string>{
                "OpenRandom syspaths.cfg", "OpenRandom vtraf1.dat",
                "OpenRandom vtraf2.dat", "OpenRandom vtraf3.dat"}));
  EXPECT_EQ(fs.Read("syspaths.cfg"), "");
  EXPECT_EQ(fs.Read("vtraf1.dat"), "");
}

TEST(StartUpTest, OpensTheStatisticsFilesInTheDataDirectory) {
  testing::FakeFileSystem fs;
  fs.Create("syspaths.cfg", SysPaths("C:\\VBBS\\DATA", "C:\\VBBS\\AREAS"));
  auto program = StartUp(fs);
  ASSERT_TRUE(program.ok());
  EXPECT_TRUE(fs.Exists("C:\\VBBS\\DATA\\vtraf1.dat"));
  EXPECT_TRUE(fs.Exists("C:\\VBBS\\DATA\\vtraf3.dat"));
  // Asks in upper case and gets the lower-case spelling, so the fake matches names without regard
  // to case but keeps the one used at creation.
  EXPECT_EQ(fs.NameOf("C:\\VBBS\\DATA\\VTRAF2.DAT"),
            "C:\\VBBS\\DATA\\vtraf2.dat");
}

TEST(StartUpTest, AShortConfigurationLeavesZeroBytesThatNameNoFile) {
  Harness h;
  // 50 bytes end before the data directory field starts at 80, so all 40 bytes of that field are
  // 0. The diagnostic shows each as a question mark, hence the 40 in the expected line.
  h.fs.Create("syspaths.cfg", std::string(50, 'x'));
  EXPECT_EQ(h.Run({"/RED7", "NETWORKID=1"}), kExitFailure);
  EXPECT_EQ(h.out.text(), "");
  EXPECT_EQ(h.err.text(), "zorvikan: " + std::string(40, '?') +
                              "\\vtraf1.dat: Bad file name\n");
}

TEST(StartUpTest, AnErrorEndsWithOneLineAndStatusOne) {
  Harness h;
  // The second of the three statistics files fails, so the run has to stop partway through its
  // opens. Empty arguments select a gathering run, which is why the fault is set on OpenRandom.
  h.fs.FailOn("OpenRandom", "vtraf2.dat", platform::kPermissionDenied);
  EXPECT_EQ(h.Run({}), kExitFailure);
  EXPECT_EQ(h.err.text(),
            "zorvikan: vtraf2.dat: injected fault: Permission denied\n");
  EXPECT_EQ(h.out.text(), "");
}

// The usage text, asked for in either spelling, and the version line open no
// file; so does a command line the program does not know, which is a usage
// error.
TEST(ModeTest, TheUsageAndUnknownOptionsTouchNoFile) {
  // A usage option wins over a report option on either side of it, as in --help /RED7 and /RND30
  // /?. In the last case the escape and bell characters each become a question mark while the
  // printable ]0;x between them stays, so an argument cannot send control sequences to the
  // terminal through the error line.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"-h"}, kExitOk, ""},
      {{"--help"}, kExitOk, ""},
      {{"--help", "/RED7"}, kExitOk, ""},
      {{"--version"}, kExitOk, ""},
      {{"/?"}, kExitOk, ""},
      {{"/RND30", "/?"}, kExitOk, ""},
      {{"-x"},
       kExitUsage,
       "zorvikan: unknown option '-x'; try 'zorvikan --help'\n"},
      {{"--verbose", "/RED7"},
       kExitUsage,
       "zorvikan: unknown option '--verbose'; try 'zorvikan --help'\n"},
      {{"-"},
       kExitUsage,
       "zorvikan: unknown option '-'; try 'zorvikan --help'\n"},
      {{"--\x1b]0;x\x07"},
       kExitUsage,
       "zorvikan: unknown option '--?]0;x?'; try 'zorvikan --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    // A fresh harness for each case keeps the operation list and both sinks free of what an
    // earlier case left.
    Harness h;
    EXPECT_EQ(h.Run(c.args), c.status);
    EXPECT_TRUE(h.fs.operations().empty());
    EXPECT_EQ(h.err.text(), c.err);
    // Output is empty exactly when the status is not kExitOk: a usage error writes to err alone.
    EXPECT_EQ(h.out.text().empty(), c.status != kExitOk);
  }
}

// A report opens syspaths.cfg and the statistics files for reading only and
// creates nothing; a missing file reads as an empty one.
TEST(ModeTest, AReportOpensForReadingOnlyAndCreatesNothing) {
  Harness h;
  h.fs.Create("syspaths.cfg", SysPaths("DATA", "AREAS"));
  // One statistics file exists but is empty and the other two are missing, so a single run covers
  // both conditions. None of the three gets a ReadAt in the list below.
  h.fs.Create("DATA\\vtraf2.dat", "");
  EXPECT_EQ(h.Run({"/RED7", "NETWORKID=1"}), kExitOk) << h.err.text();
  EXPECT_EQ(h.fs.operations(),
            (std::vector<std::string>{"OpenRandomIfExists syspaths.cfg",
                                      "ReadAt syspaths.cfg",
                                      "OpenRandomIfExists DATA\\vtraf1.dat",
                                      "OpenRandomIfExists DATA\\vtraf2.dat",
                                      "OpenRandomIfExists DATA\\vtraf3.dat"}));
  EXPECT_FALSE(h.fs.Exists("DATA\\vtraf1.dat"));
  EXPECT_FALSE(h.fs.Exists("DATA\\vtraf3.dat"));
  EXPECT_NE(h.out.text(), "");
  EXPECT_EQ(h.err.text(), "");
}

TEST(ModeTest, AReportWithoutConfigurationReadsHereAndCreatesNothing) {
  Harness h;
  EXPECT_EQ(h.Run({"/RND30", "NETWORKID=4"}), kExitOk) << h.err.text();
  // With no syspaths.cfg there is nothing to read, so ReadAt is absent and the statistics names
  // carry no directory.
  EXPECT_EQ(
      h.fs.operations(),
      (std::vector<std::string>{
          "OpenRandomIfExists syspaths.cfg", "OpenRandomIfExists vtraf1.dat",
          "OpenRandomIfExists vtraf2.dat", "OpenRandomIfExists vtraf3.dat"}));
  EXPECT_FALSE(h.fs.Exists("syspaths.cfg"));
  EXPECT_FALSE(h.fs.Exists("vtraf1.dat"));
}

TEST(ModeTest, AReportKeepsEveryOtherError) {
  Harness h;
  // The first two statistics files are simply missing, which a report accepts; the refused
  // permission on the third must still end the run. Output stays empty because the failure comes
  // before any report text.
  h.fs.FailOn("OpenRandomIfExists", "vtraf3.dat", platform::kPermissionDenied);
  EXPECT_EQ(h.Run({"/RNW4", "NETWORKID=4"}), kExitFailure);
  EXPECT_EQ(h.err.text(),
            "zorvikan: vtraf3.dat: injected fault: Permission denied\n");
  EXPECT_EQ(h.out.text(), "");
}

// Standard output that took nothing (a full disk) makes a run that
// ended normally end with the diagnostic line and status 1.
class FullSink final : public platform::Sink {
 public:
  // Writing reports nothing to the caller; the failure shows only through status(), so a program
  // that never asked would end with status 0.
  void Write(std::string_view bytes) override { written += bytes; }
  platform::Status status() const override {
    return platform::ErrorFromErrno("stdout", ENOSPC, "cannot write");
  }
  std::string written;
};

TEST(ModeTest, OutputThatCannotBeWrittenEndsWithStatusOne) {
  // One command line for each way a run can end normally: usage in both spellings, version, report
  // and, with no arguments, gathering.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"/?"}, {"--help"}, {"--version"}, {"/RED7", "NETWORKID=1"}, {}}) {
    SCOPED_TRACE(args.empty() ? "(gathering)" : args.front());
    testing::FakeFileSystem fs;
    testing::FakeClock clock;
    FullSink out;
    platform::StringSink err;
    platform::Screen screen(out, {});
    // The callback sets this by reference, so the check after the run can tell whether the program
    // called it.
    bool prepared = false;
    Services services{fs,
                      clock,
                      screen,
                      err,
                      [] { return std::make_unique<NullWindow>(); },
                      [&] { prepared = true; }};
    EXPECT_EQ(Vuzivuv(args, services), kExitFailure);
    EXPECT_EQ(err.text(),
              "zorvikan: stdout: cannot write: No space left on device\n");
    // Only a gathering run readies the process to outlive its output.
    EXPECT_EQ(prepared, args.empty());
  }
}

TEST(DiagnosticLineTest, NamesTheHostPathWhenThereIsOne) {
  // No third argument is given here, so the line goes straight from the path to the error text;
  // the next error passes one, and it appears between the two.
  const platform::Error error =
      platform::ErrorFromErrno("C:\\VBBS\\DATA\\vtraf1.dat", EACCES);
  EXPECT_EQ(DiagnosticLine(error, "/srv/bbs/data/vtraf1.dat"),
            "zorvikan: C:\\VBBS\\DATA\\vtraf1.dat (/srv/bbs/data/vtraf1.dat): "
            "Permission denied\n");
  EXPECT_EQ(DiagnosticLine(error),
            "zorvikan: C:\\VBBS\\DATA\\vtraf1.dat: Permission denied\n");
  // The escape character is replaced in both the program's path and the host path. Only that byte
  // changes, so [2J stays readable.
  const platform::Error odd = platform::MakeError(
      platform::kFileNotFound, "AREAS\\\x1b[2J.NET", "cannot open");
  EXPECT_EQ(DiagnosticLine(odd, "AREAS/\x1b[2J.NET"),
            "zorvikan: AREAS\\?[2J.NET (AREAS/?[2J.NET): cannot open: File not "
            "found\n");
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
  // 360 bytes of record and 40 more give 400, the last length tried.
  const std::string whole = SysPaths("DATA", "AREAS") + std::string(40, 'x');
  for (size_t length = 0; length <= 400; ++length) {
    SCOPED_TRACE(length);
    Harness h;
    h.fs.Create("syspaths.cfg", whole.substr(0, length));
    const int status = h.Run({"/RED7", "NETWORKID=1"});
    if (length == 0) {
      EXPECT_EQ(status, kExitOk);
      EXPECT_TRUE(
          h.fs.OperationsStartingWith("OpenRandomIfExists vtraf1.dat").size() ==
          1);
    } else if (length < 120) {
      // A cut inside the field fails even when the name itself is whole: at length 84 DATA is
      // complete, but the remaining 36 bytes are 0 rather than spaces.
      EXPECT_EQ(status, kExitFailure);
      EXPECT_NE(h.err.text().find("vtraf1.dat: Bad file name"),
                std::string::npos);
    } else {
      // From 120 on the data directory field is complete. A record cut before the area directory
      // at 280 is therefore enough for this report.
      EXPECT_EQ(status, kExitOk);
      EXPECT_TRUE(
          h.fs.OperationsStartingWith("OpenRandomIfExists DATA\\vtraf1.dat")
              .size() == 1);
    }
  }
}

}  // namespace
}  // namespace zorvikan::control
