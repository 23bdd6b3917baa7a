// The program's entry: the choice of mode, start-up as the mode needs it, and
// the one diagnostic line and exit status of a run that ends through an error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/start_up.hpp"
#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/screen.hpp"
#include "ui/status_window.hpp"

namespace zorvikan::control {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
// A command line the program does not understand.
inline constexpr int kExitUsage = 2;

// The real objects, built once by main and passed down.
struct Services {
  platform::FileSystem& fs;
  const platform::Clock& clock;
  platform::Screen& screen;
  platform::Sink& errors;
  // Builds the status window of a gathering run.
  std::function<std::unique_ptr<ui::StatusWindow>()> make_window;
  // Readies the process for a gathering run, which finishes its work whatever
  // becomes of standard output (main ignores SIGPIPE here).
  std::function<void()> prepare_gathering = {};
};

// Runs the program for its arguments (without the program name); gives the
// exit status.
int Vuzivuv(const std::vector<std::string>& args, Services& services);

// "zorvikan: <path> (<host path>): <what went wrong>" with control bytes made
// visible; the host path only when there is one and it differs.
std::string DiagnosticLine(const platform::Error& error,
                           std::string_view host_path = {});

}  // namespace zorvikan::control
