// Chooses the status window for standard output: drawn on a terminal that can
// place the cursor, plain status lines elsewhere.
#include "ui/window_factory.hpp"

#include "platform/terminal.hpp"
#include "ui/plain_status_lines.hpp"
#include "ui/terminal_status_window.hpp"

namespace zorvikan::ui {

std::unique_ptr<StatusWindow> MakeStatusWindow(platform::Screen& screen,
                                               const platform::Clock&) {
  if (screen.traits().cursor_control) {
    return std::make_unique<TerminalStatusWindow>(
        screen, platform::OpenStandardOutputTerminal());
  }
  return std::make_unique<PlainStatusLines>(screen);
}

}  // namespace zorvikan::ui
