// The dashboard page in a real browser: headless Chromium loads a page drawn
// from a fixture and shows the bars, names and totals, not blank at a desktop
// and a phone width, in light and dark, sorting its tables on a click, and
// asking for nothing but the page itself. Without Chromium every test is
// skipped, and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "reports/dashboard_fixture.hpp"
#include "reports/dashboard_page.hpp"
#include "reports/modern_fixture.hpp"
#include "support/chromium.hpp"
#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

using testing::Occurrences;

class DashboardBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::BrowserFound found = testing::FindChromium();
    if (found.path.empty()) GTEST_SKIP() << found.why_not;
    browser_ = found.path;
    page_dir_.Write("index.html",
                    reports::RenderDashboardPage(testing::FixtureDashboard()));
    url_ = "file://" + (page_dir_.path() / "index.html").string();
  }

  std::string browser_;
  testing::TempDir page_dir_;
  std::string url_;
};

// Text as the DOM holds it, from its serialised form.
std::string Unescape(std::string text) {
  const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&quot;", "\""},
      {"&nbsp;", "\xC2\xA0"},
      {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + plain.size())) {
      text.replace(at, entity.size(), plain);
    }
  }
  return text;
}

std::string Between(const std::string& text, const std::string& from,
                    const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const size_t end = text.find(to, start);
  return text.substr(start, end == std::string::npos ? end : end - start);
}

TEST_F(DashboardBrowserTest, DumpedDomHoldsTheBarsTheNamesAndTheTotals) {
  const testing::DumpedDom dumped = testing::DumpDom(browser_, url_);
  ASSERT_TRUE(dumped.ok) << dumped.error;
  const std::string& dom = dumped.dom;

  EXPECT_EQ(Occurrences(dom, "<rect class=\"bar-in\""), 30u);
  EXPECT_NE(dom.find("<dd id=\"total-in\">154</dd>"), std::string::npos);
  EXPECT_NE(dom.find("<dd id=\"total-out\">30</dd>"), std::string::npos);

  const std::string areas = Between(dom, "id=\"areas-table\"", "</tbody>");
  std::vector<std::string> names;
  const std::regex cell("<td class=\"name\">(.*?)</td>");
  for (auto it = std::sregex_iterator(areas.begin(), areas.end(), cell);
       it != std::sregex_iterator(); ++it) {
    names.push_back(Unescape((*it)[1].str()));
  }
  EXPECT_EQ(names, testing::FixtureAreaNames());
  EXPECT_NE(Between(dom, "id=\"areas-table\"", "</table>")
                .find("<td>Total</td><td></td><td class=\"num\">154</td>"),
            std::string::npos);
  EXPECT_NE(Between(dom, "id=\"destinations-table\"", "</table>")
                .find("<td>Total</td><td></td><td class=\"num\">30</td>"),
            std::string::npos);

  // Names that look like markup stayed text: the page's one script, no
  // image, and the names' brackets escaped wherever the DOM holds them.
  EXPECT_EQ(Occurrences(dom, "<script"), 1u);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_NE(dom.find("&lt;script&gt;alert(1)&lt;/script&gt;"),
            std::string::npos);
  EXPECT_NE(dom.find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
}

TEST_F(DashboardBrowserTest, ScreenshotsAtDesktopAndPhoneWidthAreNotBlank) {
  const std::filesystem::path artifacts = ZORVIKAN_ARTIFACT_DIR;
  std::filesystem::create_directories(artifacts);
  struct Case {
    testing::Viewport viewport;
    const char* file;
  };
  const Case cases[] = {
      {{1280, 900, false}, "dashboard-1280.png"},
      {{390, 844, false}, "dashboard-390.png"},
      {{1280, 900, true}, "dashboard-1280-dark.png"},
      {{390, 844, true}, "dashboard-390-dark.png"},
  };
  testing::DevToolsBrowser browser(browser_);
  ASSERT_TRUE(browser.ok());
  std::vector<uint32_t> backgrounds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(browser.Open(url_, c.viewport));
    // The page fits the width: nothing sticks out sideways.
    EXPECT_LE(
        browser.Evaluate("document.documentElement.scrollWidth").get<int>(),
        c.viewport.width);
    EXPECT_EQ(browser
                  .Evaluate("matchMedia('(prefers-color-scheme: dark)')."
                            "matches")
                  .get<bool>(),
              c.viewport.dark);
    const std::string png = browser.Screenshot();
    std::ofstream(artifacts / c.file, std::ios::binary) << png;
    const std::optional<testing::PictureFacts> picture =
        testing::ReadPicture(png);
    ASSERT_TRUE(picture.has_value()) << "not a PNG";
    EXPECT_EQ(picture->width, static_cast<uint32_t>(c.viewport.width));
    EXPECT_GE(picture->height, static_cast<uint32_t>(c.viewport.height));
    // Text, bars and lines: a good part of the picture, in many colours.
    EXPECT_GT(picture->other_share, 0.05);
    EXPECT_GT(picture->colours, 50u);
    backgrounds.push_back(picture->commonest);
  }
  // The dark pictures have a dark background and the light ones a light one.
  const auto luma = [](uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 +
           (rgb & 0xFF) * 114;
  };
  ASSERT_EQ(backgrounds.size(), 4u);
  EXPECT_GT(luma(backgrounds[0]), 200'000u);
  EXPECT_GT(luma(backgrounds[1]), 200'000u);
  EXPECT_LT(luma(backgrounds[2]), 60'000u);
  EXPECT_LT(luma(backgrounds[3]), 60'000u);
}

TEST_F(DashboardBrowserTest, AsksForNothingButThePageItself) {
  testing::DevToolsBrowser browser(browser_);
  ASSERT_TRUE(browser.ok());
  ASSERT_TRUE(browser.Open(url_, {1280, 900, false}));
  EXPECT_EQ(browser.Requests(), std::vector<std::string>{url_});
  EXPECT_EQ(browser.Evaluate("performance.getEntriesByType('resource').length")
                .get<int>(),
            0);
}

// The check above would see a request: a page that loads an image shows it.
TEST_F(DashboardBrowserTest, ARequestOfAPageIsSeen) {
  page_dir_.Write("other.html", "<!DOCTYPE html><img src=\"picture.png\">");
  const std::string other =
      "file://" + (page_dir_.path() / "other.html").string();
  testing::DevToolsBrowser browser(browser_);
  ASSERT_TRUE(browser.ok());
  ASSERT_TRUE(browser.Open(other, {1280, 900, false}));
  const std::vector<std::string> requests = browser.Requests();
  EXPECT_NE(std::find(requests.begin(), requests.end(),
                      "file://" + (page_dir_.path() / "picture.png").string()),
            requests.end());
}

TEST_F(DashboardBrowserTest, AClickOnAHeadingSortsTheTable) {
  testing::DevToolsBrowser browser(browser_);
  ASSERT_TRUE(browser.ok());
  ASSERT_TRUE(browser.Open(url_, {1280, 900, false}));
  const std::string names =
      "Array.from(document.querySelectorAll('#areas-table tbody td.name'))"
      ".map(function (cell) { return cell.textContent; })";
  const auto click = [&](int column) {
    browser.Evaluate("document.querySelectorAll('#areas-table thead th')[" +
                     std::to_string(column) + "].click()");
  };
  std::vector<std::string> by_count = testing::FixtureAreaNames();
  EXPECT_EQ(browser.Evaluate(names).get<std::vector<std::string>>(), by_count);

  click(3);  // Messages: largest first, as drawn
  EXPECT_EQ(browser.Evaluate(names).get<std::vector<std::string>>(), by_count);
  click(3);  // and again: smallest first
  std::vector<std::string> reversed(by_count.rbegin(), by_count.rend());
  EXPECT_EQ(browser.Evaluate(names).get<std::vector<std::string>>(), reversed);
  EXPECT_EQ(browser
                .Evaluate("document.querySelectorAll('#areas-table thead "
                          "th')[3].getAttribute('aria-sort')")
                .get<std::string>(),
            "ascending");

  click(1);  // Echo area: by name
  const std::vector<std::string> by_name =
      browser.Evaluate(names).get<std::vector<std::string>>();
  ASSERT_EQ(by_name.size(), by_count.size());
  EXPECT_EQ(by_name.front(), "<script>alert(1)</script>");
  // The totals stay at the foot.
  EXPECT_EQ(browser
                .Evaluate("document.querySelector('#areas-table tfoot "
                          "tr:last-child').textContent")
                .get<std::string>(),
            "Total154100.0 %");
}

TEST_F(DashboardBrowserTest, ThePageIsCompleteWithoutScript) {
  testing::DevToolsBrowser browser(browser_);
  ASSERT_TRUE(browser.ok());
  ASSERT_TRUE(browser.Open(url_, {1280, 900, false, false}));
  const std::string dom = browser.DocumentHtml();
  ASSERT_NE(dom.find("</html>"), std::string::npos);
  // The script did not run (it makes the headings reachable by keyboard)...
  EXPECT_EQ(dom.find("tabindex"), std::string::npos);
  // ... and every chart and table is there all the same.
  for (const char* id :
       {"daily-table", "areas-table", "sources-table", "destinations-table",
        "networks-table", "network-days-table", "quiet-table"}) {
    SCOPED_TRACE(id);
    EXPECT_NE(dom.find(std::string("id=\"") + id + "\""), std::string::npos);
  }
  EXPECT_EQ(Occurrences(dom, "<rect class=\"bar-in\""), 30u);
  EXPECT_EQ(Occurrences(dom, "<svg class=\"spark\""), 2u);
  EXPECT_NE(dom.find("<dd id=\"total-in\">154</dd>"), std::string::npos);
}

// The page the program writes for a board, read back from the browser.
TEST_F(DashboardBrowserTest, ThePageOfABoardShowsItsNinetyDaysAndNames) {
  if (!testing::OnPath("faketime")) GTEST_SKIP() << testing::kNeedFaketime;
  testing::TempDir board;
  board.Write("vtraf1.dat", testing::ModernSourceFile());
  board.Write("vtraf2.dat", testing::ModernAreaFile());
  board.Write("vtraf3.dat", testing::ModernDestinationFile());
  board.Write("networks.lst", testing::kModernNetworks);
  const testing::ProgramRun run = testing::RunProgram(
      board.path(), "html --output=site", "2024-03-15 09:00:00");
  ASSERT_EQ(run.exit_status, 0) << run.err;

  const testing::DumpedDom dumped = testing::DumpDom(
      browser_, "file://" + (board.path() / "site" / "index.html").string());
  ASSERT_TRUE(dumped.ok) << dumped.error;
  const std::string& dom = dumped.dom;
  EXPECT_EQ(Occurrences(dom, "<rect class=\"bar-in\""), 90u);
  EXPECT_NE(dom.find("<dd id=\"total-in\">60</dd>"), std::string::npos);
  EXPECT_NE(dom.find("<dd id=\"total-out\">8</dd>"), std::string::npos);
  const std::string areas = Between(dom, "id=\"areas-table\"", "</tbody>");
  std::vector<std::string> names;
  const std::regex cell("<td class=\"name\">(.*?)</td>");
  for (auto it = std::sregex_iterator(areas.begin(), areas.end(), cell);
       it != std::sregex_iterator(); ++it) {
    names.push_back(Unescape((*it)[1].str()));
  }
  // The code page 437 bytes as their characters: 0x82 is "\u00e9" and the
  // bell 0x07 is "\u2022".
  EXPECT_EQ(names, (std::vector<std::string>{
                       "FIDO_SYSOPS", "OLD", "Caf\xC3\xA9", "LINUX",
                       "<span class=\"blank\">(blank)</span>", "SYSOP", "LINUX",
                       "Sysop", "BELL\xE2\x80\xA2"}));
  EXPECT_EQ(Occurrences(dom, "<script"), 1u);
}

}  // namespace
}  // namespace zorvikan
