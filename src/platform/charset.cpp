// Translating code page 437 text for the screen.
#include "platform/charset.hpp"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/screen.hpp"

namespace zorvikan::platform {
namespace {

// Maps one byte to exactly one byte, so Cp437ToAscii keeps the length and columns of its text. Of
// the control bytes only the line feed passes; a tab or carriage return ends up as "?".
char AsciiOf(unsigned char byte) {
  if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
    return static_cast<char>(byte);
  }
  // These cases have to come before the range test below: 0xBA, 0xC4 and 0xCD lie between 0xB4 and
  // 0xDA and would otherwise turn into "+".
  switch (byte) {
    case 0xB3:  // │
    case 0xBA:  // ║
      return '|';
    case 0xC4:  // ─
    case 0xCD:  // ═
      return '-';
    case 0xB0:  // ░
    case 0xB1:  // ▒
    case 0xB2:  // ▓
    case 0xDB:  // █
    case 0xDC:  // ▄
    case 0xDD:  // ▌
    case 0xDE:  // ▐
    case 0xDF:  // ▀
      return '#';
    default:
      break;
  }
  // Corners, tees and crosses, single and double.
  if (byte >= 0xB4 && byte <= 0xDA) return '+';
  return '?';
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `word` is folded, so `lower` must already be in lower case.
bool SameWord(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (LowerAscii(word[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<Charset> ParseCharset(std::string_view word) {
  if (SameWord(word, "utf8") || SameWord(word, "utf-8")) return Charset::Utf8;
  if (SameWord(word, "ascii")) return Charset::Ascii;
  if (SameWord(word, "cp437")) return Charset::Cp437;
  return std::nullopt;
}

std::string_view CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Utf8:
      return "utf8";
    case Charset::Ascii:
      return "ascii";
    case Charset::Cp437:
      return "cp437";
  }
  return "utf8";
}

Charset DefaultCharset(const char* variable, bool locale_is_utf8) {
  // The null test comes first because a string_view cannot be made from a null pointer. An unknown
  // word falls through to the locale's answer.
  if (variable != nullptr) {
    if (std::optional<Charset> named = ParseCharset(variable)) return *named;
  }
  return locale_is_utf8 ? Charset::Utf8 : Charset::Ascii;
}

bool LocaleIsUtf8() {
  // A program starts in the "C" locale, so without this call nl_langinfo would not describe the
  // environment's locale. It changes LC_CTYPE for the whole process.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 ||
                                std::strcmp(codeset, "utf8") == 0);
}

const char* CharsetVariable() { return std::getenv("ZORVIKAN_CHARSET"); }

Charset EnvironmentCharset() {
  const char* variable = CharsetVariable();
  if (variable != nullptr) {
    if (std::optional<Charset> named = ParseCharset(variable)) return *named;
  }
  // Here the variable is unset or holds no known word, so null gives the same answer without
  // parsing it again.
  return DefaultCharset(nullptr, LocaleIsUtf8());
}

std::string Cp437ToAscii(std::string_view cp437) {
  std::string out(cp437.size(), ' ');
  for (size_t i = 0; i < cp437.size(); ++i) {
    out[i] = AsciiOf(static_cast<unsigned char>(cp437[i]));
  }
  return out;
}

std::string Cp437NameToUtf8(std::string_view cp437) {
  std::string out;
  size_t start = 0;
  // Line feeds are cut out and written as their glyph here; the text between them goes through
  // Cp437ToUtf8. "a\nb" becomes "a", the three glyph bytes, then "b".
  for (size_t end = cp437.find('\n'); end != std::string_view::npos;
       end = cp437.find('\n', start)) {
    out += Cp437ToUtf8(cp437.substr(start, end - start));
    out += "\xE2\x97\x99";  // the glyph of 0x0A
    start = end + 1;
  }
  out += Cp437ToUtf8(cp437.substr(start));
  return out;
}

std::string NameInCharset(std::string_view cp437, Charset charset,
                          bool terminal) {
  if (charset == Charset::Utf8) return Cp437NameToUtf8(cp437);
  std::string out = EncodeCp437(cp437, charset, terminal);
  // EncodeCp437 leaves line feeds in place, and carriage returns too for Cp437 off a terminal, so
  // both are replaced afterwards.
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = '?';
  }
  return out;
}

std::string EncodeCp437(std::string_view cp437, Charset charset,
                        bool terminal) {
  switch (charset) {
    case Charset::Utf8:
      return Cp437ToUtf8(cp437);
    case Charset::Ascii:
      return Cp437ToAscii(cp437);
    case Charset::Cp437:
      break;
  }
  std::string out(cp437);
  if (!terminal) return out;
  for (char& c : out) {
    // Without the cast, a signed char such as 0xC4 would be negative, pass as below 0x20 and
    // become "?".
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) c = '?';
  }
  return out;
}

}  // namespace zorvikan::platform
