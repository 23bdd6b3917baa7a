// The text of `zorvikan --help`: every form of the command line and every
// option. The classic "/?" screen stays as sysops know it (usage.hpp).
#pragma once

#include <string>

namespace zorvikan::control {

// Lines ending in "\n", plain ASCII.
std::string HelpText();

}  // namespace zorvikan::control
