// Runs the built program as a sysop would, in a board directory, optionally on
// a fixed date through faketime, and captures what it prints.
#pragma once

#include <filesystem>
#include <string>

namespace zorvikan::testing {

struct ProgramRun {
  int exit_status = -1;
  std::string out;
  std::string err;
};

// Whether a program of that name is on PATH.
bool OnPath(const std::string& program);

// Runs the program with `arguments` (already quoted for the shell) in `dir`,
// with standard output and standard error on pipes, LC_ALL=C, TZ=UTC and
// ZORVIKAN_CHARSET=cp437 (the screen then gets the code page 437 bytes that
// the golden files hold). `environment` ("LC_ALL=C.UTF-8 ZORVIKAN_CHARSET=")
// is set after these and overrides them.
// With `fake_time` set ("1995-12-21 22:00:00") the run happens under faketime.
ProgramRun RunProgram(const std::filesystem::path& dir,
                      const std::string& arguments,
                      const std::string& fake_time = {},
                      const std::string& environment = {});

// A shell command that runs `program_and_arguments` (quoted for the shell)
// under strace with its first open of `opened` (the path as the program
// spells it) held back `delay_ms` milliseconds, or until ReleaseHeldOpen: a
// run held at a chosen point while a test looks at it. The program keeps its
// process id, its standard error and its exit status; strace's own messages
// are dropped. Redirections of the program's output go in front of the
// command ("2>err command"), not behind it.
std::string HoldFirstOpen(const std::string& opened, int delay_ms,
                          const std::string& program_and_arguments);

// Lets the program of process `pid`, held by HoldFirstOpen, go on at once:
// its tracer is ended, which detaches it. False when no tracer holds it.
bool ReleaseHeldOpen(int pid);

// The message a test that holds a run fails with when strace is missing.
inline constexpr char kNeedStrace[] =
    "strace is not installed: tests that hold a run at a chosen point need it "
    "(Debian package strace; scripts/setup installs it)";

// Sets a file's modification time (UTC), as the tosser writing it then would.
void SetModified(const std::filesystem::path& file,
                 const std::string& utc_time);

// Debian's faketime package puts its library here. Tests preload it rather
// than run the faketime wrapper, which names its shared memory after its
// process id and leaves it behind when a signal ends the run; a later wrapper
// that gets the same process id then fails ("sem_open: File exists").
inline constexpr char kFaketimeLibrary[] =
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The message an end-to-end test fails with when faketime is missing.
inline constexpr char kNeedFaketime[] =
    "faketime is not installed: end-to-end runs need it to fix the date "
    "(Debian package faketime; scripts/setup installs it)";

}  // namespace zorvikan::testing
