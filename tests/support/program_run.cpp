// Running the built program for end-to-end tests.
#include "support/program_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace zorvikan::testing {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::filesystem::path candidate =
        std::filesystem::path(dir.empty() ? "." : dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

ProgramRun RunProgram(const std::filesystem::path& dir,
                      const std::string& arguments,
                      const std::string& fake_time,
                      const std::string& environment) {
  const std::filesystem::path err_file =
      std::filesystem::temp_directory_path() /
      ("zorvikan-stderr-" + std::to_string(::getpid()));
  // faketime preloads its library, which a sanitizer build must be told to
  // accept.
  std::string command = "cd '" + dir.string() +
                        "' && LC_ALL=C TZ=UTC ZORVIKAN_CHARSET=cp437 "
                        "ASAN_OPTIONS=verify_asan_link_order=0 " +
                        environment + " ";
  // The clock stands still at the given time; steady clocks keep running and
  // files keep their real times.
  if (!fake_time.empty()) {
    command += "FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 ";
    // The library itself where it is found: the faketime wrapper names a
    // semaphore after its process id, and with many short runs at once a
    // stale one makes it fail ("sem_open: File exists").
    if (std::filesystem::exists(kFaketimeLibrary)) {
      command += "LD_PRELOAD='" + std::string(kFaketimeLibrary) +
                 "' FAKETIME='" + fake_time + "' ";
    } else {
      command += "faketime -f '" + fake_time + "' ";
    }
  }
  command += "'" + std::string(ZORVIKAN_BINARY) + "' " + arguments + " 2>'" +
             err_file.string() + "' </dev/null";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, got);
  const int status = ::pclose(pipe);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = Slurp(err_file);
  std::filesystem::remove(err_file);
  return run;
}

std::string HoldFirstOpen(const std::string& opened, int delay_ms,
                          const std::string& program_and_arguments) {
  // -D: strace traces from a process of its own, so that the program is the
  // process that was started. Its messages go to the /dev/null behind the
  // command; the program gets the standard error from before, kept on 3.
  return "strace -D -qq -f -o /dev/null -e trace=openat -e "
         "inject=openat:delay_enter=" +
         std::to_string(static_cast<long long>(delay_ms) * 1000) +
         ":when=1 -P '" + opened +
         "' -- /bin/sh -c 'exec \"$0\" \"$@\" 2>&3 3>&-' " +
         program_and_arguments + " 3>&2 2>/dev/null";
}

bool ReleaseHeldOpen(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("TracerPid:")) continue;
    const int tracer = std::atoi(line.c_str() + std::strlen("TracerPid:"));
    return tracer > 0 && ::kill(tracer, SIGKILL) == 0;
  }
  return false;
}

void SetModified(const std::filesystem::path& file,
                 const std::string& utc_time) {
  std::tm parts{};
  std::sscanf(utc_time.c_str(), "%d-%d-%d %d:%d:%d", &parts.tm_year,
              &parts.tm_mon, &parts.tm_mday, &parts.tm_hour, &parts.tm_min,
              &parts.tm_sec);
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  const std::time_t when = ::timegm(&parts);
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

}  // namespace zorvikan::testing
