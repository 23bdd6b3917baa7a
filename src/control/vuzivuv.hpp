// The program's entry: start-up, the choice of mode, and the one diagnostic
// line and exit status of a run that ends through an error.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/file_system.hpp"
#include "platform/screen.hpp"
#include "store/statistics_files.hpp"
#include "store/types.hpp"
#include "ui/status_window.hpp"

namespace zorvikan::control {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;

// The real objects, built once by main and passed down.
struct Services {
  platform::FileSystem& fs;
  const platform::Clock& clock;
  platform::Screen& screen;
  platform::Sink& errors;
  // Builds the status window of a gathering run.
  std::function<std::unique_ptr<ui::StatusWindow>()> make_window;
};

struct StartedProgram {
  store::SysPathsRecord paths;
  store::StatisticsFiles files;
};

// Reads syspaths.cfg (created empty when missing) and opens the statistics
// files in the data directory.
[[nodiscard]] platform::Result<StartedProgram> StartUp(
    platform::FileSystem& fs);

// Runs the program for its arguments (without the program name); gives the
// exit status.
int Vuzivuv(const std::vector<std::string>& args, Services& services);

// "zorvikan: <path>: <what went wrong>" with control bytes made visible.
std::string DiagnosticLine(const platform::Error& error);

}  // namespace zorvikan::control
