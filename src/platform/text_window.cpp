// Text-mode windows: layout into screen cells and the ANSI bytes that paint
// them.
#include "platform/text_window.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/dos_path.hpp"

namespace zorvikan::platform {
namespace {

// Corner and edge glyphs of a box: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical.
using BoxGlyphs = std::array<unsigned char, 6>;
constexpr BoxGlyphs kSingleLine = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr BoxGlyphs kDoubleLine = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
// One block glyph in all six places, so DrawBox needs no special case for a solid frame.
constexpr BoxGlyphs kSolid = {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB};

constexpr unsigned char kControlBoxGlyph = 0xF0;
// This byte and the next lie in the control range of ASCII. They are meant as code page 437
// glyphs, the form Cp437ToUtf8 gives to control bytes.
constexpr unsigned char kMinimiseGlyph = 0x1F;
constexpr unsigned char kMaximiseGlyph = 0x1E;
constexpr unsigned char kDesktopGlyph = 0xB0;

// Styles pair up, two to a set of glyphs. Any other number means no frame, which RenderControl
// also reads as no inset for the controls.
std::optional<BoxGlyphs> FrameGlyphs(int frame_style) {
  switch (frame_style) {
    case 1:
    case 2:
      return kSingleLine;
    case 3:
    case 4:
      return kDoubleLine;
    case 5:
    case 6:
      return kSolid;
    default:
      return std::nullopt;
  }
}

// Colours are cut to their low four bits, so a setting or definition outside 0 to 15 still gives
// one of the 16 colours: 17 becomes 1.
Cell MakeCell(unsigned char glyph, int foreground, int background) {
  return Cell{glyph, static_cast<std::uint8_t>(foreground & 15),
              static_cast<std::uint8_t>(background & 15)};
}

// Edges run between the corners, which are put last. A box needs two rows and two columns;
// anything smaller is not drawn. Parts outside the grid are dropped by Put.
void DrawBox(CellGrid& grid, int top, int left, int height, int width,
             const BoxGlyphs& glyphs, int foreground, int background) {
  if (height < 2 || width < 2) return;
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  for (int column = left + 1; column < right; ++column) {
    grid.Put(top, column, MakeCell(glyphs[4], foreground, background));
    grid.Put(bottom, column, MakeCell(glyphs[4], foreground, background));
  }
  for (int row = top + 1; row < bottom; ++row) {
    grid.Put(row, left, MakeCell(glyphs[5], foreground, background));
    grid.Put(row, right, MakeCell(glyphs[5], foreground, background));
  }
  grid.Put(top, left, MakeCell(glyphs[0], foreground, background));
  grid.Put(top, right, MakeCell(glyphs[1], foreground, background));
  grid.Put(bottom, left, MakeCell(glyphs[2], foreground, background));
  grid.Put(bottom, right, MakeCell(glyphs[3], foreground, background));
}

// Column offset inside the field, not on the screen. An odd remainder leaves the extra blank on
// the right: width 10 and length 5 leave 5 free, so the text starts at 2. A text longer than the
// field gives a negative offset when right-aligned.
int AlignedColumn(Alignment alignment, int width, std::size_t length) {
  const int free = width - static_cast<int>(length);
  switch (alignment) {
    case Alignment::Left:
      return 0;
    case Alignment::Centre:
      return free / 2;
    case Alignment::Right:
      return free;
  }
  return 0;
}

// Grid cells count from 0 and the terminal's from 1, so cell (0, 0) becomes "\x1b[1;1H".
void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

}  // namespace

// Negative sizes become an empty grid. The cell count is taken from the clamped members, so rows_
// and columns_ must be declared before cells_.
CellGrid::CellGrid(int rows, int columns)
    : rows_(std::max(rows, 0)),
      columns_(std::max(columns, 0)),
      cells_(static_cast<std::size_t>(rows_) *
             static_cast<std::size_t>(columns_)) {}

// Cells lie row after row: in 80 columns, (2, 5) is index 165. Unlike Put, this does not check its
// range; the caller must.
const Cell& CellGrid::at(int row, int column) const {
  return cells_[static_cast<std::size_t>(row) *
                    static_cast<std::size_t>(columns_) +
                static_cast<std::size_t>(column)];
}

// Cells outside the grid are ignored, and the drawing code relies on this to clip windows that
// hang over an edge.
void CellGrid::Put(int row, int column, Cell cell) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  // A line feed would move the terminal's cursor in the middle of a paint.
  if (cell.glyph == '\n') cell.glyph = ' ';
  cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
         static_cast<std::size_t>(column)] = cell;
}

// Text stays on its row: what runs past the right edge is dropped, not wrapped, and a negative
// start column loses the first characters.
void CellGrid::PutText(int row, int column, std::string_view cp437_text,
                       int foreground, int background) {
  for (char c : cp437_text) {
    Put(row, column++,
        MakeCell(static_cast<unsigned char>(c), foreground, background));
  }
}

void CellGrid::Fill(int row, int column, int height, int width, Cell cell) {
  for (int r = row; r < row + height; ++r) {
    for (int c = column; c < column + width; ++c) Put(r, c, cell);
  }
}

std::string CellGrid::Glyphs() const {
  std::string out;
  // Room for every cell and one line end per row.
  out.reserve(cells_.size() + static_cast<std::size_t>(rows_));
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      out += static_cast<char>(at(row, column).glyph);
    }
    out += '\n';
  }
  return out;
}

// An unknown number changes nothing and returns false. Values are stored as given; MakeCell later
// cuts the active marking to a colour.
bool ScreenSettings::Set(int number, int value) {
  switch (number) {
    case kDesktopPatternSetting:
      desktop_pattern_ = value;
      return true;
    case kActiveMarkingSetting:
      active_marking_ = value;
      return true;
    default:
      return false;
  }
}

// Centres with halves rounded to the even row. On 25 rows, a window of 10 gives 12 - 4.5 = 7.5 and
// so row 8, while one of 8 gives 8.5 and also row 8. A window taller than the screen gets a
// negative row.
int CentredTopRow(int screen_height, int window_height) {
  const double exact = (screen_height - 1) / 2.0 - (window_height - 1) / 2.0;
  const double below = std::floor(exact);
  const double fraction = exact - below;
  if (fraction > 0.5) return static_cast<int>(below) + 1;
  if (fraction < 0.5) return static_cast<int>(below);
  const int even_candidate = static_cast<int>(below);
  return even_candidate % 2 == 0 ? even_candidate : even_candidate + 1;
}

// The lines are views into `text`, so its storage must outlive them. Text left over after
// max_lines is dropped.
std::vector<std::string_view> WrapText(std::string_view text, int width,
                                       int max_lines) {
  std::vector<std::string_view> lines;
  if (width <= 0) return lines;
  const auto line_width = static_cast<std::size_t>(width);
  while (!text.empty() && static_cast<int>(lines.size()) < max_lines) {
    if (text.size() <= line_width) {
      lines.push_back(text);
      break;
    }
    // The search starts one past the line's width, so a word that exactly fills the line stays
    // whole: "hello world" at width 5 finds the space at 5 and gives "hello" and "world".
    const std::size_t space = text.rfind(' ', line_width);
    // No usable space: the word is cut at the width, "abcdefgh" at 3 into "abc", "def" and "gh". A
    // space at 0 counts as none, since breaking there would give an empty line.
    if (space == std::string_view::npos || space == 0) {
      lines.push_back(text.substr(0, line_width));
      text.remove_prefix(line_width);
      continue;
    }
    lines.push_back(text.substr(0, space));
    // Only the space at the break is swallowed; a second one would begin the next line.
    text.remove_prefix(space + 1);
  }
  return lines;
}

// texts_ runs parallel to the definition's controls, so one index serves both. SetText changes
// only this entry, not the definition.
TextWindow::TextWindow(const WindowDefinition& definition)
    : definition_(definition), top_(definition.top) {
  texts_.reserve(definition_.controls.size());
  for (const ControlDefinition& control : definition_.controls) {
    texts_.emplace_back(control.text);
  }
}

// With duplicate names the first control wins.
std::optional<std::size_t> TextWindow::FindControl(
    std::string_view name) const {
  for (std::size_t i = 0; i < definition_.controls.size(); ++i) {
    if (EqualsIgnoringCase(definition_.controls[i].name, name)) return i;
  }
  return std::nullopt;
}

bool TextWindow::SetText(std::string_view control_name, std::string_view text) {
  std::optional<std::size_t> control = FindControl(control_name);
  if (!control) return false;
  SetText(*control, text);
  return true;
}

// The index must be that of an existing control, such as FindControl returns; it is not checked.
void TextWindow::SetText(std::size_t control, std::string_view text) {
  texts_[control].assign(text);
}

// Later steps paint over earlier ones: the blank area hides what the grid held there, then come
// the frame and the controls in definition order. A hidden window leaves the grid untouched.
void TextWindow::Render(CellGrid& grid, const ScreenSettings& settings) const {
  if (!visible_) return;
  grid.Fill(top_, definition_.left, definition_.height, definition_.width,
            MakeCell(' ', definition_.foreground, definition_.background));
  RenderFrame(grid, settings);
  for (std::size_t i = 0; i < definition_.controls.size(); ++i)
    RenderControl(grid, i);
}

void TextWindow::RenderFrame(CellGrid& grid,
                             const ScreenSettings& settings) const {
  const int left = definition_.left;
  const int width = definition_.width;
  if (std::optional<BoxGlyphs> glyphs = FrameGlyphs(definition_.frame_style)) {
    DrawBox(grid, top_, left, definition_.height, width, *glyphs,
            definition_.foreground, definition_.background);
  }
  // The caption sits centred in the top border; the active window is marked
  // by the caption's background.
  std::string_view caption = definition_.caption;
  // Two columns are kept for the corners: width 20 cuts a caption of 30 to 18. The max keeps a
  // width below 2 from turning into a huge unsigned length.
  if (static_cast<int>(caption.size()) > width - 2) {
    caption =
        caption.substr(0, static_cast<std::size_t>(std::max(width - 2, 0)));
  }
  const int caption_left =
      left + AlignedColumn(Alignment::Centre, width, caption.size());
  grid.PutText(top_, caption_left, caption, definition_.foreground,
               settings.active_marking());
  // The buttons come after the caption and replace its characters where a long one reaches them.
  if (definition_.control_box) {
    grid.Put(top_, left + 1,
             MakeCell(kControlBoxGlyph, definition_.foreground,
                      definition_.background));
  }
  if (definition_.minimise_button) {
    grid.Put(top_, left + width - 3,
             MakeCell(kMinimiseGlyph, definition_.foreground,
                      definition_.background));
  }
  if (definition_.maximise_button) {
    grid.Put(top_, left + width - 2,
             MakeCell(kMaximiseGlyph, definition_.foreground,
                      definition_.background));
  }
}

// Control positions count from inside the window's frame. Controls are clipped to the grid, not to
// the window.
void TextWindow::RenderControl(CellGrid& grid, std::size_t index) const {
  const ControlDefinition& control = definition_.controls[index];
  const int inset = FrameGlyphs(definition_.frame_style) ? 1 : 0;
  int top = top_ + inset + control.top;
  int left = definition_.left + inset + control.left;
  int height = control.height;
  int width = control.width;
  grid.Fill(top, left, height, width,
            MakeCell(' ', control.foreground, control.background));
  // The frame takes one cell on each side, so a framed control needs a height of 3 for a single
  // line of text.
  if (control.framed) {
    DrawBox(grid, top, left, height, width, kSingleLine, control.foreground,
            control.background);
    top += 1;
    left += 1;
    height -= 2;
    width -= 2;
  }
  // Without room inside, the background and frame still stand. Past this point the width is
  // positive, so its cast to an unsigned size holds.
  if (height <= 0 || width <= 0) return;
  std::vector<std::string_view> lines;
  if (control.word_wrap) {
    lines = WrapText(texts_[index], width, height);
  } else {
    lines.push_back(std::string_view(texts_[index])
                        .substr(0, std::min(texts_[index].size(),
                                            static_cast<std::size_t>(width))));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column =
        left +
        std::max(AlignedColumn(control.alignment, width, lines[i].size()), 0);
    grid.PutText(top + static_cast<int>(i), column, lines[i],
                 control.foreground, control.background);
  }
}

// Covers the whole grid, so it must come before the windows are rendered. Pattern 0 leaves the
// grid as it is; every other value draws the same glyph.
void RenderDesktop(CellGrid& grid, const ScreenSettings& settings) {
  if (settings.desktop_pattern() == 0) return;
  grid.Fill(0, 0, grid.rows(), grid.columns(), MakeCell(kDesktopGlyph, 7, 0));
}

// Returns the bytes that turn `shown` into `wanted`, empty when they match. Each stretch of
// changed cells gets one cursor move, and the colour is sent only when it differs from the last
// one sent, even across stretches.
std::string PaintChanges(const CellGrid& shown, const CellGrid& wanted,
                         const Screen& screen) {
  std::string out;
  std::string run;  // glyphs of the current colour, not encoded yet
  std::optional<std::pair<int, int>> colour;
  // Glyphs are gathered apart from the escape sequences because Encode does not let control bytes
  // through as controls.
  const auto flush_run = [&] {
    out += screen.Encode(run);
    run.clear();
  };
  // Only the area both grids share is compared, as at() needs cells that exist in each.
  const int rows = std::min(shown.rows(), wanted.rows());
  const int columns = std::min(shown.columns(), wanted.columns());
  for (int row = 0; row < rows; ++row) {
    int column = 0;
    while (column < columns) {
      if (shown.at(row, column) == wanted.at(row, column)) {
        ++column;
        continue;
      }
      AppendCursorMove(out, row, column);
      for (;
           column < columns && shown.at(row, column) != wanted.at(row, column);
           ++column) {
        const Cell& cell = wanted.at(row, column);
        const std::pair<int, int> cell_colour{cell.foreground, cell.background};
        // `colour` starts empty, so the first changed cell sets its colour whatever the terminal
        // had. Waiting glyphs go out first, still in the old colour.
        if (colour != cell_colour) {
          flush_run();
          out += screen.ColourSequence(cell.foreground, cell.background);
          colour = cell_colour;
        }
        run += static_cast<char>(cell.glyph);
      }
      // The stretch must be out before the next cursor move, or its glyphs would land at the new
      // place.
      flush_run();
    }
  }
  return out;
}

// Colours are reset before the clear, since many terminals erase with the current background.
// Comparing with a fresh grid then skips cells equal to a default Cell, for which the cleared
// screen stands.
std::string PaintAll(const CellGrid& wanted, const Screen& screen) {
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  out +=
      PaintChanges(CellGrid(wanted.rows(), wanted.columns()), wanted, screen);
  return out;
}

}  // namespace zorvikan::platform
