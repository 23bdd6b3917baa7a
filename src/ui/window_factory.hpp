// Builds the status window that suits standard output: drawn on a terminal
// that can place the cursor, plain status lines elsewhere.
#pragma once

#include <memory>

#include "platform/clock.hpp"
#include "platform/screen.hpp"
#include "ui/status_window.hpp"

namespace zorvikan::ui {

std::unique_ptr<StatusWindow> MakeStatusWindow(platform::Screen& screen,
                                               const platform::Clock& clock);

}  // namespace zorvikan::ui
