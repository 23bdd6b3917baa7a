// Builds the real file system, clock, screen and window, and runs the program.
#include <exception>
#include <string>
#include <vector>

#include "control/vuzivuv.hpp"
#include "platform/memory.hpp"
#include "platform/real_file_system.hpp"
#include "platform/signals.hpp"
#include "ui/window_factory.hpp"

int main(int argc, char** argv) {
  using namespace zorvikan;
  platform::KeepRunningPastFileSizeLimit();
  platform::SetUpHeap();
  platform::FdSink out(platform::kStandardOutput, "stdout");
  platform::FdSink err_fd(platform::kStandardError, "stderr");
  // Diagnostics name files, whose names are bytes from disk.
  platform::TerminalSafeSink err(
      err_fd, platform::DetectScreenTraits(platform::kStandardError));
  try {
    platform::RealFileSystem fs;
    platform::SystemClock clock;
    platform::Screen screen(
        out, platform::DetectScreenTraits(platform::kStandardOutput));
    control::Services services{
        fs, clock, screen, err,
        [&] { return ui::MakeStatusWindow(screen, clock); },
        // A report or the usage on a pipe that closes ends as Unix tools
        // do, by the signal; a gathering run finishes its work first.
        [] { platform::KeepRunningOnClosedPipe(); }};
    std::vector<std::string> args(argv + 1, argv + argc);
    return control::Vuzivuv(args, services);
  } catch (const std::exception& e) {
    err.Write(std::string("zorvikan: internal error: ") + e.what() + "\n");
    return control::kExitFailure;
  }
}
