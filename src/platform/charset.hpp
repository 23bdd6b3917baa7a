// The character set that screen output is written in: UTF-8, plain ASCII, or
// the board's own code page 437 bytes. Text is made in code page 437 and
// translated in one step on its way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvikan::platform {

enum class Charset { Utf8, Ascii, Cp437 };

// "utf8" (or "utf-8"), "ascii", "cp437", in any letter case; nothing for any
// other word.
std::optional<Charset> ParseCharset(std::string_view word);
std::string_view CharsetName(Charset charset);

// The charset screen output gets when no option names one: ZORVIKAN_CHARSET
// when it holds a known word, else UTF-8 when the locale's character set is
// UTF-8, else ASCII, so that cron mail and a C locale never receive raw code
// page 437 bytes. `variable` is the variable's value (null when unset).
Charset DefaultCharset(const char* variable, bool locale_is_utf8);

// Whether the locale the environment selects (LC_ALL, LC_CTYPE, LANG) has
// UTF-8 as its character set.
bool LocaleIsUtf8();

// The value of ZORVIKAN_CHARSET, or null when it is unset.
const char* CharsetVariable();

// DefaultCharset for this process: ZORVIKAN_CHARSET, and the locale only
// when the variable names no charset, since setting the locale up reads its
// files.
Charset EnvironmentCharset();

// The ASCII form of code page 437 text: line-drawing characters become "+",
// "-" and "|", blocks and shades "#", every other byte outside printable
// ASCII "?" (line ends stay).
std::string Cp437ToAscii(std::string_view cp437);

// A name read from a file, in UTF-8: every byte, control bytes and line ends
// included, becomes its code page 437 glyph, so a name stays on its line.
std::string Cp437NameToUtf8(std::string_view cp437);

// A name read from a file, in `charset`, on one line: in UTF-8 its glyphs;
// in ASCII and code page 437 every line end becomes "?", and on a terminal
// (or in ASCII) every other control byte too.
std::string NameInCharset(std::string_view cp437, Charset charset,
                          bool terminal);

// Code page 437 text in `charset`. Cp437 keeps the bytes; with `terminal`
// control bytes (but line ends) become "?" so that no file can drive the
// terminal.
std::string EncodeCp437(std::string_view cp437, Charset charset, bool terminal);

}  // namespace zorvikan::platform
