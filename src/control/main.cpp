// Builds the real file system, clock, screen and window, and runs the program.
#include <malloc.h>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "control/vuzivuv.hpp"
#include "platform/real_file_system.hpp"
#include "platform/signals.hpp"
#include "ui/window_factory.hpp"

int main(int argc, char** argv) {
  using namespace zorvikan;
  platform::KeepRunningPastFileSizeLimit();
  // The heaps grow in large steps, and large blocks come from them too: each
  // step, and each block mapped and unmapped on its own, takes the address
  // space's lock, and every thread counting a big log that touches a new
  // page waits for it.
  mallopt(M_TOP_PAD, 32 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // One heap for all threads: the threads that count a log of millions of
  // distinct names allocate their dictionaries and the calling thread frees
  // them, which with a heap per thread leaves each thread's heap holding
  // freed memory that the others could have used.
  mallopt(M_ARENA_MAX, 1);
  platform::FdSink out(STDOUT_FILENO, "stdout");
  platform::FdSink err_fd(STDERR_FILENO, "stderr");
  // Diagnostics name files, whose names are bytes from disk.
  platform::TerminalSafeSink err(err_fd,
                                 platform::DetectScreenTraits(STDERR_FILENO));
  try {
    platform::RealFileSystem fs;
    platform::SystemClock clock;
    platform::Screen screen(out, platform::DetectScreenTraits(STDOUT_FILENO));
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
