// The toss-log line grammar: where the area and the node address are taken
// from, and which areas count.
#include "gather/toss_log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zorvikan::gather {
namespace {

// Columns 1-23; the brace of an area goes into column 24.
const std::string kStamp = "12-21-95 21:45:07 Toss ";

// The area counts only with its brace in column 24 and a closing brace after it; without them
// there is no node either. The node starts two columns past the closing brace and needs a space
// after it. In {FIDONEWS}  1:234/567 the second space ends it at once, so it is empty, while an
// address that ends the line gives none.
TEST(TossLogTest, TakesTheAreaAndTheNodeFromTheirColumns) {
  struct Case {
    const char* name;
    std::string line;
    const char* area;
    const char* node;  // nullptr: the line gives no node address
  } cases[] = {
      {"an ordinary line", kStamp + "{FIDONEWS} 1:234/567 (new)", "FIDONEWS",
       "1:234/567"},
      {"brace in column 23", kStamp.substr(0, 22) + "{FIDONEWS} 1:234/567 x",
       "", nullptr},
      {"brace in column 25", kStamp + " {FIDONEWS} 1:234/567 x", "", nullptr},
      {"no closing brace", kStamp + "{FIDONEWS 1:234/567 x", "", nullptr},
      {"empty braces still give a node", kStamp + "{} 1:234/567 x", "",
       "1:234/567"},
      {"two spaces after the brace", kStamp + "{FIDONEWS}  1:234/567",
       "FIDONEWS", ""},
      {"the address ends the line", kStamp + "{FIDONEWS} 1:234/567", "FIDONEWS",
       nullptr},
      {"the brace ends the line", kStamp + "{FIDONEWS}", "FIDONEWS", nullptr},
      {"one space ends the line", kStamp + "{FIDONEWS} ", "FIDONEWS", nullptr},
      {"the column after the brace is skipped",
       kStamp + "{FIDONEWS}x2:292/854.1 y", "FIDONEWS", "2:292/854.1"},
      {"spaces in the area are kept", kStamp + "{ MY AREA } 1:1/1 x",
       " MY AREA ", "1:1/1"},
      {"the first closing brace ends the area", kStamp + "{A}B} 1:1/1 x", "A",
       "}"},
      {"a short line", "12-21-95 21:45:07", "", nullptr},
      {"an empty line", "", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TossLine parsed = ParseTossLine(c.line);
    EXPECT_EQ(parsed.area, c.area);
    if (c.node == nullptr) {
      // The streamed *parsed.node is evaluated only when the check fails, which is when there is a
      // node to show.
      EXPECT_FALSE(parsed.node.has_value()) << *parsed.node;
    } else {
      // Stops the test before an empty optional would be dereferenced.
      ASSERT_TRUE(parsed.node.has_value());
      EXPECT_EQ(*parsed.node, c.node);
    }
  }
}

// The mail names are matched whole and by case: NetMail is left out, but NETMAIL and ARCMAILX
// count. An empty area does not count, yet a single space does.
TEST(TossLogTest, CountsEveryAreaButTheMailAreasAsSpelled) {
  struct Case {
    const char* area;
    bool counted;
  } cases[] = {
      {"FIDONEWS", true}, {"", false},        {"ARCMAIL", false},
      {"EMAIL", false},   {"NetMail", false}, {"NETMAIL", true},
      {"netmail", true},  {"ARCMAILX", true}, {" EMAIL", true},
      {" ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(IsCountedTossArea(c.area), c.counted);
  }
}

}  // namespace
}  // namespace zorvikan::gather
