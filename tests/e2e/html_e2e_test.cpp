// The built program writes the dashboard of a board in the current directory,
// run on 15 March 2024 through faketime: the page in its directory, the
// board's files untouched, a page replaced whole, a directory of other files
// refused, and usage errors that touch nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "reports/dashboard_fixture.hpp"
#include "reports/modern_fixture.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

namespace fs = std::filesystem;
using testing::Occurrences;

// Runs the built program's html command in a temporary board directory under a fixed clock, then
// checks the exit status, the output streams, the directory tree and fragments of the page. The
// fixture fills the board with known statistics files before each test, so the expected totals and
// bar counts follow from the dates asked for. Comparing whole directory listings catches stray
// files as well as missing ones. Status 1 stands for a refused target directory and 2 for a usage
// error.
constexpr char kToday[] = "2024-03-15 09:00:00";

// Every file and directory below `root`, relative, sorted.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> names;
  // The iterator promises no order, so the sort below is what lets callers compare the result with
  // a fixed list. Directories are listed too, as entries of their own.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.push_back(fs::relative(entry.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

class HtmlEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running. Without faketime the page would end on the
    // real date and the counts would not hold.
    if (!testing::OnPath("faketime")) GTEST_SKIP() << testing::kNeedFaketime;
    // The files lie directly in the directory the program runs in, with no syspaths.cfg to point
    // elsewhere.
    board_.Write("vtraf1.dat", testing::ModernSourceFile());
    board_.Write("vtraf2.dat", testing::ModernAreaFile());
    board_.Write("vtraf3.dat", testing::ModernDestinationFile());
    board_.Write("networks.lst", testing::kModernNetworks);
  }

  testing::ProgramRun Html(const std::string& arguments) {
    return testing::RunProgram(board_.path(), "html " + arguments, kToday);
  }

  // Builds the fixture's bytes again and compares them with what is on disk, so a changed byte
  // shows even if the size is the same.
  void ExpectBoardUnchanged() {
    EXPECT_EQ(board_.Read("vtraf1.dat"), testing::ModernSourceFile());
    EXPECT_EQ(board_.Read("vtraf2.dat"), testing::ModernAreaFile());
    EXPECT_EQ(board_.Read("vtraf3.dat"), testing::ModernDestinationFile());
  }

  testing::TempDir board_;
};

TEST_F(HtmlEndToEndTest, WritesThePageOfTheLastNinetyDaysAndNothingElse) {
  const testing::ProgramRun run = Html("--output=site");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      Tree(board_.path()),
      (std::vector<std::string>{"networks.lst", "site", "site/index.html",
                                "vtraf1.dat", "vtraf2.dat", "vtraf3.dat"}));
  ExpectBoardUnchanged();

  // The 90 bars are 15 days of December, 31 of January, 29 of February in a leap year and 15 of
  // March. Today is included and tomorrow is not.
  const std::string page = board_.Read("site/index.html");
  // 17 December 2023 to 15 March 2024, a bar for every day.
  EXPECT_EQ(Occurrences(page, "<rect class=\"bar-in\""), 90u);
  EXPECT_NE(page.find("data-day=\"2023-12-17\""), std::string::npos);
  EXPECT_NE(page.find("data-day=\"2024-03-15\""), std::string::npos);
  EXPECT_EQ(page.find("data-day=\"2024-03-16\""), std::string::npos);
  EXPECT_NE(page.find("<dd id=\"total-in\">60</dd>"), std::string::npos);
  EXPECT_NE(page.find("<dd id=\"total-out\">8</dd>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"name\">FIDO_SYSOPS</td><td>4</td><td "
                      "class=\"num\">18</td>"),
            std::string::npos);
  // The accented letter is expected as its two UTF-8 bytes, C3 A9.
  EXPECT_NE(page.find("<td class=\"name\">Caf\xC3\xA9</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"name\">LinuxNet</td>"), std::string::npos);
  // The colon of the time appears as the character reference &#58;, so a search for 09:00 would
  // not match.
  EXPECT_NE(page.find("<dd>2024-03-15 09&#58;00</dd>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"name\">OLD</td>"), std::string::npos);
}

TEST_F(HtmlEndToEndTest, RangeNetworkAndTopOptionsShapeThePage) {
  // Both ends of the range count, which gives 14 bars. With --top=2 the names with 10 and 6
  // messages keep their own rows, and the 3 of LINUX and 1 of Sysop merge into the Others row of
  // 4.
  const testing::ProgramRun run = Html(
      "--output=site --since=2024-03-01 --until=2024-03-14 --network=4 "
      "--top=2");
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::string page = board_.Read("site/index.html");
  EXPECT_EQ(Occurrences(page, "<rect class=\"bar-in\""), 14u);
  // Network 4 from 1 to 14 March: Sysop 1, the blank name 6, FIDO_SYSOPS
  // 10, LINUX 3.
  EXPECT_NE(page.find("<dd id=\"total-in\">20</dd>"), std::string::npos);
  EXPECT_NE(page.find("<td>Others (2 names)</td><td></td><td "
                      "class=\"num\">4</td>"),
            std::string::npos);
  EXPECT_EQ(page.find("LinuxNet"), std::string::npos);
}

TEST_F(HtmlEndToEndTest, ASecondRunReplacesThePageWhole) {
  ASSERT_EQ(Html("--output=site --days=7").exit_status, 0);
  const testing::ProgramRun run = Html("--output=site --days=30");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // A page added to the old one would show 37 bars, 7 and 30, instead of 30.
  EXPECT_EQ(
      Occurrences(board_.Read("site/index.html"), "<rect class=\"bar-in\""),
      30u);
  EXPECT_EQ(Tree(board_.path() / "site"),
            std::vector<std::string>{"index.html"});
  // Six entries are the four board files, site and its index.html.
  EXPECT_EQ(Tree(board_.path()).size(), 6u);  // no scratch directory left
}

TEST_F(HtmlEndToEndTest, ADirectoryOfOtherFilesIsLeftAlone) {
  // An index.html alone may be replaced, as the test before shows; it is logo.png beside it that
  // makes the program refuse, and then neither file may change.
  board_.Write("site/index.html", "the sysop's own page");
  board_.Write("site/logo.png", "picture");
  const testing::ProgramRun run = Html("--output=site");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("zorvikan: site: holds files besides index.html"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(board_.Read("site/index.html"), "the sysop's own page");
  EXPECT_EQ(board_.Read("site/logo.png"), "picture");
  ExpectBoardUnchanged();
}

TEST_F(HtmlEndToEndTest, UsageErrorsExitTwoAndTouchNothing) {
  // Taken once for all cases, so anything a case leaves behind also fails the cases after it.
  const std::vector<std::string> before = Tree(board_.path());
  struct Case {
    std::string arguments;
    std::string says;
  };
  // Apart from the first case, each gives a valid --output, so the refusal must come from the
  // other options. The 30th of February fails although 2024 is a leap year, and --days cannot be
  // combined with --since.
  const Case cases[] = {
      {"", "--output is required"},
      {"--output=site --days=0", "--days"},
      {"--output=site --top=0", "--top"},
      {"--output=site --network=ABC", "--network"},
      {"--output=site --until=2024-03-01", "--until"},
      {"--output=site --days=7 --since=2024-03-01", "--days"},
      {"--output=site --since=2024-02-30", "--since"},
      {"--output=site --since=2080-01-01 --until=2080-12-31",
       "no day a record can have"},
      {"--output=site --colour", "--colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const testing::ProgramRun run = Html(c.arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("zorvikan html: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(Tree(board_.path()), before);
  }
}

TEST_F(HtmlEndToEndTest, AnEmptyDirectoryIsABoardWithoutTraffic) {
  testing::TempDir empty;
  // Calls RunProgram directly because Html would run in the filled board. Missing statistics files
  // are no error: the page is still written, with a total of 0.
  const testing::ProgramRun run =
      testing::RunProgram(empty.path(), "html --output=site", kToday);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Nothing is created in the board directory but the page's directory.
  EXPECT_EQ(Tree(empty.path()),
            (std::vector<std::string>{"site", "site/index.html"}));
  EXPECT_NE(empty.Read("site/index.html").find("<dd id=\"total-in\">0</dd>"),
            std::string::npos);
}

}  // namespace
}  // namespace zorvikan
