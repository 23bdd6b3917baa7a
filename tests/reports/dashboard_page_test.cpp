// The dashboard page as text: escaping, conversion of code page 437 names,
// one bar per day, the tables under the charts, and nothing in it that could
// make a request.
#include "reports/dashboard_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "reports/dashboard_fixture.hpp"

namespace zorvikan::reports {
namespace {

using testing::Occurrences;

// Takes its argument by value and lowers that copy in place. The lambda's parameter is unsigned
// char because std::tolower is undefined for negative values, which bytes of 0x80 and above, such
// as those of the é in the fixture, become where char is signed.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return text;
}

// The part of the page from the element with that id to the end of its
// table.
std::string TableOf(const std::string& page, const std::string& id) {
  // The quotes are part of the search, so an id that merely begins with the wanted one doesn't
  // match.
  const size_t start = page.find("id=\"" + id + "\"");
  // An unknown id gives an empty string, in which a search for a row fails but a check that
  // something is absent passes. A test for absence therefore needs a check of a present row from
  // the same table beside it.
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</table>", start) - start);
}

// Colons and slashes are escaped as well as the markup characters, which lets the page-wide search
// for "http:" and "//" further down succeed although one fixture area is named like a URL. UTF-8
// bytes pass through unchanged.
TEST(HtmlTextTest, EscapesMarkupAndTheCharactersOfAUrl) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"FIDO_SYSOPS", "FIDO_SYSOPS"},
      {"<script>", "&lt;script&gt;"},
      {"A&B", "A&amp;B"},
      {"\"q\" 'x'", "&quot;q&quot; &#39;x&#39;"},
      {"http://x/y", "http&#58;&#47;&#47;x&#47;y"},
      {"1:234/5", "1&#58;234&#47;5"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(HtmlText(c.in), c.out);
  }
}

// Malformed input costs one replacement per byte: the overlong slash gives two and the surrogate
// three. The C1 control is well-formed UTF-8, so its two bytes count as one character and give a
// single replacement. A tab is replaced too.
TEST(SanitizeUtf8Test, KeepsCharactersAndReplacesWhatIsNotText) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"/srv/bbs", "/srv/bbs"},
      {"/srv/b\xC3\xA9", "/srv/b\xC3\xA9"},
      {"/srv/\xE2\x82\xAC\xF0\x9F\x98\x80",
       "/srv/\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"/srv/\x82", "/srv/" + replacement},     // a lone CP437 byte
      {"a\xC3", "a" + replacement},             // cut short
      {"\xC0\xAF", replacement + replacement},  // overlong "/"
      {"\xED\xA0\x80", replacement + replacement + replacement},  // surrogate
      {"a\tb\x1B", "a" + replacement + "b" + replacement},        // controls
      {"\xC2\x85", replacement},                                  // C1 control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(SanitizeUtf8(c.in), c.out);
  }
}

// The tags of a page, "<" to ">": text holds no "<" of its own, as it is
// escaped.
std::vector<std::string> Tags(const std::string& page) {
  std::vector<std::string> tags;
  // The search resumes one character after each "<", not after the tag's end, so every "<" in the
  // page starts an entry, wherever it stands.
  for (size_t at = page.find('<'); at != std::string::npos;
       at = page.find('<', at + 1)) {
    // Without a closing ">", find gives npos, npos + 1 wraps to 0, and the unsigned length becomes
    // so large that substr takes the rest of the page.
    tags.push_back(page.substr(at, page.find('>', at) + 1 - at));
  }
  return tags;
}

TEST(DashboardPageTest, NamesNothingOutsideThePage) {
  const std::string page = RenderDashboardPage(testing::FixtureDashboard());
  const std::string lower = Lower(page);
  // No URL anywhere, not even in a name's text.
  for (const char* part : {"http:", "https:", "//", "ftp:", "data:"}) {
    SCOPED_TRACE(part);
    EXPECT_EQ(lower.find(part), std::string::npos);
  }
  // No element or attribute that loads anything, no style that does.
  for (const std::string& tag : Tags(lower)) {
    SCOPED_TRACE(tag);
    // These are searched for in tags only, because the escaped image name still holds " src=" as
    // harmless text and would fail a search of the whole page.
    for (const char* part :
         {"http", " src=", " href=", "srcset", "xlink", "<link", "<img",
          "<iframe", "<object", "<embed", "<base", "<meta http", "url(",
          "@import", "<audio", "<video", "<source"}) {
      EXPECT_EQ(tag.find(part), std::string::npos) << part;
    }
  }
  // The rules between the style tags are not part of any tag, so they need their own search. If
  // the page had no style element, substr would throw on npos and the test would fail rather than
  // pass on nothing.
  const std::string style = Lower(page.substr(
      page.find("<style>"), page.find("</style>") - page.find("<style>")));
  EXPECT_EQ(style.find("url("), std::string::npos);
  EXPECT_EQ(style.find("@import"), std::string::npos);
  EXPECT_EQ(style.find("@font-face"), std::string::npos);
  // The page's own script, and no other.
  EXPECT_EQ(Occurrences(lower, "<script"), 1u);
  EXPECT_EQ(Occurrences(lower, "</script>"), 1u);
}

TEST(DashboardPageTest, NamesFromTheFilesAreConvertedAndEscaped) {
  const std::string page = RenderDashboardPage(testing::FixtureDashboard());
  EXPECT_NE(page.find("<td class=\"name\">&lt;script&gt;alert(1)&lt;&#47;"
                      "script&gt;</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"name\">&lt;img src=x onerror=alert(2)&gt;"
                      "</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<td class=\"name\">A&amp;B &quot;q&quot; &#39;x&#39;"
                      "</td>"),
            std::string::npos);
  // The fixture holds this name with the single byte 0x82, which is é in code page 437 and C3 A9
  // in UTF-8.
  EXPECT_NE(page.find("<td class=\"name\">Caf\xC3\xA9</td>"),
            std::string::npos);
  EXPECT_NE(
      page.find("<td class=\"name\"><span class=\"blank\">(blank)</span>"),
      std::string::npos);
  EXPECT_NE(page.find("&#47;srv&#47;bbs&#47;vbbs"), std::string::npos);
  // This holds for the whole page, so a character whose UTF-8 form contains 0x82, such as the euro
  // sign (E2 82 AC), would fail it anywhere in the page.
  EXPECT_EQ(page.find('\x82'), std::string::npos);
}

// Bar i, counted from 0, starts at x = i + 0.15 and is 0.7 wide, and y runs downwards, so y = 20 -
// height. 1 March is day 15 of the range: x = 15.15, and its 20 messages give y = 0 and height 20.
TEST(DashboardPageTest, DrawsOneBarForEveryDayOfTheRange) {
  const reports::DashboardModel model = testing::FixtureDashboard();
  const std::string page = RenderDashboardPage(model);
  EXPECT_EQ(Occurrences(page, "<rect class=\"bar-in\""), 30u);
  EXPECT_NE(page.find("data-day=\"2024-02-15\""), std::string::npos);
  EXPECT_NE(page.find("data-day=\"2024-02-29\""), std::string::npos);
  EXPECT_NE(page.find("data-day=\"2024-03-15\""), std::string::npos);
  // A day without traffic has its bar, of no height.
  EXPECT_NE(page.find("data-day=\"2024-02-16\" x=\"1.15\" y=\"20\" "
                      "width=\"0.7\" height=\"0\"><title>2024-02-16: 0 in, 0 "
                      "out</title>"),
            std::string::npos);
  // The busiest day, 20 in, reaches the top of a scale of 0 to 20.
  EXPECT_NE(page.find("data-day=\"2024-03-01\" x=\"15.15\" y=\"0\" "
                      "width=\"0.7\" height=\"20\">"),
            std::string::npos);
  // The daily table: a row per day and the totals.
  const std::string daily = TableOf(page, "daily-table");
  // The pattern needs a time element in the first cell, so the totals row isn't counted among the
  // 30.
  EXPECT_EQ(Occurrences(daily, "<tr><td><time>"), 30u);
  EXPECT_NE(daily.find("<tr><td><time>2024-03-01</time></td><td "
                       "class=\"num\">20</td><td class=\"num\">5</td></tr>"),
            std::string::npos);
  EXPECT_NE(daily.find("<tfoot><tr><td>Total</td><td class=\"num\">154</td><td "
                       "class=\"num\">30</td></tr></tfoot>"),
            std::string::npos);
}

TEST(DashboardPageTest, RankingTablesHoldSharesTheOthersAndTheTotal) {
  const std::string page = RenderDashboardPage(testing::FixtureDashboard());
  const std::string areas = TableOf(page, "areas-table");
  // 60 of 154 messages is 0.389610; data-v carries that fraction to six decimals, while the cell
  // shows it rounded to 39.0 %.
  EXPECT_NE(areas.find("<td class=\"name\">FIDO_SYSOPS</td><td>4</td><td "
                       "class=\"num\">60</td><td class=\"num\" "
                       "data-v=\"0.389610\">39.0 %</td>"),
            std::string::npos);
  // The fixture counts 8 areas and lists 5, which leaves 3 names. The listed ones add up to 144 of
  // 154 messages, leaving 10, or 6.5 %.
  EXPECT_NE(areas.find("<td>Others (3 names)</td><td></td><td "
                       "class=\"num\">10</td><td class=\"num\">6.5 %</td>"),
            std::string::npos);
  EXPECT_NE(areas.find("<td>Total</td><td></td><td class=\"num\">154</td><td "
                       "class=\"num\">100.0 %</td>"),
            std::string::npos);
  // Every name shown is in the ranking: no "others" row.
  const std::string destinations = TableOf(page, "destinations-table");
  EXPECT_EQ(destinations.find("Others"), std::string::npos);
  // Also proves that the table was found, without which the check for no "Others" would pass on an
  // empty string.
  EXPECT_NE(destinations.find("<td class=\"num\">18</td><td class=\"num\" "
                              "data-v=\"0.600000\">60.0 %</td>"),
            std::string::npos);
}

TEST(DashboardPageTest, NetworksAndQuietNamesHaveTheirTables) {
  const std::string page = RenderDashboardPage(testing::FixtureDashboard());
  const std::string networks = TableOf(page, "networks-table");
  EXPECT_EQ(Occurrences(networks, "<svg class=\"spark\""), 2u);
  EXPECT_NE(networks.find("<td>4</td><td class=\"name\">FidoNet</td>"),
            std::string::npos);
  const std::string quiet = TableOf(page, "quiet-table");
  // The fixture puts this area's last day at the range's first day plus 5, hence 20 February.
  EXPECT_NE(quiet.find("<td>Area</td><td class=\"name\">OLD_ECHO</td><td>"
                       "4</td><td class=\"num\">9</td><td><time>2024-02-20"
                       "</time></td>"),
            std::string::npos);
  EXPECT_NE(quiet.find("<td>Source</td><td class=\"name\">2&#58;250&#47;1"),
            std::string::npos);
  // Half of 30 days is 15, from 15 to 29 February, and the last 14 days start on 2 March, so 1
  // March falls in neither period.
  EXPECT_NE(page.find("first half of the range (<time>2024-02-15</time> to "
                      "<time>2024-02-29</time>) and none in the last 14 days "
                      "(since <time>2024-03-02</time>)"),
            std::string::npos);
}

// The daily vectors hold one zero each, to match a range whose first and last day are the same.
// With every count at 0, this covers a chart without a peak and totals that no share can be taken
// of.
TEST(DashboardPageTest, AnEmptyBoardGivesACompletePage) {
  reports::DashboardModel model;
  model.range = {DayNumberOf({2024, 3, 15}), DayNumberOf({2024, 3, 15})};
  model.daily_in = {0};
  model.daily_out = {0};
  const std::string page = RenderDashboardPage(model);
  EXPECT_EQ(Occurrences(page, "<rect class=\"bar-in\""), 1u);
  EXPECT_EQ(Occurrences(page, "No traffic in this range."), 4u);
  EXPECT_NE(page.find("(1 day)"), std::string::npos);
  EXPECT_NE(page.find("id=\"quiet-none\""), std::string::npos);
  EXPECT_NE(page.find("</html>\n"), std::string::npos);
}

}  // namespace
}  // namespace zorvikan::reports
