// Text-mode windows: placement, word wrap, layout into cells and painting.
#include "platform/text_window.hpp"

#include <gtest/gtest.h>

#include <array>

namespace zorvikan::platform {
namespace {

// The top row is half the rows left over, and a half goes to the even neighbour: (28 - 19) / 2 =
// 4.5 gives 4, while (50 - 19) / 2 = 15.5 gives 16. A window taller than the screen starts above
// it: (10 - 19) / 2 = -4.5 gives -4.
TEST(CentredTopRowTest, RoundsHalfRowsToTheEvenNeighbour) {
  struct Case {
    int screen_height;
    int window_height;
    int top;
  };
  const Case cases[] = {
      {25, 19, 3},  {28, 19, 4},  {43, 19, 12},
      {50, 19, 16},                             // 4.5 and 15.5 go down
      {24, 19, 2},  {26, 19, 4},  {30, 19, 6},  // 2.5 down, 3.5 and 5.5 up
      {19, 19, 0},  {10, 19, -4}, {1, 1, 0},
      {60, 19, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen_height) + " rows, window " +
                 std::to_string(c.window_height));
    EXPECT_EQ(CentredTopRow(c.screen_height, c.window_height), c.top);
  }
}

// The space at a break is dropped. In "ab cd ef gh" at width 7 the first seven characters end
// inside "ef", so the line goes back to the space before it and gives "ab cd". Without a usable
// space the word is cut at the width; breaking at a leading space would only make an empty line.
TEST(WrapTextTest, BreaksAfterTheLastSpaceThatLetsTheLineFit) {
  struct Case {
    const char* name;
    std::string_view text;
    int width;
    int max_lines;
    // An empty text gives no lines at all, not one empty line.
    std::vector<std::string_view> lines;
  };
  const Case cases[] = {
      {"fits", "abc def", 7, 2, {"abc def"}},
      {"breaks at the last space", "ab cd ef gh", 7, 2, {"ab cd", "ef gh"}},
      {"a space right after a full line",
       "abcdefg hij",
       7,
       2,
       {"abcdefg", "hij"}},
      {"word longer than the line",
       "abcdefghij kl",
       4,
       4,
       {"abcd", "efgh", "ij", "kl"}},
      {"lines beyond the last are dropped", "aa bb cc dd", 2, 2, {"aa", "bb"}},
      {"runs of spaces stay in the line", "a     b c", 7, 2, {"a     b", "c"}},
      {"a leading space is no break", " abcdefgh", 4, 3, {" abc", "defg", "h"}},
      {"empty", "", 5, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WrapText(c.text, c.width, c.max_lines), c.lines);
  }
}

TEST(ScreenSettingsTest, KnowsTheDesktopPatternAndTheActiveMarking) {
  ScreenSettings settings;
  EXPECT_TRUE(settings.Set(kDesktopPatternSetting, 0));
  EXPECT_TRUE(settings.Set(kActiveMarkingSetting, 5));
  // An unknown setting number is refused, and the two values set before stay as they were.
  EXPECT_FALSE(settings.Set(3, 1));
  EXPECT_EQ(settings.desktop_pattern(), 0);
  EXPECT_EQ(settings.active_marking(), 5);
}

// A small window: 6 rows by 14 columns at row 1, column 1 of an 8 x 16 screen.
constexpr std::array<ControlDefinition, 4> kSmallControls = {{
    {"Title", ControlKind::Label, 0, 0, 1, 12, 0, 7, false, false, "Hi",
     Alignment::Centre},
    {"Count", ControlKind::Label, 1, 0, 1, 5, 0, 7, false, false,
     "N:", Alignment::Right},
    {"Value", ControlKind::TextBox, 1, 5, 1, 7, 9, 7, false, false, "",
     Alignment::Left},
    {"Note", ControlKind::TextBox, 2, 0, 2, 12, 0, 5, false, true, "",
     Alignment::Left},
}};
// The frame takes one cell on each side, which leaves 4 rows by 12 columns for the controls. Their
// positions count from inside the frame: "Value" at row 1, column 5 lands on screen row 1 + 1 + 1
// = 3, column 1 + 1 + 5 = 7.
constexpr WindowDefinition kSmall = {
    .name = "Small",
    .caption = " Cap ",
    .top = 1,
    .left = 1,
    .height = 6,
    .width = 14,
    .frame_style = 2,
    .foreground = 0,
    .background = 7,
    .control_box = false,
    .minimise_button = false,
    .maximise_button = false,
    .controls = kSmallControls,
};

// Cells hold code page 437 bytes; converting them lets the expected screens be written as readable
// pictures.
std::string Utf8Glyphs(const CellGrid& grid) {
  return Cp437ToUtf8(grid.Glyphs());
}

TEST(TextWindowTest, LaysOutFrameCaptionLabelsAndTextBoxes) {
  TextWindow window(kSmall);
  // Eight characters go into a field seven wide, so the last one is cut off. The lower-case name
  // still finds "Value".
  ASSERT_TRUE(window.SetText("value", "12345678"));
  ASSERT_TRUE(window.SetText("Note", "one two three"));
  window.Show();
  ScreenSettings settings;
  ASSERT_TRUE(settings.Set(kDesktopPatternSetting, 0));
  ASSERT_TRUE(settings.Set(kActiveMarkingSetting, 5));
  CellGrid grid(8, 16);
  RenderDesktop(grid, settings);
  window.Render(grid, settings);
  // "Hi" is centred with (12 - 2) / 2 = 5 blanks before it. The caption leaves 12 - 5 = 7 cells of
  // the top line, three before it and four after. "Note" wraps over its two rows.
  EXPECT_EQ(Utf8Glyphs(grid),
            "                \n"
            " ┌─── Cap ────┐ \n"
            " │     Hi     │ \n"
            " │   N:1234567│ \n"
            " │one two     │ \n"
            " │three       │ \n"
            " └────────────┘ \n"
            "                \n");
  EXPECT_EQ(grid.at(1, 6), (Cell{'C', 0, 5}));  // caption marked as active
  EXPECT_EQ(grid.at(1, 2),
            (Cell{0xC4, 0, 7}));                // frame in the window's colours
  EXPECT_EQ(grid.at(3, 7), (Cell{'1', 9, 7}));  // field colours
  EXPECT_EQ(grid.at(4, 13), (Cell{' ', 0, 5}));  // the whole box in its colours
  EXPECT_EQ(grid.at(0, 0), (Cell{' ', 7, 0}));   // desktop left as it was
}

TEST(TextWindowTest, DrawsNothingWhileHidden) {
  TextWindow window(kSmall);
  ScreenSettings settings;
  ASSERT_TRUE(settings.Set(kDesktopPatternSetting, 0));
  CellGrid grid(8, 16);
  window.Render(grid, settings);
  // The desktop is not rendered here, so a single cell written by the hidden window would make the
  // grids differ.
  EXPECT_EQ(grid, CellGrid(8, 16));
  window.Show();
  window.Hide();
  window.Render(grid, settings);
  EXPECT_EQ(grid, CellGrid(8, 16));
}

TEST(TextWindowTest, FindsControlsByNameWithoutRegardToCase) {
  TextWindow window(kSmall);
  // The result is the control's place in the definition's list, counted from 0.
  EXPECT_EQ(window.FindControl("NOTE"), 3u);
  EXPECT_EQ(window.FindControl("Nothing"), std::nullopt);
  EXPECT_FALSE(window.SetText("Nothing", "x"));
  EXPECT_EQ(window.Text(0), "Hi");  // fixed texts come with the definition
  window.SetText(0, "Ho");
  EXPECT_EQ(window.Text(0), "Ho");
}

TEST(TextWindowTest, PlacesByTheTopRowAndCutsAtTheScreenEdge) {
  TextWindow window(kSmall);
  // The frame's top line and the "Hi" row fall on rows -2 and -1 and are cut. Screen row 0
  // therefore shows the "N:" row, and the right side ends at column 9 of the 10.
  window.set_top(-2);
  EXPECT_EQ(window.top(), -2);
  window.Show();
  const ScreenSettings settings;  // with the default desktop pattern
  CellGrid grid(3, 10);
  RenderDesktop(grid, settings);
  window.Render(grid, settings);
  EXPECT_EQ(Utf8Glyphs(grid),
            "░│   N:   \n"
            "░│        \n"
            "░│        \n");
  EXPECT_EQ(grid.at(0, 0), (Cell{0xB0, 7, 0}));
}

TEST(TextWindowTest, FrameStylesChooseTheLines) {
  struct Case {
    int style;
    unsigned char corner;
  };
  // Styles 1 and 2 share a corner, as do 3 and 4; style 0 leaves it blank.
  const Case cases[] = {{1, 0xDA}, {2, 0xDA}, {3, 0xC9},
                        {4, 0xC9}, {5, 0xDB}, {0, ' '}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // The copy lets each case change the style while kSmall stays as it is for the other tests.
    WindowDefinition definition = kSmall;
    definition.frame_style = c.style;
    TextWindow window(definition);
    window.Show();
    CellGrid grid(8, 16);
    window.Render(grid, ScreenSettings{});
    EXPECT_EQ(grid.at(1, 1).glyph, c.corner);
  }
}

// Each run of changed cells starts with a cursor move, counted from 1: cell (0, 1) becomes 1;2.
// The line glyph has the colours of "AB" and follows without a new sequence. Colours are numbered
// the DOS way, so 4 is sent as 31, and 12, its bright form, as 91.
TEST(PaintTest, PaintsChangedRunsWithTheirColours) {
  StringSink sink;
  const Screen screen(sink, {true, true, true});
  CellGrid shown(2, 6);
  CellGrid wanted(2, 6);
  wanted.PutText(0, 1, "AB", 4, 7);
  wanted.Put(0, 3, Cell{0xC4, 4, 7});
  wanted.PutText(1, 4, "z", 12, 7);
  EXPECT_EQ(PaintChanges(shown, wanted, screen),
            "\x1b[1;2H\x1b[0;31;47mAB─"
            "\x1b[2;5H\x1b[0;91;47mz");
  // Equal grids need no output at all, not even a cursor move.
  EXPECT_EQ(PaintChanges(wanted, wanted, screen), "");
  // Back to blank: the terminal's own default colours.
  EXPECT_EQ(PaintChanges(wanted, shown, screen),
            "\x1b[1;2H\x1b[0m   \x1b[2;5H ");
}

// Colours are reset before the clear, since many terminals fill cleared cells with the current
// background. The blank in colours 0 on 7 is still painted, but the untouched third cell is left
// to the clear.
TEST(PaintTest, PaintAllClearsFirst) {
  StringSink sink;
  const Screen screen(sink, {true, false, false});
  CellGrid wanted(1, 3);
  wanted.PutText(0, 0, "\xb3 ", 0, 7);
  EXPECT_EQ(PaintAll(wanted, screen), "\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\xb3 ");
}

TEST(PaintTest, ControlBytesNeverReachTheTerminal) {
  StringSink sink;
  const Screen screen(sink, {true, false, false});
  CellGrid wanted(1, 4);
  // The literal is split because "\x1bb" would be read as one longer hex escape. The line feed's
  // cell counts as an unchanged blank, so the cursor jumps from column 1 to column 3, where the
  // escape byte goes out as "?".
  wanted.PutText(0, 0,
                 "a\n\x1b"
                 "b",
                 7, 0);
  EXPECT_EQ(PaintChanges(CellGrid(1, 4), wanted, screen),
            "\x1b[1;1Ha\x1b[1;3H?b");
}

}  // namespace
}  // namespace zorvikan::platform
