// A small terminal for tests: interprets the bytes the window paints (UTF-8
// text, cursor moves, colours, clearing, alternate screen, cursor visibility)
// into a grid of characters and DOS colours.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zorvikan::testing {

// Feed splits the bytes into characters, line ends and control sequences, which write cells at the
// cursor or change the cursor, colours or active screen. The readers then look at the active grid,
// except those that name the normal screen or the moment of leaving. Cursor and colours are shared
// by both screens and carry over from one Feed to the next, but a sequence or character must
// arrive whole within one call.
class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), normal_(Blank()), alternate_(Blank()) {}

  void Feed(std::string_view bytes) {
    // There is no increment here: each branch moves `i` past the bytes it used.
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1b) {
        i = ControlSequence(bytes, i);
      } else if (byte == '\n') {
        NewLine();
        ++i;
      } else if (byte == '\r') {
        column_ = 0;
        ++i;
      } else {
        i = Character(bytes, i);
      }
    }
  }

  // The characters, UTF-8, each row ending in "\n".
  std::string Text() const { return TextOf(Current()); }
  // Reads the normal screen even while the alternate one is active.
  std::string NormalText() const { return TextOf(normal_); }
  // What the alternate screen showed when the program left it.
  std::string TextAtLeave() const { return TextOf(alternate_at_leave_); }
  // Foreground colours, one hex digit per cell, a blank line, then the
  // backgrounds the same way.
  std::string Colours() const {
    std::string out;
    for (int layer = 0; layer < 2; ++layer) {
      if (layer == 1) out += '\n';
      for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
          // Colours are DOS numbers 0 to 15, used as an index into the hex digits. A cell painted
          // with 94;47 gives 9 in the first block and 7 in the second.
          const VCell& cell = Current()[Index(row, column)];
          out += "0123456789ABCDEF"[layer == 0 ? cell.foreground
                                               : cell.background];
        }
        out += '\n';
      }
    }
    return out;
  }
  std::u32string Row(int row) const {
    std::u32string out;
    for (int column = 0; column < columns_; ++column)
      out += Current()[Index(row, column)].ch;
    return out;
  }
  char32_t At(int row, int column) const {
    return Current()[Index(row, column)].ch;
  }
  bool in_alternate() const { return in_alternate_; }
  bool cursor_visible() const { return cursor_visible_; }
  // Sequences this terminal does not know; a test expects none.
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  // The defaults are the colours that code 0 restores: light grey on black.
  struct VCell {
    char32_t ch = U' ';
    int foreground = 7;
    int background = 0;
  };
  using Screen = std::vector<VCell>;

  // ANSI and DOS number the eight basic colours differently; the mapping is
  // its own inverse.
  static constexpr std::array<int, 8> kDosOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

  Screen Blank() const {
    return Screen(static_cast<std::size_t>(rows_ * columns_));
  }
  std::size_t Index(int row, int column) const {
    // Cells are stored row by row: row 11, column 15 on 80 columns is cell 895. There is no range
    // check, so callers must stay inside the grid.
    return static_cast<std::size_t>(row * columns_ + column);
  }
  Screen& Current() { return in_alternate_ ? alternate_ : normal_; }
  const Screen& Current() const { return in_alternate_ ? alternate_ : normal_; }

  std::string TextOf(const Screen& screen) const {
    std::string out;
    for (std::size_t i = 0; i < screen.size(); ++i) {
      AppendUtf8(out, screen[i].ch);
      if ((i + 1) % static_cast<std::size_t>(columns_) == 0) out += '\n';
    }
    return out;
  }

  static void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Three bytes reach up to U+FFFF, which covers the box characters: U+250C becomes E2 94 8C.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // Also returns to column 0, so a bare "\n" starts a fresh line. On the last row the grid scrolls
  // instead: the top row goes, and resize adds a row of default cells at the bottom.
  void NewLine() {
    column_ = 0;
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    Screen& screen = Current();
    screen.erase(screen.begin(), screen.begin() + columns_);
    screen.resize(static_cast<std::size_t>(rows_ * columns_));
  }

  std::size_t Character(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    char32_t c = lead;
    std::size_t length = 1;
    // The lead byte gives the length and the top bits. For E2 94 8C, c starts as 2, becomes 0x94
    // and then 0x250C.
    if (lead >= 0xE0) {
      c = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xC0) {
      c = lead & 0x1F;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    // Wrapping waits for the next character. Filling the last cell of the screen therefore does
    // not scroll it, and a cursor move in between cancels the wrap.
    if (column_ >= columns_) NewLine();
    Current()[Index(row_, column_)] = VCell{c, foreground_, background_};
    ++column_;
    return i + length;
  }

  std::size_t ControlSequence(std::string_view bytes, std::size_t i) {
    // Skips ESC and the bracket, then looks for the final byte, which lies between 0x40 and 0x7E;
    // digits, semicolons and the question mark are below that range.
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E))
      ++end;
    const std::string_view whole = bytes.substr(i, end - i + 1);
    // A sequence that does not start with ESC and a bracket, or that is cut off by the end of the
    // bytes, is recorded as unknown.
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[' || end >= bytes.size()) {
      unknown_.emplace_back(whole);
      return end + 1;
    }
    std::string_view parameters = bytes.substr(i + 2, end - i - 2);
    const char final_byte = bytes[end];
    const bool private_mode = !parameters.empty() && parameters[0] == '?';
    if (private_mode) parameters.remove_prefix(1);
    const std::vector<int> numbers = Numbers(parameters);
    if (private_mode && (final_byte == 'h' || final_byte == 'l')) {
      Mode(numbers.empty() ? 0 : numbers[0], final_byte == 'h', whole);
    } else if (final_byte == 'H') {
      // Positions count from 1, and a missing or zero number means 1: "12;16" gives row 11, column
      // 15, and no numbers give the top left corner.
      row_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
      column_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
    } else if (final_byte == 'J' && numbers.size() == 1 && numbers[0] == 2) {
      // Clearing uses the current colours and leaves the cursor where it is, so a reset has to
      // come first to get a black screen.
      for (VCell& cell : Current())
        cell = VCell{U' ', foreground_, background_};
    } else if (final_byte == 'm') {
      // A colour sequence without numbers means a reset, the same as 0.
      Colours(numbers.empty() ? std::vector<int>{0} : numbers, whole);
    } else {
      unknown_.emplace_back(whole);
    }
    return end + 1;
  }

  static std::vector<int> Numbers(std::string_view parameters) {
    std::vector<int> numbers;
    if (parameters.empty()) return numbers;
    int value = 0;
    for (char c : parameters) {
      if (c == ';') {
        numbers.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (c - '0');
      }
    }
    // The last number has no semicolon after it, so it is added here: "0;94;47" gives 0, 94 and
    // 47.
    numbers.push_back(value);
    return numbers;
  }

  void Mode(int number, bool on, std::string_view whole) {
    if (number == 25) {
      cursor_visible_ = on;
    } else if (number == 1049) {
      // Entering while already on the alternate screen is ignored; otherwise it would wipe the
      // grid and overwrite the saved cursor.
      if (on && !in_alternate_) {
        saved_row_ = row_;
        saved_column_ = column_;
        alternate_ = Blank();
        in_alternate_ = true;
      } else if (!on && in_alternate_) {
        // Kept for TextAtLeave, because a later entry starts with a blank alternate screen.
        alternate_at_leave_ = alternate_;
        in_alternate_ = false;
        row_ = saved_row_;
        column_ = saved_column_;
      }
    } else {
      unknown_.emplace_back(whole);
    }
  }

  void Colours(const std::vector<int>& numbers, std::string_view whole) {
    // Codes apply from left to right, so in "0;94;47" the reset comes before the new colours. For
    // 94, ANSI colour 4 maps to DOS 1, and the bright form adds 8, giving 9.
    for (int n : numbers) {
      if (n == 0) {
        foreground_ = 7;
        background_ = 0;
      } else if (n >= 30 && n <= 37) {
        foreground_ = kDosOfAnsi[static_cast<std::size_t>(n - 30)];
      } else if (n >= 90 && n <= 97) {
        foreground_ = kDosOfAnsi[static_cast<std::size_t>(n - 90)] + 8;
      } else if (n >= 40 && n <= 47) {
        background_ = kDosOfAnsi[static_cast<std::size_t>(n - 40)];
      } else if (n >= 100 && n <= 107) {
        background_ = kDosOfAnsi[static_cast<std::size_t>(n - 100)] + 8;
      } else {
        unknown_.emplace_back(whole);
      }
    }
  }

  int rows_;
  int columns_;
  Screen normal_;
  Screen alternate_;
  // Empty until the alternate screen has been left once, so TextAtLeave returns an empty string
  // before that.
  Screen alternate_at_leave_;
  bool in_alternate_ = false;
  bool cursor_visible_ = true;
  int row_ = 0;
  int column_ = 0;
  int saved_row_ = 0;
  int saved_column_ = 0;
  int foreground_ = 7;
  int background_ = 0;
  std::vector<std::string> unknown_;
};

}  // namespace zorvikan::testing
