// Builds the real file system, clock, screen and window, and runs the program.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "control/vuzivuv.hpp"
#include "platform/real_file_system.hpp"
#include "ui/window_factory.hpp"

int main(int argc, char** argv) {
  using namespace zorvikan;
  // Under a file size limit (ulimit -f, systemd's LimitFSIZE=) a write past it
  // then fails with EFBIG and ends the run with "Disk full", instead of the
  // signal killing it between two writes.
  std::signal(SIGXFSZ, SIG_IGN);
  // The heaps grow in large steps, and large blocks come from them too: each
  // step, and each block mapped and unmapped on its own, takes the address
  // space's lock, and every thread counting a big log that touches a new
  // page waits for it.
  mallopt(M_TOP_PAD, 32 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  platform::FdSink out(STDOUT_FILENO);
  platform::FdSink err_fd(STDERR_FILENO);
  // Diagnostics name files, whose names are bytes from disk.
  platform::TerminalSafeSink err(err_fd,
                                 platform::DetectScreenTraits(STDERR_FILENO));
  try {
    platform::RealFileSystem fs;
    platform::SystemClock clock;
    platform::Screen screen(out, platform::DetectScreenTraits(STDOUT_FILENO));
    control::Services services{fs, clock, screen, err, [&] {
                                 return ui::MakeStatusWindow(screen, clock);
                               }};
    std::vector<std::string> args(argv + 1, argv + argc);
    return control::Vuzivuv(args, services);
  } catch (const std::exception& e) {
    err.Write(std::string("zorvikan: internal error: ") + e.what() + "\n");
    return control::kExitFailure;
  }
}
