// The command tail and the choice of mode.
#include "control/command_tail.hpp"

#include <gtest/gtest.h>

namespace zorvikan::control {
namespace {

TEST(CommandTailTest, JoinsArgumentsAndRaisesLetters) {
  EXPECT_EQ(CommandTail({"/rnd30", "networkid=4"}), "/RND30 NETWORKID=4");
  // Blanks before the first argument go, but those at the end stay.
  EXPECT_EQ(CommandTail({"  /red7", "x "}), "/RED7 X ");
  EXPECT_EQ(CommandTail({}), "");
  // A carriage return ends the tail, and what follows it is dropped.
  EXPECT_EQ(CommandTail({"/RED1\rjunk"}), "/RED1");
  EXPECT_EQ(CommandTail({"\x81\xe9"}), "\x81\xe9");
}

// Position counts, not just presence: "NETWORKID=4 /RND30" gathers, while "XXED/R" reports. The
// cases fit a test for "/R" anywhere plus a known letter pair in third and fourth place. "/?" wins
// wherever it stands.
TEST(SelectModeTest, ChoosesUsageReportOrGathering) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
  } cases[] = {
      {{"/?"}, Mode::Usage},
      {{"/RND30", "/?"}, Mode::Usage},
      {{"x/?y"}, Mode::Usage},
      {{"/rnd30", "networkid=4"}, Mode::Report},
      {{"   /RED7", "NETWORKID=4"}, Mode::Report},
      {{"/REW4"}, Mode::Report},
      {{"/REM1"}, Mode::Report},
      {{"/RNW2"}, Mode::Report},
      {{"/RNM1"}, Mode::Report},
      {{"/RXD30", "NETWORKID=4"}, Mode::Gathering},
      {{"/R"}, Mode::Gathering},
      {{"/RE"}, Mode::Gathering},
      {{"NETWORKID=4", "/RND30"}, Mode::Gathering},
      {{"XXED/R"}, Mode::Report},
      {{}, Mode::Gathering},
      {{"-h", "x"}, Mode::Gathering},
  };
  for (const Case& c : cases) {
    // Lower-case and indented switches reach SelectMode already raised and without leading blanks.
    const std::string tail = CommandTail(c.args);
    SCOPED_TRACE(tail);
    EXPECT_EQ(SelectMode(tail), c.mode);
  }
}

}  // namespace
}  // namespace zorvikan::control
