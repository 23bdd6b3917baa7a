// The text screen: lines and colours written to a sink. Text is given in code
// page 437; on a UTF-8 locale it is translated, elsewhere written unchanged.
#pragma once

#include <string>
#include <string_view>

namespace zorvikan::platform {

// Where screen bytes go: standard output for real, a string in tests.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() {}
};

class StringSink final : public Sink {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// Writes to a file descriptor (standard output), retrying short writes.
class FdSink final : public Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

struct ScreenTraits {
  bool is_terminal = false;
  bool colour = false;  // ANSI colours allowed (a terminal and NO_COLOR unset)
  bool utf8 = false;    // text is translated to UTF-8
  bool ascii = false;   // text is translated to ASCII (when not to UTF-8)
};

// What the environment says about standard output. The charset is the
// default one (ZORVIKAN_CHARSET, else the locale's).
ScreenTraits DetectScreenTraits(int fd);

// The UTF-8 form of a code page 437 byte string. Control bytes become their
// CP437 glyphs, so nothing read from a file can reach a terminal as a control.
std::string Cp437ToUtf8(std::string_view cp437);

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

  const ScreenTraits& traits() const { return traits_; }
  // The bytes a text becomes on this screen.
  std::string Encode(std::string_view cp437_text) const;
  // The ANSI sequence for a colour pair; empty when colours are off.
  std::string ColourSequence(int foreground, int background) const;

 private:
  Sink& sink_;
  ScreenTraits traits_;
};

}  // namespace zorvikan::platform
