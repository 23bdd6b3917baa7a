// Screen output with the CP437 / UTF-8 rule and ANSI colours.
#include "platform/screen.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/charset.hpp"

namespace zorvikan::platform {
namespace {

// Unicode code points of code page 437, bytes 0x00 to 0xFF.
constexpr std::array<char16_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
    0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4,
    0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192,
    0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C,
    0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035,
    0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E,
    0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050,
    0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059,
    0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062,
    0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5,
    0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF,
    0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED,
    0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC,
    0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,
    0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C,
    0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1,
    0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265,
    0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

void AppendUtf8(std::string& out, char16_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// ANSI colour numbers of the 16 DOS colours (DOS orders blue and red the
// other way round).
constexpr std::array<int, 8> kAnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void FdSink::Write(std::string_view bytes) {
  if (!status_) return;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      status_ = ErrorFromErrno(name_, errno, "cannot write");
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

ScreenTraits DetectScreenTraits(int fd) {
  ScreenTraits traits;
  traits.is_terminal = ::isatty(fd) == 1;
  // A terminal that cannot place the cursor (an editor's shell buffer says
  // TERM=dumb) gets plain lines and no escapes, but it is still a terminal:
  // what it is given is made safe for it all the same.
  const char* term = std::getenv("TERM");
  traits.cursor_control = traits.is_terminal && term != nullptr &&
                          *term != '\0' && std::strcmp(term, "dumb") != 0;
  const char* no_colour = std::getenv("NO_COLOR");
  traits.colour =
      traits.cursor_control && (no_colour == nullptr || *no_colour == '\0');
  const Charset charset = EnvironmentCharset();
  traits.utf8 = charset == Charset::Utf8;
  traits.ascii = charset == Charset::Ascii;
  return traits;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      out += c;
    } else {
      AppendUtf8(out, kCp437[byte]);
    }
  }
  return out;
}

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence of a printable character that
// starts `bytes`, or 0: no C0 or C1 control, DEL, overlong form or surrogate.
size_t PrintableUtf8Length(std::string_view bytes) {
  const auto at = [&](size_t i) {
    return static_cast<unsigned char>(bytes[i]);
  };
  const unsigned char lead = at(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead == 0xC2) {
    length = 2;
    low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (lead >= 0xC3 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(at(i))) return 0;
  }
  return length;
}

}  // namespace

std::string SafeForTerminal(std::string_view bytes, Charset charset) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    size_t length = 0;
    if (byte == '\n') {
      length = 1;
    } else if (charset == Charset::Utf8) {
      length = PrintableUtf8Length(bytes);
    } else {
      const bool printable = (byte >= 0x20 && byte < 0x7F) ||
                             (charset == Charset::Cp437 && byte >= 0xA0);
      length = printable ? 1 : 0;
    }
    if (length == 0) {
      out += '?';
      length = 1;
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

Charset OutputCharset(const ScreenTraits& traits) {
  if (traits.utf8) return Charset::Utf8;
  if (traits.ascii) return Charset::Ascii;
  return Charset::Cp437;
}

void TerminalSafeSink::Write(std::string_view bytes) {
  if (traits_.is_terminal) {
    sink_.Write(SafeForTerminal(bytes, OutputCharset(traits_)));
  } else {
    sink_.Write(bytes);
  }
}

std::string Screen::Encode(std::string_view cp437_text) const {
  // First the character set ...
  const Charset charset = OutputCharset(traits_);
  std::string bytes;
  switch (charset) {
    case Charset::Utf8:
      bytes = Cp437ToUtf8(cp437_text);
      break;
    case Charset::Ascii:
      bytes = Cp437ToAscii(cp437_text);
      break;
    case Charset::Cp437:
      bytes = cp437_text;
      break;
  }
  // ... then, last, the terminal's safety: no byte from a file may reach a
  // terminal as a control, whatever the character set made of it.
  if (traits_.is_terminal) return SafeForTerminal(bytes, charset);
  return bytes;
}

std::string Screen::ColourSequence(int foreground, int background) const {
  if (!traits_.colour) return {};
  if (foreground == 7 && background == 0) return "\x1b[0m";
  const int fg = kAnsiOfDos[foreground & 7] + ((foreground & 8) ? 90 : 30);
  const int bg = kAnsiOfDos[background & 7] + ((background & 8) ? 100 : 40);
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

void Screen::Write(std::string_view cp437_text) {
  sink_.Write(Encode(cp437_text));
}

void Screen::PrintLine(std::string_view cp437_text) {
  std::string bytes = Encode(cp437_text);
  bytes += '\n';
  sink_.Write(bytes);
}

void Screen::SetColour(int foreground, int background) {
  std::string sequence = ColourSequence(foreground, background);
  if (!sequence.empty()) sink_.Write(sequence);
}

void Screen::WriteControl(std::string_view bytes) { sink_.Write(bytes); }

}  // namespace zorvikan::platform
