// The status window on a terminal: what it paints, when it paints, and what
// it leaves on the terminal when the run ends.
#include "ui/terminal_status_window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/terminal.hpp"
#include "ui/rovedu.hpp"
#include "ui/virtual_terminal.hpp"

namespace zorvikan::ui {
namespace {

using testing::VirtualTerminal;

// State shared by a test and its FakeTerminal. It lives outside the fake because the window owns
// the fake: a test can still change it while the window runs and read it once the window is gone.
struct TerminalState {
  platform::TerminalSize size{25, 80};
  bool repaint = false;
  int entered = 0;
  int left = 0;
  bool in_full_screen = false;
  bool stopped = false;  // the program is being stopped: no paint may go out
  // True from a BeginPaint that returned true until its EndPaint.
  bool painting = false;
};

// Writes the real full-screen sequences into the screen's sink, so that the
// virtual terminal sees them in order with the painting.
class FakeTerminal final : public platform::Terminal {
 public:
  // Both references are kept, so the sink and the state must outlive the window that owns this
  // fake.
  FakeTerminal(platform::Sink& sink, TerminalState& state)
      : sink_(sink), state_(state) {}
  platform::TerminalSize Size() const override { return state_.size; }
  void EnterFullScreen() override {
    state_.in_full_screen = true;
    ++state_.entered;
    sink_.Write(platform::kEnterFullScreen);
  }
  void LeaveFullScreen() override {
    // A leave without an enter writes and counts nothing, so `left` counts real departures even
    // when the window asks twice.
    if (!state_.in_full_screen) return;
    state_.in_full_screen = false;
    ++state_.left;
    sink_.Write(platform::kLeaveFullScreen);
  }
  // Refuses a paint outside full screen or while stopped. EndPaint may follow only a true result,
  // since it expects `painting` to be set; a second begin before that end fails the test.
  bool BeginPaint() override {
    EXPECT_FALSE(state_.painting);
    state_.painting = state_.in_full_screen && !state_.stopped;
    return state_.painting;
  }
  void EndPaint() override {
    EXPECT_TRUE(state_.painting);
    state_.painting = false;
  }
  bool TakeRepaintRequest() override {
    // Hands a request out once: the exchange clears it, so one request cannot cause a repaint on
    // every later paint.
    return std::exchange(state_.repaint, false);
  }

 private:
  platform::Sink& sink_;
  TerminalState& state_;
};

constexpr platform::LocalDateTime kPrepared{1995, 3, 15, 10, 30, 0};
// All three traits on. The screen rule test turns the last two off and expects code page 437 bytes
// and no colour sequences.
constexpr platform::ScreenTraits kUtf8Colour{true, true, true};

struct Harness {
  explicit Harness(platform::TerminalSize size = {25, 80},
                   platform::ScreenTraits traits = kUtf8Colour)
      : screen(sink, traits) {
    state.size = size;
    // With false here, paints come from calls made by the test, which keeps paint counts and
    // written bytes exact. The stalled run test passes true to get the painting thread.
    window = std::make_unique<TerminalStatusWindow>(
        screen, std::make_unique<FakeTerminal>(sink, state),
        PaintingOptions{false});
  }
  // Replays everything written so far into a fresh terminal of the current state size, so it can
  // be called at any point and shows the screen as of then.
  VirtualTerminal Terminal() const {
    VirtualTerminal terminal(state.size.rows, state.size.columns);
    terminal.Feed(sink.text());
    return terminal;
  }
  // The bytes written by `action`.
  template <typename Action>
  std::string WrittenBy(Action action) {
    const std::size_t before = sink.text().size();
    action();
    return sink.text().substr(before);
  }

  // The order matters. The screen is built on the sink, and the window, declared last, is
  // destroyed first, while the sink, state and screen it uses still exist.
  platform::StringSink sink;
  TerminalState state;
  platform::Screen screen;
  std::unique_ptr<TerminalStatusWindow> window;
};

std::string ReadGolden(const std::string& name) {
  // Binary mode keeps the bytes as stored, so offsets match the painted text. A file that cannot
  // be opened reads as an empty string and shows up as a difference at offset 0.
  std::ifstream in(
      std::string(ZORVIKAN_SOURCE_DIR) + "/tests/golden/ui/" + name,
      std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string expected = ReadGolden(name);
  if (actual == expected) return;
  // Stops at the first differing byte, or at the end of the shorter text when one is a prefix of
  // the other.
  std::size_t offset = 0;
  while (offset < actual.size() && offset < expected.size() &&
         actual[offset] == expected[offset]) {
    ++offset;
  }
  const std::string actual_path = ::testing::TempDir() + name + ".actual";
  std::ofstream(actual_path, std::ios::binary) << actual;
  ADD_FAILURE() << name << " differs from offset " << offset << " (line "
                << std::count(actual.begin(),
                              actual.begin() + static_cast<long>(offset),
                              '\n') +
                       1
                << "); the painted screen is in " << actual_path;
}

// Prepared and shown, as a gathering run has it once its listings are read.
void PrepareAndShow(Harness& h) {
  h.window->Prepare(kPrepared);
  // Show paints by itself: the paint count is already 1 after it, and a PaintPending with no
  // change in between writes nothing.
  h.window->Show();
}

TEST(TerminalStatusWindowTest, PaintsTheWindowAsTheGoldenScreen) {
  Harness h;
  PrepareAndShow(h);
  h.window->SetText(Control::Text1, " FIDONET.NA");
  h.window->SetText(Control::Text2, " 1:234/567");
  h.window->SetNumber(Control::Text3, 1234);
  h.window->SetText(Control::Text4, " A.VERY.LONG.ECHO.AREA.NAME.HERE");
  h.window->SetText(Control::Text5, " 1:234/500.1");
  h.window->SetNumber(Control::Text6, 56);
  h.window->SetText(Control::Text9, kReportPart1Message);
  h.window->SetText(Control::Text10, kTossFileMissingMessage);
  h.window->PaintPending();

  const VirtualTerminal terminal = h.Terminal();
  EXPECT_TRUE(terminal.in_alternate());
  EXPECT_FALSE(terminal.cursor_visible());
  // An unknown sequence would mean that the grid may not match what a real terminal shows, so the
  // golden comparison relies on there being none.
  EXPECT_TRUE(terminal.unknown().empty());
  // UTF-8 text of the 25 x 80 screen, then its colours as hex digits.
  ExpectGolden("vuzivuv_25x80.txt", terminal.Text());
  ExpectGolden("vuzivuv_25x80_colours.txt", terminal.Colours());
}

TEST(TerminalStatusWindowTest, PlacesTheWindowByTheScreenHeight) {
  struct Case {
    int rows;
    int top;
  };
  // The window is 19 rows high and its top is half of the rows left over, with halves going to the
  // even number: 25 gives 6 / 2 = 3, 28 gives 4.5 and so 4, 50 gives 15.5 and so 16.
  const Case cases[] = {{25, 3}, {28, 4}, {43, 12}, {50, 16}, {19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Harness h({c.rows, 80});
    PrepareAndShow(h);
    const VirtualTerminal terminal = h.Terminal();
    EXPECT_EQ(terminal.At(c.top, 0), U'┌');
    EXPECT_EQ(terminal.At(c.top, 78), U'┐');
    EXPECT_EQ(terminal.At(c.top + 18, 0), U'└');
    EXPECT_EQ(terminal.At(c.top + 18, 78), U'┘');
    // The frame spans columns 0 to 78, so the last column of an 80-column screen stays blank.
    EXPECT_EQ(terminal.At(c.top, 79), U' ');
    // With the top at 0 there is no row above, and Row(-1) would index outside the grid.
    if (c.top > 0) {
      EXPECT_EQ(terminal.Row(c.top - 1), std::u32string(80, U' '));
    }
  }
}

TEST(TerminalStatusWindowTest, CutsAWindowTallerOrWiderThanTheScreen) {
  Harness h({10, 40});
  PrepareAndShow(h);
  h.window->SetText(Control::Text1, " FIDONET.NA");
  h.window->PaintPending();
  const VirtualTerminal terminal = h.Terminal();
  EXPECT_TRUE(terminal.unknown().empty());
  // Top row 4.5 - 9 = -4.5, rounded to -4: the window's rows 4 to 13 show,
  // the first of them the second line of the upper credit box.
  EXPECT_EQ(terminal.Row(0), U"│  │Message traffic counter       for VB");
  // Text1 lies on window row 8, counting the frame. With the first four rows cut off it lands on
  // screen row 4.
  EXPECT_EQ(terminal.Row(4).substr(0, 26), U"│     To Area: FIDONET.NA ");
}

TEST(TerminalStatusWindowTest, PaintsOnlyTheCellsThatChanged) {
  Harness h;
  PrepareAndShow(h);
  // With nothing changed, PaintPending neither writes nor counts a paint.
  EXPECT_EQ(h.WrittenBy([&] { h.window->PaintPending(); }), "");
  EXPECT_EQ(h.window->paint_count(), 1);

  // Counting from 0 and adding the frame, the text starts at row 3 + 1 + 7 = 11, column 1 + 13 =
  // 14. Its leading space matches the blank already there, so painting starts at column 15, which
  // is 12;16 in the terminal's count from 1.
  h.window->SetText(Control::Text1, " AB");
  // Text1 is row 7, column 13 inside the frame of a window at row 3, column 0.
  EXPECT_EQ(h.WrittenBy([&] { h.window->PaintPending(); }),
            "\x1b[12;16H\x1b[0;94;47mAB");
  EXPECT_EQ(h.window->paint_count(), 2);

  h.window->SetText(Control::Text1, " AB");
  EXPECT_EQ(h.WrittenBy([&] { h.window->PaintPending(); }), "");
}

TEST(TerminalStatusWindowTest, ShowsCountersAsTheirDecimalText) {
  struct Case {
    int64_t value;
    std::u32string shown;
  };
  // A negative number has its minus sign where the others have a leading space. The last value
  // does not fit in 32 bits.
  const Case cases[] = {{0, U" 0 "},
                        {42, U" 42 "},
                        {-3, U"-3 "},
                        {1234567890123, U" 1234567890123 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Harness h;
    PrepareAndShow(h);
    // The counter must replace the whole earlier text: for 0 the third cell has to be blank, where
    // this text has an x.
    h.window->SetText(Control::Text6, "text first");
    h.window->SetNumber(Control::Text6, c.value);
    h.window->PaintPending();
    EXPECT_EQ(h.Terminal().Row(15).substr(52, c.shown.size()), c.shown);
  }
}

TEST(TerminalStatusWindowTest, ATextReplacesACounter) {
  Harness h;
  PrepareAndShow(h);
  h.window->SetNumber(Control::Text3, 9);
  // Both calls come before the paint, so the later one decides what shows, whichever kind it is.
  h.window->SetText(Control::Text3, " done");
  h.window->PaintPending();
  EXPECT_EQ(h.Terminal().Row(15).substr(14, 6), U" done ");
}

TEST(TerminalStatusWindowTest, KeepsTheLastStateWhenItHides) {
  Harness h;
  PrepareAndShow(h);
  // Setting a value only records it. After 100000 changes the paint count is still 1, from Show.
  for (int64_t n = 1; n <= 100000; ++n) h.window->SetNumber(Control::Text3, n);
  h.window->SetText(Control::Text1, " LAST.AREA");
  EXPECT_EQ(h.window->paint_count(), 1);

  const std::string hide = h.WrittenBy([&] { h.window->Hide(); });
  // One paint of the last state, one that takes the window away.
  EXPECT_EQ(h.window->paint_count(), 3);
  // The grid is blank after Hide, so only the written bytes can prove that the last state was
  // painted first.
  EXPECT_NE(hide.find("100000"), std::string::npos);
  EXPECT_NE(hide.find("LAST.AREA"), std::string::npos);
  const VirtualTerminal terminal = h.Terminal();
  // Hide clears the window but stays on the alternate screen; leaving it is left to Finish or the
  // destructor.
  EXPECT_TRUE(terminal.in_alternate());
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(terminal.Row(row), std::u32string(80, U' '));

  EXPECT_EQ(h.WrittenBy([&] { h.window->Hide(); }), "");
  EXPECT_EQ(h.window->paint_count(), 3);
}

TEST(TerminalStatusWindowTest, FinishLeavesTheTerminalAndPrintsTheOutcome) {
  struct Case {
    const char* name;
    std::string_view text9;
    std::string_view text10;
    std::string printed;
  };
  // Text9 is printed before Text10, each on its own line, and an empty one adds no line.
  const Case cases[] = {
      {"nothing to process", kNoTossFilesMessage, "",
       "No TOSS files to process\n"},
      {"both parts", kReportPart1Message, kReportPart2Message,
       "Generating Report ... Part 1.\nGenerating Report ... Part 2.\n"},
      {"both toss logs counted before", kVfido1ProcessedMessage,
       kVfido0ProcessedMessage,
       "VFIDO1 previously processed.\nVFIDO0 previously processed.\n"},
      {"no status", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    PrepareAndShow(h);
    if (!c.text9.empty()) h.window->SetText(Control::Text9, c.text9);
    if (!c.text10.empty()) h.window->SetText(Control::Text10, c.text10);
    h.window->Finish();

    const std::string& out = h.sink.text();
    // The outcome has to follow the leave sequence directly: text written before it would land on
    // the alternate screen and vanish with it.
    const std::string tail =
        std::string(platform::kLeaveFullScreen) + c.printed;
    // This must stop the test, because the unsigned subtraction below would wrap for a shorter
    // output and substr would throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    const VirtualTerminal terminal = h.Terminal();
    EXPECT_FALSE(terminal.in_alternate());
    EXPECT_TRUE(terminal.cursor_visible());
    // The last state was painted before the terminal was given back.
    EXPECT_NE(terminal.TextAtLeave().find(std::string(c.text9.substr(0, 29))),
              std::string::npos);
    EXPECT_EQ(h.state.left, 1);
  }
}

TEST(TerminalStatusWindowTest, FinishBeforeShowOnlyPrintsTheOutcome) {
  Harness h;
  h.window->Prepare(kPrepared);
  h.window->SetText(Control::Text9, kTossFileMissingMessage);
  h.window->Finish();
  EXPECT_EQ(h.sink.text(), "One of the TOSS file does not exit. Exiting.\n");
  EXPECT_EQ(h.state.entered, 0);

  // After Finish the window stays finished: it cannot be shown again, and the outcome is not
  // printed twice.
  h.window->Show();
  h.window->Hide();
  h.window->Finish();
  EXPECT_EQ(h.sink.text(), "One of the TOSS file does not exit. Exiting.\n");
}

TEST(TerminalStatusWindowTest, ADestroyedWindowGivesTheTerminalBack) {
  Harness h;
  PrepareAndShow(h);
  // The destructor runs here, while the harness still holds the sink and the state to check.
  h.window.reset();
  EXPECT_EQ(h.state.left, 1);
  EXPECT_FALSE(h.Terminal().in_alternate());
}

TEST(TerminalStatusWindowTest, RepaintsTheWholeScreenWhenTheTerminalAsks) {
  Harness h;
  PrepareAndShow(h);
  // No control has changed, so only this request can explain the bytes that follow.
  h.state.repaint = true;
  const std::string bytes = h.WrittenBy([&] { h.window->PaintPending(); });
  // Searching backwards from position 0 finds a match only at the very start, so this checks a
  // prefix: reset colours, move home, clear.
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(h.window->paint_count(), 2);
  EXPECT_EQ(h.Terminal().At(3, 0), U'┌');
}

TEST(TerminalStatusWindowTest, HoldsPaintsWhileTheProgramIsStopped) {
  Harness h;
  PrepareAndShow(h);
  h.state.stopped = true;
  h.window->SetText(Control::Text1, " WHILE.STOPPED");
  EXPECT_EQ(h.WrittenBy([&] { h.window->PaintPending(); }), "");
  // A refused paint is not counted, and its change must stay pending for the paint after the
  // program continues.
  EXPECT_EQ(h.window->paint_count(), 1);

  // Continued: the terminal asks for a whole repaint, with what came since.
  h.state.stopped = false;
  h.state.repaint = true;
  const std::string bytes = h.WrittenBy([&] { h.window->PaintPending(); });
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(bytes.find("WHILE.STOPPED"), std::string::npos);
}

TEST(TerminalStatusWindowTest, FollowsTheScreenRuleForCharactersAndColours) {
  Harness h({25, 80}, {true, false, false});
  PrepareAndShow(h);
  // The raw bytes are searched because VirtualTerminal reads UTF-8 and would misread code page 437
  // box bytes.
  const std::string& out = h.sink.text();
  EXPECT_NE(out.find("\xda\xc4\xc4"),
            std::string::npos);                       // code page 437 box bytes
  EXPECT_EQ(out.find("\x1b[0;"), std::string::npos);  // no colours
  EXPECT_NE(out.find(" ZORVIKAN - VFIDO Traffic Report 1.05+ "),
            std::string::npos);
}

// A sink for the painting thread: the test waits until a text arrives.
class WaitingSink final : public platform::Sink {
 public:
  void Write(std::string_view bytes) override {
    // The painting thread writes while the test thread searches, so both take the lock before
    // touching the text.
    std::lock_guard lock(mutex_);
    text_.append(bytes);
    arrived_.notify_all();
  }
  bool WaitFor(std::string_view wanted) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so text that arrived earlier counts too. The 30
    // seconds only limit how long a failing test takes.
    return arrived_.wait_for(lock, std::chrono::seconds(30), [&] {
      return text_.find(wanted) != std::string::npos;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string text_;
};

TEST(TerminalStatusWindowTest, AStalledRunStillShowsItsLastState) {
  WaitingSink sink;
  platform::Screen screen(sink, kUtf8Colour);
  // This state has no lock, so the test leaves it alone while the painting thread may be using it.
  TerminalState state;
  TerminalStatusWindow window(
      screen, std::make_unique<FakeTerminal>(sink, state),
      PaintingOptions{true, std::chrono::milliseconds(5)});
  window.Prepare(kPrepared);
  window.Show();
  window.SetText(Control::Text1, " STALLED.AREA");
  window.SetNumber(Control::Text3, 314159);
  // The run makes no further call; the window's own thread paints.
  EXPECT_TRUE(sink.WaitFor("STALLED.AREA"));
  // Waited for separately, since the thread may paint between the two setter calls and send the
  // values in different paints.
  EXPECT_TRUE(sink.WaitFor("314159"));
  window.Finish();
}

}  // namespace
}  // namespace zorvikan::ui
