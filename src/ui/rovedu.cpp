// The status window Vuzivuv as data, and the texts of its credit boxes.
#include "ui/rovedu.hpp"

#include <algorithm>
#include <array>

namespace zorvikan::ui {
namespace {

using platform::Alignment;
using platform::ControlDefinition;
using platform::ControlKind;

// The numbers follow the PC text-mode order, where 1 is blue and 4 is red, and adding 8 gives the
// bright shade: 9 is 1 + 8, 12 is 4 + 8.
constexpr int kBlack = 0;
constexpr int kMagenta = 5;
constexpr int kWhite = 7;
constexpr int kBrightBlue = 9;
constexpr int kBrightRed = 12;

// A label is one row high. Label1 starts at column 1 and is 12 wide, so it ends at 12 and Text1
// starts at 13.
constexpr ControlDefinition Label(std::string_view name, int top, int left,
                                  int width, std::string_view text,
                                  Alignment alignment) {
  return {name,   ControlKind::Label,
          top,    left,
          1,      width,
          kBlack, kWhite,
          false,  false,
          text,   alignment};
}

// Starts empty and is filled during the run. Only the text colour varies, which sets the red
// status lines apart from the blue fields.
constexpr ControlDefinition Field(std::string_view name, int top, int left,
                                  int width, int foreground) {
  return {name,  ControlKind::TextBox, top,    left,  1,
          width, foreground,           kWhite, false, false,
          {},    Alignment::Left};
}

// Two lines of 72 columns inside a one-cell frame.
constexpr ControlDefinition CreditBox(std::string_view name, int top) {
  // Four rows from `top`: Text7 takes rows 1 to 4, and Text8 takes 13 to 16, directly under the
  // status lines in row 12.
  return {
      name, ControlKind::TextBox, top, 2, 4, 74, kBlack, kMagenta, true, true,
      {},   Alignment::Left};
}

// Left half: what comes in; right half: what goes out. The last cell of each
// field label lies directly left of its field.
constexpr std::array<ControlDefinition, 18> kControls = {
    CreditBox("Text7", 1),
    Label("Label7", 6, 18, 12, "Tossed IN", Alignment::Centre),
    Label("Label8", 6, 56, 12, "Tossed OUT", Alignment::Centre),
    Label("Label1", 7, 1, 12, "To Area:", Alignment::Right),
    Field("Text1", 7, 13, 24, kBrightBlue),
    Label("Label4", 7, 40, 11, "From Area:", Alignment::Right),
    Field("Text4", 7, 51, 24, kBrightBlue),
    Label("Label2", 9, 1, 12, "From:", Alignment::Right),
    Field("Text2", 9, 13, 24, kBrightBlue),
    Label("Label5", 9, 39, 12, "To:", Alignment::Right),
    Field("Text5", 9, 51, 24, kBrightBlue),
    Label("Label3", 11, 1, 12, "Msgs tossed:", Alignment::Right),
    Field("Text3", 11, 13, 24, kBrightBlue),
    Label("Label6", 11, 39, 12, "Msgs tossed:", Alignment::Left),
    Field("Text6", 11, 51, 24, kBrightBlue),
    Field("Text9", 12, 9, 29, kBrightRed),
    Field("Text10", 12, 47, 29, kBrightRed),
    CreditBox("Text8", 13),
};

// The stored top row is always replaced when the window is placed.
constexpr platform::WindowDefinition kVuzivuv = {
    .name = "Vuzivuv",
    .caption = " ZORVIKAN - VFIDO Traffic Report 1.05+ ",
    .top = 5,
    .left = 0,
    .height = 19,
    .width = 79,
    .frame_style = 2,
    .foreground = kBlack,
    .background = kWhite,
    .control_box = false,
    .minimise_button = false,
    .maximise_button = false,
    .controls = kControls,
};

// The credit texts are padded with fixed runs of spaces, so a part of another length would shift
// all that follows it. These checks stop the build instead.
static_assert(kCreditB.size() == 23 && kCreditC.size() == 23);
static_assert(kCreditD.size() == 26 && kHelpHint.size() == 16);
static_assert(kCreditE.size() == 20 && kCreditF.size() == 20 &&
              kCreditG.size() == 17);

constexpr std::size_t kCreditAWidth = 16;

// A message added to the header must be added here too, or IsStatusMessage returns false for it.
constexpr std::array<std::string_view, 6> kStatusMessages = {
    kNoTossFilesMessage,     kTossFileMissingMessage, kVfido1ProcessedMessage,
    kVfido0ProcessedMessage, kReportPart1Message,     kReportPart2Message,
};

// In the order of the enumerators of Control, since ControlName uses their values as the index.
// The order in kControls differs and does not matter, because controls are looked up there by
// name.
constexpr std::array<std::string_view, 10> kControlNames = {
    "Text1", "Text2", "Text3", "Text4", "Text5",
    "Text6", "Text7", "Text8", "Text9", "Text10",
};

}  // namespace

bool IsStatusMessage(std::string_view text) {
  return std::find(kStatusMessages.begin(), kStatusMessages.end(), text) !=
         kStatusMessages.end();
}

const platform::WindowDefinition& VuzivuvDefinition() { return kVuzivuv; }

std::string_view ControlName(Control control) {
  return kControlNames[static_cast<std::size_t>(control)];
}

std::string CreditA() {
  std::string text = "ZORVIKAN " ZORVIKAN_VERSION;
  // Pads a short version and cuts a long one: "ZORVIKAN " takes 9 of the 16 columns, leaving 7.
  text.resize(kCreditAWidth, ' ');
  return text;
}

// The first line has 16 + 44 = 60 columns before the date, leaving 12 of 72 for it and the space.
// The second has 23 + 7 + 23 + 9 = 62 before the time, leaving 10.
std::string CreditText7(const platform::LocalDateTime& now) {
  std::string text = CreditA();
  text.append(44, ' ');
  text += platform::FormatDate(now);
  text += ' ';
  text += kCreditB;
  text.append(7, ' ');
  text += kCreditC;
  text.append(9, ' ');
  text += platform::FormatTime(now);
  return text;
}

// The first line comes to 26 + 29 + 16 = 71 columns and the second to 20 + 7 + 20 + 6 + 17 = 70.
// No newline is put between them.
std::string CreditText8() {
  std::string text(kCreditD);
  text.append(29, ' ');
  text += kHelpHint;
  text += kCreditE;
  text.append(7, ' ');
  text += kCreditF;
  text.append(6, ' ');
  text += kCreditG;
  return text;
}

}  // namespace zorvikan::ui
