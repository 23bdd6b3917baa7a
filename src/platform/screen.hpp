// The text screen: lines and colours written to a sink. Text is given in code
// page 437 and written in the output's character set (charset.hpp).
// Whatever reaches a terminal is made safe for it last: no byte from a file
// reaches a terminal as a control.
#pragma once

#include <string>
#include <string_view>

#include "platform/charset.hpp"
#include "platform/error.hpp"

namespace zorvikan::platform {

// Where screen bytes go: standard output for real, a string in tests.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() {}
  // What became of the bytes written so far: the first failure, if any.
  [[nodiscard]] virtual Status status() const { return Status::Ok(); }
};

class StringSink final : public Sink {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// Writes to a file descriptor (standard output), retrying short writes. A
// write that fails (a full disk, a closed pipe) is kept as the status, named
// `name`, and nothing more is written: the program goes on with its work and
// reports the failure at its end.
// The descriptors of standard output and standard error.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

class FdSink final : public Sink {
 public:
  FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void Write(std::string_view bytes) override;
  Status status() const override { return status_; }

 private:
  int fd_;
  std::string name_;
  Status status_;
};

struct ScreenTraits {
  bool is_terminal = false;  // a terminal, whatever TERM says it can do
  bool colour = false;  // ANSI colours allowed (cursor control, NO_COLOR unset)
  bool utf8 = false;    // text is translated to UTF-8
  bool ascii = false;   // text is translated to ASCII (when not to UTF-8)
  // The terminal places the cursor: TERM is set and is not "dumb".
  bool cursor_control = false;
};

// What the environment says about standard output. The charset is the
// default one (ZORVIKAN_CHARSET, else the locale's).
ScreenTraits DetectScreenTraits(int fd);

// The UTF-8 form of a code page 437 byte string. Control bytes become their
// CP437 glyphs, so nothing read from a file can reach a terminal as a control.
std::string Cp437ToUtf8(std::string_view cp437);

// Terminal-safe text in `charset`, the character set the terminal is written
// in: every byte of `bytes` that a terminal could take for a control becomes
// "?", one for each byte. In all of them C0 controls (but the line end "\n")
// and DEL. In ASCII, what a terminal that is not UTF-8 is written in unless
// told otherwise, every byte from 0x80 as well, the C1 controls among them.
// In code page 437, asked for by name, the C1 range 0x80 to 0x9F (0xA0 and up
// are the line characters). In UTF-8 well-formed UTF-8 of printable
// characters stays; C1 controls (U+0080 to U+009F) and bytes that are no
// UTF-8 do not.
std::string SafeForTerminal(std::string_view bytes, Charset charset);

// The character set that text on a screen of `traits` is written in.
Charset OutputCharset(const ScreenTraits& traits);

// A sink for text (diagnostics) that makes it safe for a terminal first when
// the sink is one; text for a file or a pipe passes unchanged.
class TerminalSafeSink final : public Sink {
 public:
  TerminalSafeSink(Sink& sink, ScreenTraits traits)
      : sink_(sink), traits_(traits) {}
  void Write(std::string_view bytes) override;
  void Flush() override { sink_.Flush(); }
  Status status() const override { return sink_.status(); }

 private:
  Sink& sink_;
  ScreenTraits traits_;
};

class Screen {
 public:
  Screen(Sink& sink, ScreenTraits traits) : sink_(sink), traits_(traits) {}

  // Writes text that holds its own "\n" line ends.
  void Write(std::string_view cp437_text);
  void PrintLine(std::string_view cp437_text);
  // One of the 16 DOS colours for text and background. 7 on 0, the DOS
  // default, gives back the terminal's own default colours.
  void SetColour(int foreground, int background);
  // Bytes for the terminal itself (cursor and screen control), not translated.
  void WriteControl(std::string_view bytes);
  void Flush() { sink_.Flush(); }
  // Whether everything written reached its place (see Sink::status).
  [[nodiscard]] Status OutputStatus() const { return sink_.status(); }

  const ScreenTraits& traits() const { return traits_; }
  // The bytes a text becomes on this screen: the character set's form, then
  // on a terminal made safe for it (SafeForTerminal).
  std::string Encode(std::string_view cp437_text) const;
  // The ANSI sequence for a colour pair; empty when colours are off.
  std::string ColourSequence(int foreground, int background) const;

 private:
  Sink& sink_;
  ScreenTraits traits_;
};

}  // namespace zorvikan::platform
