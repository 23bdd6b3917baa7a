// Text-mode windows: a window with a caption and a frame, and labels and text
// boxes placed in its character cells, drawn into a grid of screen cells and
// painted onto an ANSI terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.hpp"

namespace zorvikan::platform {

// One character cell: a code page 437 glyph in one of the 16 DOS colours.
struct Cell {
  unsigned char glyph = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of a screen, row by row. A blank cell is the terminal's own
// default (a space, 7 on 0).
class CellGrid {
 public:
  CellGrid(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& at(int row, int column) const;
  // Cells off the grid are dropped, so a window larger than the screen is cut.
  void Put(int row, int column, Cell cell);
  void PutText(int row, int column, std::string_view cp437_text, int foreground,
               int background);
  void Fill(int row, int column, int height, int width, Cell cell);
  // The glyphs as code page 437 bytes, each row ending in "\n".
  std::string Glyphs() const;

  friend bool operator==(const CellGrid&, const CellGrid&) = default;

 private:
  int rows_;
  int columns_;
  std::vector<Cell> cells_;
};

enum class ControlKind { Label, TextBox };
enum class Alignment { Left, Centre, Right };

// A control's place is counted from the top-left cell inside the window's
// frame, 0-based, in character cells.
struct ControlDefinition {
  std::string_view name;
  ControlKind kind = ControlKind::Label;
  int top = 0;
  int left = 0;
  int height = 1;
  int width = 1;
  int foreground = 0;
  int background = 7;
  // A one-cell frame drawn on the control's outer cells; the text goes inside.
  bool framed = false;
  // The text is broken into as many lines as the control shows.
  bool word_wrap = false;
  std::string_view text;
  Alignment alignment = Alignment::Left;
};

// A window's place is counted from the top-left corner of the screen, 0-based;
// its size includes the frame.
struct WindowDefinition {
  std::string_view name;
  std::string_view caption;
  int top = 0;
  int left = 0;
  int height = 3;
  int width = 3;
  // 0 none, 1 and 2 single line, 3 and 4 double line, 5 and 6 solid.
  int frame_style = 2;
  int foreground = 0;
  int background = 7;
  bool control_box = false;
  bool minimise_button = false;
  bool maximise_button = false;
  std::span<const ControlDefinition> controls;
};

inline constexpr int kDesktopPatternSetting = 7;
inline constexpr int kActiveMarkingSetting = 16;

// The screen-wide appearance settings.
class ScreenSettings {
 public:
  // Gives false for a setting number the facility does not know.
  [[nodiscard]] bool Set(int number, int value);

  // 0: no desktop pattern, the screen outside windows is left as it is.
  int desktop_pattern() const { return desktop_pattern_; }
  // Background colour of the active window's caption.
  int active_marking() const { return active_marking_; }

 private:
  int desktop_pattern_ = 1;
  int active_marking_ = 1;
};

// (screen height - 1) / 2 - (window height - 1) / 2, rounded to the nearest
// row, a half to the even neighbour.
int CentredTopRow(int screen_height, int window_height);

// Breaks a text into at most `max_lines` lines of at most `width` characters:
// after the last space that still lets the line fit (the space goes), or
// within a word that is longer than the line.
std::vector<std::string_view> WrapText(std::string_view text, int width,
                                       int max_lines);

class TextWindow {
 public:
  // Loads a window from its definition, hidden, with the controls' fixed texts.
  explicit TextWindow(const WindowDefinition& definition);

  const WindowDefinition& definition() const { return definition_; }
  int top() const { return top_; }
  void set_top(int row) { top_ = row; }
  bool visible() const { return visible_; }
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }

  // The control's index; names are compared without regard to letter case.
  std::optional<std::size_t> FindControl(std::string_view name) const;
  // Replaces a control's text; false when the window has no such control.
  [[nodiscard]] bool SetText(std::string_view control_name,
                             std::string_view text);
  void SetText(std::size_t control, std::string_view text);
  const std::string& Text(std::size_t control) const { return texts_[control]; }

  // Draws the window onto the grid when it is visible, as the active window.
  void Render(CellGrid& grid, const ScreenSettings& settings) const;

 private:
  void RenderFrame(CellGrid& grid, const ScreenSettings& settings) const;
  void RenderControl(CellGrid& grid, std::size_t index) const;

  WindowDefinition definition_;
  int top_;
  bool visible_ = false;
  std::vector<std::string> texts_;
};

// Fills the screen outside windows with the desktop pattern, if there is one.
void RenderDesktop(CellGrid& grid, const ScreenSettings& settings);

// The bytes that turn a terminal that shows `shown` into one that shows
// `wanted` (a grid of the same size): cursor moves, colours and glyphs of the
// changed cells only.
std::string PaintChanges(const CellGrid& shown, const CellGrid& wanted,
                         const Screen& screen);
// The bytes that clear the terminal and paint `wanted` on it.
std::string PaintAll(const CellGrid& wanted, const Screen& screen);

}  // namespace zorvikan::platform
