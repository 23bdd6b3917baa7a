// The charset rule and the translations of code page 437 text.
#include "platform/charset.hpp"

#include <gtest/gtest.h>

namespace zorvikan::platform {
namespace {

// Checks which charset is chosen for output and how code page 437 bytes turn into ASCII or UTF-8.
// DefaultCharset takes a named charset first and falls back on the locale flag when the name is
// missing, empty or unknown.
TEST(CharsetTest, TheVariableWinsThenTheLocaleDecides) {
  EXPECT_EQ(DefaultCharset(nullptr, true), Charset::Utf8);
  EXPECT_EQ(DefaultCharset(nullptr, false), Charset::Ascii);
  EXPECT_EQ(DefaultCharset("cp437", true), Charset::Cp437);
  EXPECT_EQ(DefaultCharset("UTF-8", false), Charset::Utf8);
  EXPECT_EQ(DefaultCharset("ASCII", true), Charset::Ascii);
  // An unknown or empty value is as good as none.
  EXPECT_EQ(DefaultCharset("latin1", true), Charset::Utf8);
  EXPECT_EQ(DefaultCharset("", false), Charset::Ascii);
  EXPECT_FALSE(ParseCharset("utf16"));
  EXPECT_EQ(CharsetName(Charset::Cp437), "cp437");
}

// One byte gives one character, so a drawing keeps its width. Line ends stay, while other controls
// and accented letters become question marks.
TEST(CharsetTest, AsciiDrawsBoxesWithPlusMinusAndBar) {
  EXPECT_EQ(Cp437ToAscii("\xDA\xC4\xC2\xBF\n\xB3 a \xB3\n\xC0\xC4\xC1\xD9\n"),
            "+-++\n| a |\n+-++\n");
  EXPECT_EQ(Cp437ToAscii("\xC9\xCD\xBB\xBA\xB1\xDB"), "+-+|##");
  EXPECT_EQ(Cp437ToAscii("Caf\x82 \x07\x1B[2J\x7F"), "Caf? ??[2J?");
}

TEST(CharsetTest, NamesBecomeGlyphsWithoutLineEnds) {
  EXPECT_EQ(Cp437NameToUtf8("Caf\x82"), "Caf\xC3\xA9");
  // The literal is split because the b would otherwise be read as part of the \x99 escape.
  EXPECT_EQ(Cp437NameToUtf8("a\nb"),
            "a\xE2\x97\x99"
            "b");
  EXPECT_EQ(Cp437NameToUtf8("\x07"), "\xE2\x80\xA2");
}

TEST(CharsetTest, EncodingKeepsCp437BytesButNoControlsOnATerminal) {
  EXPECT_EQ(EncodeCp437("\xB3\x1B[m\n", Charset::Cp437, false), "\xB3\x1B[m\n");
  // For a terminal the escape byte is replaced, but the line end stays.
  EXPECT_EQ(EncodeCp437("\xB3\x1B[m\n", Charset::Cp437, true), "\xB3?[m\n");
  EXPECT_EQ(EncodeCp437("\xB3\n", Charset::Utf8, false), "\xE2\x94\x82\n");
  EXPECT_EQ(EncodeCp437("\xB3\n", Charset::Ascii, false), "|\n");
}

}  // namespace
}  // namespace zorvikan::platform
