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

// Sets a file's modification time (UTC), as the tosser writing it then would.
void SetModified(const std::filesystem::path& file,
                 const std::string& utc_time);

// The message an end-to-end test fails with when faketime is missing.
inline constexpr char kNeedFaketime[] =
    "faketime is not installed: end-to-end runs need it to fix the date "
    "(Debian package faketime; scripts/setup installs it)";

}  // namespace zorvikan::testing
