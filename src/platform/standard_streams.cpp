// Standard output and standard error as terminals.
#include "platform/standard_streams.hpp"

#include <unistd.h>

#include "platform/screen.hpp"
#include "platform/terminal.hpp"

namespace zorvikan::platform {

bool StandardErrorIsTerminal() {
  return DetectScreenTraits(STDERR_FILENO).is_terminal;
}

int StandardOutputColumns() {
  if (::isatty(STDOUT_FILENO) != 1) return 0;
  return QueryTerminalSize(STDOUT_FILENO).columns;
}

}  // namespace zorvikan::platform
