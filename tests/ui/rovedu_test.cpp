// The window definition of Vuzivuv and the layout of its credit boxes.
#include "ui/rovedu.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zorvikan::ui {
namespace {

using platform::ControlDefinition;

// Checks the window definition as plain data, with no window drawn: its own properties, the place
// of each control, and the credit texts together with the way they wrap. This lookup serves the
// label test and returns a reference into the definition itself. An unknown name is reported as a
// failure that does not stop the test, and the first control is returned so that the caller still
// has something valid to read; the list must therefore not be empty.
const ControlDefinition& Find(std::string_view name) {
  for (const ControlDefinition& control : VuzivuvDefinition().controls) {
    if (control.name == name) return control;
  }
  ADD_FAILURE() << "no control " << name;
  return VuzivuvDefinition().controls[0];
}

TEST(RoveduTest, TheWindowHasItsCaptionSizeAndColours) {
  const platform::WindowDefinition& window = VuzivuvDefinition();
  EXPECT_EQ(window.name, "Vuzivuv");
  EXPECT_EQ(window.caption, " ZORVIKAN - VFIDO Traffic Report 1.05+ ");
  EXPECT_EQ(window.caption.size(), 39u);
  EXPECT_EQ(window.height, 19);
  EXPECT_EQ(window.width, 79);
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.frame_style, 2);
  EXPECT_EQ(window.foreground, 0);
  EXPECT_EQ(window.background, 7);
  EXPECT_FALSE(window.control_box || window.minimise_button ||
               window.maximise_button);
}

TEST(RoveduTest, EveryControlFitsInsideTheFrame) {
  std::set<std::string_view> names;
  for (const ControlDefinition& control : VuzivuvDefinition().controls) {
    SCOPED_TRACE(control.name);
    // insert gives false for a name already in the set, so this catches two controls with the same
    // name.
    EXPECT_TRUE(names.insert(control.name).second);
    EXPECT_GE(control.top, 0);
    EXPECT_GE(control.left, 0);
    // Positions count from 0 inside the frame, which takes one row or column on each side: 19 - 2
    // = 17 rows and 79 - 2 = 77 columns. Top plus height is the row after the control, so 17
    // itself is allowed.
    EXPECT_LE(control.top + control.height, 17);
    EXPECT_LE(control.left + control.width, 77);
  }
  for (Control control :
       {Control::Text1, Control::Text2, Control::Text3, Control::Text4,
        Control::Text5, Control::Text6, Control::Text7, Control::Text8,
        Control::Text9, Control::Text10}) {
    EXPECT_EQ(names.count(ControlName(control)), 1u) << ControlName(control);
  }
  // The ten Text controls looked up above and eight others.
  EXPECT_EQ(names.size(), 18u);
}

TEST(RoveduTest, EachFieldLabelEndsRightBeforeItsField) {
  const std::pair<std::string_view, std::string_view> pairs[] = {
      {"Label1", "Text1"}, {"Label2", "Text2"}, {"Label3", "Text3"},
      {"Label4", "Text4"}, {"Label5", "Text5"}, {"Label6", "Text6"},
  };
  for (const auto& [label, field] : pairs) {
    SCOPED_TRACE(label);
    EXPECT_EQ(Find(label).top, Find(field).top);
    // Left plus width is the first column after the label, so equality means neither a gap nor an
    // overlap.
    EXPECT_EQ(Find(label).left + Find(label).width, Find(field).left);
  }
}

TEST(RoveduTest, CreditPartsHaveTheirWidths) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t width;
  };
  // The two box tests below add gaps to these widths to get lines of 70 characters, so a part that
  // changes its length shifts everything after it.
  const Case cases[] = {
      {"A", CreditA(), 16},
      {"B", std::string(kCreditB), 23},
      {"C", std::string(kCreditC), 23},
      {"D", std::string(kCreditD), 26},
      {"E", std::string(kCreditE), 20},
      {"F", std::string(kCreditF), 20},
      {"G", std::string(kCreditG), 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text.size(), c.width);
  }
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(CreditA().rfind("ZORVIKAN " ZORVIKAN_VERSION, 0), 0u);
}

TEST(RoveduTest, TheUpperCreditBoxBreaksAfterTheDate) {
  // A month and a second below 10 show that both are padded with a zero.
  const std::string text = CreditText7({1995, 3, 15, 10, 30, 5});
  // 16 + 44 + 10 = 70 for the first line, 1 for the space where it breaks, and 23 + 7 + 23 + 9 + 8
  // = 70 for the second: 141 in all.
  EXPECT_EQ(text.size(), 16u + 44 + 10 + 1 + 23 + 7 + 23 + 9 + 8);
  const auto lines = platform::WrapText(text, 72, 2);
  // Has to stop the test when it fails, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], CreditA() + std::string(44, ' ') + "03-15-1995");
  // The date ends in column 70 of the box's inside.
  EXPECT_EQ(lines[0].substr(60), "03-15-1995");
  EXPECT_EQ(lines[1], std::string(kCreditB) + std::string(7, ' ') +
                          std::string(kCreditC) + std::string(9, ' ') +
                          "10:30:05");
  // 70 + 70 is one less than the 141 above: the space at the break belongs to neither line.
  EXPECT_EQ(lines[1].size(), 70u);
}

TEST(RoveduTest, TheLowerCreditBoxBreaksAfterTheHelpHint) {
  const std::string text = CreditText8();
  const auto lines = platform::WrapText(text, 72, 2);
  ASSERT_EQ(lines.size(), 2u);
  // "Use /? for help " in the 56th to 71st columns; its last space is the
  // break.
  EXPECT_EQ(lines[0],
            std::string(kCreditD) + std::string(29, ' ') + "Use /? for help");
  // The hint starts at offset 26 + 29 = 55 and is 15 characters long, so this line too ends at 70.
  EXPECT_EQ(lines[0].substr(55), "Use /? for help");
  EXPECT_EQ(lines[1], std::string(kCreditE) + std::string(7, ' ') +
                          std::string(kCreditF) + std::string(6, ' ') +
                          std::string(kCreditG));
  // 20 + 7 + 20 + 6 + 17 = 70.
  EXPECT_EQ(lines[1].size(), 70u);
}

TEST(RoveduTest, KnowsExactlyTheStatusMessages) {
  EXPECT_TRUE(IsStatusMessage("No TOSS files to process"));
  EXPECT_TRUE(IsStatusMessage("One of the TOSS file does not exit. Exiting."));
  EXPECT_TRUE(IsStatusMessage("VFIDO1 previously processed."));
  EXPECT_TRUE(IsStatusMessage("VFIDO0 previously processed."));
  EXPECT_TRUE(IsStatusMessage("Generating Report ... Part 1."));
  EXPECT_TRUE(IsStatusMessage("Generating Report ... Part 2."));
  // Differs from a known message in one digit, so matching on the beginning of the text would not
  // be enough.
  EXPECT_FALSE(IsStatusMessage("Generating Report ... Part 3."));
  EXPECT_FALSE(IsStatusMessage(" 42"));
  EXPECT_FALSE(IsStatusMessage(""));
}

}  // namespace
}  // namespace zorvikan::ui
