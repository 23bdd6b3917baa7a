// The status window off a terminal: one line per status message, nothing else.
#include "ui/plain_status_lines.hpp"

#include <gtest/gtest.h>

#include "ui/rovedu.hpp"

namespace zorvikan::ui {
namespace {

// Feeds control texts to the window and compares what reaches a string sink through the screen. A
// text is printed when two things hold together: the control is Text9 or Text10, and the text is
// exactly a status message. The table tries both conditions one call at a time, and the second
// test plays a whole run from Prepare to Finish.
TEST(PlainStatusLinesTest, PrintsEachStatusMessageOfTheStatusLinesAtOnce) {
  struct Case {
    Control control;
    std::string_view text;
    std::string printed;
  };
  // Near misses print nothing: a trailing space, lower case, or a real message set on Text1.
  const Case cases[] = {
      {Control::Text9, "No TOSS files to process",
       "No TOSS files to process\n"},
      {Control::Text9, "One of the TOSS file does not exit. Exiting.",
       "One of the TOSS file does not exit. Exiting.\n"},
      {Control::Text9, "VFIDO1 previously processed.",
       "VFIDO1 previously processed.\n"},
      {Control::Text10, "VFIDO0 previously processed.",
       "VFIDO0 previously processed.\n"},
      {Control::Text9, "Generating Report ... Part 1.",
       "Generating Report ... Part 1.\n"},
      {Control::Text10, "Generating Report ... Part 2.",
       "Generating Report ... Part 2.\n"},
      // Set again, printed again.
      {Control::Text10, "VFIDO0 previously processed.",
       "VFIDO0 previously processed.\n"},
      {Control::Text9, "No TOSS files to process ", ""},
      {Control::Text9, "no toss files to process", ""},
      {Control::Text9, "", ""},
      {Control::Text10, " 1:234/567", ""},
      {Control::Text1, "No TOSS files to process", ""},
      {Control::Text3, " 42", ""},
      {Control::Text7, "ZORVIKAN", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ControlName(c.control)) + " := \"" +
                 std::string(c.text) + "\"");
    // A new sink for each case, so that the comparison covers the output of one call alone.
    platform::StringSink sink;
    platform::Screen screen(sink, {false, false, true});
    PlainStatusLines window(screen);
    window.SetText(c.control, c.text);
    // Compared with no Finish before it, so a line held back until the end of the run would fail
    // here.
    EXPECT_EQ(sink.text(), c.printed);
  }
}

TEST(PlainStatusLinesTest, ARunPrintsOnlyItsStatusLinesInOrder) {
  platform::StringSink sink;
  platform::Screen screen(sink, {false, false, false});
  PlainStatusLines window(screen);
  window.Prepare({1995, 3, 15, 10, 30, 0});
  window.Show();
  // Three rounds of progress on Text1 to Text3 must leave no trace in the output.
  for (int n = 1; n <= 3; ++n) {
    window.SetText(Control::Text1, " FIDONET.NA");
    window.SetText(Control::Text2, " 1:234/567");
    window.SetNumber(Control::Text3, n);
  }
  window.SetText(Control::Text9, kReportPart1Message);
  window.SetNumber(Control::Text6, 7);
  window.SetText(Control::Text10, kReportPart2Message);
  window.Hide();
  window.Finish();
  // Spelled out rather than built from the constants, so a change to their wording fails here too.
  EXPECT_EQ(sink.text(),
            "Generating Report ... Part 1.\nGenerating Report ... Part 2.\n");
}

}  // namespace
}  // namespace zorvikan::ui
