// Box characters on UTF-8 and other screens, colours only where allowed.
#include "platform/screen.hpp"

#include <gtest/gtest.h>

namespace zorvikan::platform {
namespace {

TEST(ScreenTest, TranslatesCodePage437OnUtf8Screens) {
  StringSink sink;
  Screen screen(sink, {false, false, true});
  screen.PrintLine("\xda\xc4\xbf \xb3 \xc0\xd9 \xc2\xc5\xc3\xb4 \x81");
  EXPECT_EQ(sink.text(), "┌─┐ │ └┘ ┬┼├┤ ü\n");
}

TEST(ScreenTest, KeepsCp437BytesElsewhere) {
  StringSink sink;
  Screen screen(sink, {false, false, false});
  screen.Write("\xda\xc4\x1b[2J\n");
  EXPECT_EQ(sink.text(), "\xda\xc4\x1b[2J\n");
}

TEST(ScreenTest, NeverPassesControlBytesToATerminal) {
  StringSink plain;
  Screen terminal(plain, {true, true, false});
  terminal.Write("a\x1b[2Jb\n");
  EXPECT_EQ(plain.text(), "a?[2Jb\n");
  EXPECT_EQ(Cp437ToUtf8("\x1b\x7f"), "←⌂");
}

TEST(ScreenTest, WritesColoursOnlyWhenAllowed) {
  StringSink sink;
  Screen coloured(sink, {true, true, false});
  coloured.SetColour(15, 0);
  coloured.SetColour(7, 0);
  coloured.SetColour(12, 7);
  EXPECT_EQ(sink.text(), "\x1b[0;97;40m\x1b[0m\x1b[0;91;47m");

  StringSink quiet;
  Screen plain(quiet, {true, false, false});
  plain.SetColour(15, 0);
  EXPECT_EQ(quiet.text(), "");
}

}  // namespace
}  // namespace zorvikan::platform
