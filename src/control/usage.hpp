// The usage text of "/?".
#pragma once

#include <string>

#include "platform/screen.hpp"

namespace zorvikan::control {

// The 25 lines, each ending in "\n".
std::string UsageText();
// Prints the usage text bright white on black, then sets white on black again.
void ShowUsage(platform::Screen& screen);
std::string VersionLine();

}  // namespace zorvikan::control
