// The subcommands beside the classic command line: `zorvikan report`,
// `zorvikan export` and `zorvikan html`. They read the board's files and
// change none of them.
#pragma once

#include <string>
#include <vector>

#include "control/vuzivuv.hpp"

namespace zorvikan::control {

// The first argument is "report", "export" or "html".
bool IsSubcommand(const std::vector<std::string>& args);

// Runs the subcommand of `args` (without the program name); gives the exit
// status: 0 done, 1 a file could not be read or written, 2 a usage error
// (one line on standard error, and no file touched).
int RunSubcommand(const std::vector<std::string>& args, Services& services);

}  // namespace zorvikan::control
