// Box characters on UTF-8 and other screens, colours only where allowed, and
// no control byte from a file on any terminal.
#include "platform/screen.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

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

  // Whatever the terminal can do: TERM=dumb is no less a terminal. Its ASCII
  // boxes come first, then the safety for what is left.
  StringSink dumb;
  Screen no_cursor(dumb, {.is_terminal = true, .ascii = true});
  no_cursor.PrintLine("\x1b]2;title\x07\x9b?25l\xda\xc4\x82");
  EXPECT_EQ(dumb.text(), "?]2;title???25l+-?\n");

  // Code page 437 asked for by name keeps its line characters, not C1.
  StringSink cp437;
  Screen raw(cp437, {.is_terminal = true});
  raw.PrintLine("\xda\xc4\x9b?25l\x82");
  EXPECT_EQ(cp437.text(), "\xda\xc4??25l?\n");

  // On a UTF-8 terminal code page 437 gives glyphs, never controls.
  StringSink utf8;
  Screen glyphs(utf8, {.is_terminal = true, .utf8 = true});
  glyphs.Write("\x1b[6n\x9b\x7f\xc4\n");
  EXPECT_EQ(utf8.text(), "←[6n¢⌂─\n");
}

struct SafeCase {
  const char* bytes;
  Charset charset;
  const char* shown;
};

TEST(ScreenTest, SafeForTerminalReplacesEveryByteATerminalCouldObey) {
  constexpr Charset kAscii = Charset::Ascii;
  constexpr Charset kCp437 = Charset::Cp437;
  constexpr Charset kUtf8 = Charset::Utf8;
  const SafeCase cases[] = {
      {"plain text\n", kAscii, "plain text\n"},
      {"\x1b]0;title\x07", kAscii, "?]0;title?"},  // retitles the window
      {"\x1b[6n", kAscii, "?[6n"},                 // asks for the cursor
      {"\r\t\b\x01\x1f\x7f", kAscii, "??????"},
      {"\x9b?25l\x9d;x", kAscii, "??25l?;x"},  // C1 CSI and OSC
      {"\x80\xa0\xda\xff", kAscii, "????"},    // anything from 0x80
      {"\xe2\x94\x8c", kAscii, "???"},         // UTF-8 on an 8-bit terminal
      {"\x1b[6n\x7f\x9b?25l", kCp437, "?[6n???25l"},
      {"\x80\x9f\xa0\xb3\xda\xff", kCp437, "??\xa0\xb3\xda\xff"},
      {"\xe2\x94\x8c\xe2\x94\x80 \xc3\xbc", kUtf8, "┌─ ü"},
      {"\xc2\xa0\xf0\x9f\x98\x80", kUtf8, "\xc2\xa0😀"},
      {"\xc2\x9b?25l\xc2\x80\xc2\x9f", kUtf8, "???25l????"},  // C1 as UTF-8
      {"\x1b[2J\x7f\n", kUtf8, "?[2J?\n"},
      {"\x9b\xff\xfe\xc0\xaf", kUtf8, "?????"},       // no UTF-8, overlong
      {"\xe0\x80\xaf\xed\xa0\x80", kUtf8, "??????"},  // overlong, surrogate
      {"\xf4\x90\x80\x80", kUtf8, "????"},            // past U+10FFFF
      {"a\xe2\x94", kUtf8, "a??"},                    // cut short at the end
      {"\xe2\x94z", kUtf8, "??z"},                    // cut short inside
  };
  for (const SafeCase& c : cases) {
    EXPECT_EQ(SafeForTerminal(c.bytes, c.charset), c.shown)
        << ::testing::PrintToString(std::string(c.bytes)) << " in "
        << CharsetName(c.charset);
  }
}

TEST(ScreenTest, KeepsEveryByteForAFileOrAPipe) {
  const std::string bytes = "\x1b]0;t\x07\x9b\xc2\x9b\r\n";
  StringSink to_file;
  TerminalSafeSink file(to_file, {.ascii = true});
  file.Write(bytes);
  EXPECT_EQ(to_file.text(), bytes);

  StringSink to_terminal;
  TerminalSafeSink terminal(to_terminal, {.is_terminal = true, .ascii = true});
  terminal.Write(bytes);
  EXPECT_EQ(to_terminal.text(), "?]0;t?????\n");

  StringSink to_utf8_terminal;
  TerminalSafeSink utf8(to_utf8_terminal, {.is_terminal = true, .utf8 = true});
  utf8.Write("caf\xc3\xa9 \xc2\x9b\xe9\n");
  EXPECT_EQ(to_utf8_terminal.text(), "caf\xc3\xa9 ???\n");
}

// Sets an environment variable for one test and puts it back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ScreenTest, ADumbTerminalIsATerminalWithoutCursorOrColours) {
  const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(pty, 0);
  ASSERT_EQ(::grantpt(pty), 0);
  ASSERT_EQ(::unlockpt(pty), 0);
  const int terminal = ::open(::ptsname(pty), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ScopedEnvironment no_colour("NO_COLOR", nullptr);
  struct Case {
    const char* term;
    bool cursor_control;
  };
  for (const Case& c : {Case{"dumb", false}, Case{"", false},
                        Case{nullptr, false}, Case{"xterm", true}}) {
    ScopedEnvironment term("TERM", c.term);
    const ScreenTraits traits = DetectScreenTraits(terminal);
    const char* name = c.term == nullptr ? "(unset)" : c.term;
    EXPECT_TRUE(traits.is_terminal) << name;
    EXPECT_EQ(traits.cursor_control, c.cursor_control) << name;
    EXPECT_EQ(traits.colour, c.cursor_control) << name;
  }
  ScopedEnvironment term("TERM", "xterm");
  const int file = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_FALSE(DetectScreenTraits(file).is_terminal);
  EXPECT_FALSE(DetectScreenTraits(file).cursor_control);
  ::close(file);
  ::close(terminal);
  ::close(pty);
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
