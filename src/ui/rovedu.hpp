// The definition of the status window Vuzivuv: caption, size, frame, colours
// and controls, the texts of its credit boxes, and its status messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/text_window.hpp"
#include "ui/status_window.hpp"

namespace zorvikan::ui {

// The messages of the status lines Text9 and Text10. Operators' scripts match
// these texts; keep them as spelled.
inline constexpr std::string_view kNoTossFilesMessage =
    "No TOSS files to process";
inline constexpr std::string_view kTossFileMissingMessage =
    "One of the TOSS file does not exit. Exiting.";
inline constexpr std::string_view kVfido1ProcessedMessage =
    "VFIDO1 previously processed.";
inline constexpr std::string_view kVfido0ProcessedMessage =
    "VFIDO0 previously processed.";
inline constexpr std::string_view kReportPart1Message =
    "Generating Report ... Part 1.";
inline constexpr std::string_view kReportPart2Message =
    "Generating Report ... Part 2.";

// True for exactly the six messages above.
bool IsStatusMessage(std::string_view text);

const platform::WindowDefinition& VuzivuvDefinition();

// "Text1" to "Text10".
std::string_view ControlName(Control control);

// The credit boxes' parts, each exactly as wide as the boxes' layout needs:
// A (16), B and C (23), D (26), E and F (20), G (17).
std::string CreditA();
inline constexpr std::string_view kCreditB = "Message traffic counter";
inline constexpr std::string_view kCreditC = "for VBBS and VFIDO logs";
inline constexpr std::string_view kCreditD = "Echo-area and node traffic";
inline constexpr std::string_view kHelpHint = "Use /? for help ";
inline constexpr std::string_view kCreditE = "Areas /RED /REW /REM";
inline constexpr std::string_view kCreditF = "Nodes /RND /RNW /RNM";
inline constexpr std::string_view kCreditG = "+ n NETWORKID=id ";

// Text7: A, the date, then B, C and the time on the second line.
std::string CreditText7(const platform::LocalDateTime& now);
// Text8: D and the help hint, then E, F and G on the second line.
std::string CreditText8();

}  // namespace zorvikan::ui
