// Runs the built program on a board directory under a fault: a limit on the
// size of the files it writes (a disk that fills up), or as an ordinary user
// (so that permissions bind even when the tests run as root). Also builds the
// small board these tests share and takes snapshots of what a run keeps.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan::testing {

struct FaultOptions {
  // RLIMIT_FSIZE: a write past this many bytes of a file fails with EFBIG.
  std::optional<uint64_t> file_size_limit;
  // RLIMIT_DATA: the heap and private writable mappings (thread stacks
  // among them) stop growing at this many bytes, and allocations fail.
  std::optional<uint64_t> data_limit;
  // Run as "nobody"; only root can switch, and only root needs to.
  bool as_run_user = false;
  // The clock of the run; empty for the real one.
  std::string fake_time = "1995-12-22 08:00:00";
  // Where standard output goes: a pipe the test reads, a pipe that nobody
  // reads any more, or a full disk.
  enum class Output { Pipe, ClosedPipe, FullDisk };
  Output output = Output::Pipe;
  // SIGPIPE as the parent hands it on: ignored, or at its default.
  bool sigpipe_ignored = false;
  // More environment variables, name and value.
  std::vector<std::pair<std::string, std::string>> environment;
  // A program (found on PATH) and its arguments that run the program in
  // turn: strace to inject a fault, timeout(1) to bound a run that could
  // hang.
  std::vector<std::string> run_through;
};

struct FaultRun {
  int exit_status = -1;  // 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

inline bool RunningAsRoot() { return ::geteuid() == 0; }

inline std::string SlurpFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The user the permission tests run the program as: "nobody" when the tests
// run as root, else the tests' own user.
struct RunUser {
  uid_t uid;
  gid_t gid;
};
inline RunUser TheRunUser() {
  if (!RunningAsRoot()) return {::getuid(), ::getgid()};
  const passwd* user = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  const uid_t uid = user != nullptr ? user->pw_uid : 65534;
  const gid_t gid = nogroup != nullptr ? nogroup->gr_gid
                    : user != nullptr  ? user->pw_gid
                                       : 65534;
  return {uid, gid};
}

// Hands a directory tree to the run user, so that its permission bits are
// what decides.
inline void GiveToRunUser(const std::filesystem::path& root) {
  const RunUser user = TheRunUser();
  if (!RunningAsRoot()) return;
  [[maybe_unused]] int ignored = ::lchown(root.c_str(), user.uid, user.gid);
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    ignored = ::lchown(entry.path().c_str(), user.uid, user.gid);
  }
}

// The program as the run user can reach it: a copy in a directory of its own,
// since the build tree may lie where only root may enter (root's home
// directory, a mktemp -d directory). Made once per test program.
inline const std::string& RunUserBinary() {
  static const struct Copy {
    TempDir dir;
    std::string path;
    Copy() : path((dir.path() / "zorvikan").string()) {
      namespace fs = std::filesystem;
      const fs::perms open = fs::perms::owner_all | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec;
      fs::permissions(dir.path(), open);
      fs::copy_file(ZORVIKAN_BINARY, path);
      fs::permissions(path, open);
    }
  } copy;
  return copy.path;
}

// Runs ZORVIKAN_BINARY with no arguments (a gathering run) or `argument`, in
// `dir`, at the fixed fake time, with LC_ALL=C and TZ=UTC, and SIGXFSZ at its
// default (the program must deal with it itself).
inline FaultRun RunUnderFault(const std::filesystem::path& dir,
                              const FaultOptions& options,
                              const std::string& argument = {}) {
  // libfaketime is preloaded directly: the faketime wrapper itself writes a
  // file in /dev/shm, which the file size limit would stop.
  const bool switch_user = options.as_run_user && RunningAsRoot();
  std::vector<std::string> args = options.run_through;
  args.push_back(switch_user ? RunUserBinary() : std::string(ZORVIKAN_BINARY));
  if (!argument.empty()) args.push_back(argument);
  const std::string fake_time = options.fake_time;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const RunUser user = TheRunUser();
  // Pipes, not files: the file size limit must not cut the output short.
  int out_pipe[2];
  int err_pipe[2];
  FaultRun run;
  if (::pipe(out_pipe) != 0) return run;
  if (::pipe(err_pipe) != 0) return run;

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    if (options.output == FaultOptions::Output::ClosedPipe) {
      int closed[2];
      if (::pipe(closed) != 0) ::_exit(124);
      ::close(closed[0]);
      ::dup2(closed[1], 1);
      ::close(closed[1]);
    } else if (options.output == FaultOptions::Output::FullDisk) {
      const int full = ::open("/dev/full", O_WRONLY);
      if (full < 0) ::_exit(124);
      ::dup2(full, 1);
      ::close(full);
    }
    ::signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("TZ", "UTC", 1);
    // A sanitizer build's leak check cannot work under a tracer.
    if (std::find(options.run_through.begin(), options.run_through.end(),
                  "strace") != options.run_through.end()) {
      ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    }
    for (const auto& [name, value] : options.environment)
      ::setenv(name.c_str(), value.c_str(), 1);
    if (!fake_time.empty()) {
      ::setenv("LD_PRELOAD", kFaketimeLibrary, 1);
      ::setenv("FAKETIME", fake_time.c_str(), 1);
      ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
      ::setenv("NO_FAKE_STAT", "1", 1);
      // A sanitizer build must be told to accept the preloaded library.
      ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    }
    ::signal(SIGXFSZ, SIG_DFL);
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(121);
    }
    if (options.data_limit) {
      const rlimit limit{*options.data_limit, *options.data_limit};
      if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(125);
    }
    if (switch_user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 ||
          ::setuid(user.uid) != 0)
        ::_exit(122);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  int open_pipes = 2;
  while (open_pipes > 0 && ::poll(fds, 2, -1) > 0) {
    for (size_t i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return run;
  run.exit_status = WIFEXITED(status)     ? WEXITSTATUS(status)
                    : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                          : -1;
  return run;
}

// The peak resident set (VmHWM) of the program's own image, in KiB, read as
// it exits; and how it ended. The child's rusage would not do: it counts the
// pages of the test process it was forked from.
struct PeakMemoryRun {
  int exit_status = -1;
  long peak_kb = -1;  // -1: the process could not be traced
  std::string err;
};

inline long ReadPeakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

inline PeakMemoryRun RunMeasuringMemory(const std::filesystem::path& dir) {
  TempDir capture;
  const std::string err_path = (capture.path() / "err").string();
  std::string program = ZORVIKAN_BINARY;
  char* argv[] = {program.data(), nullptr};
  PeakMemoryRun run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDWR);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (in < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(in, 1);
    ::dup2(err, 2);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("TZ", "UTC", 1);
    // A sanitizer build's leak check cannot work under a tracer.
    ::setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    // Nor may its quarantine keep the blocks the program freed: they would
    // count as the program's own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options =
        (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
        "quarantine_size_mb=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(123);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  // The first stop comes with the exec; from there on the exit is an event.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return run;
  if (!WIFSTOPPED(status)) {
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC));
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    const int event = status >> 16;
    if (event == PTRACE_EVENT_EXIT) run.peak_kb = ReadPeakKb(pid);
    // Event stops resume as they are; a signal goes on to the program.
    const long signal = event != 0 ? 0 : WSTOPSIG(status);
    ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
  }
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = SlurpFile(err_path);
  return run;
}

// A small board: two networks, both toss logs and both packet logs with a
// few messages each, a ledger and statistics files with some history.
inline std::string SysPathsRecord(const std::string& data,
                                  const std::string& areas) {
  std::string record(360, ' ');
  record.replace(80, data.size(), data);
  record.replace(280, areas.size(), areas);
  return record;
}

inline std::string NetConfigRecord(const std::string& area_text) {
  std::string record = "NETCFG01" + area_text;
  record.resize(92, ' ');
  return record;
}

inline std::string TossLogLine(const std::string& area,
                               const std::string& node) {
  return "12-21-95 21:45:07 Toss {" + area + "} " + node + " 0001\r\n";
}

inline std::string PacketLogLine(const std::string& area,
                                 const std::string& node) {
  return "Exp {" + area + "} #0001 > " + node + "\r\n";
}

// How much an earlier run left: records in each statistics file (their bytes
// do not matter here) and keys in the ledger.
struct History {
  int source_records = 3;
  int echo_records = 3;
  int dest_records = 2;
  int ledger_keys = 1;
};

inline void WriteFaultBoard(const TempDir& board, const History& history = {}) {
  board.Write("syspaths.cfg", SysPathsRecord("DATA", "AREAS"));
  board.Write("DATA/dbnetcfg.1", NetConfigRecord("FIDO_SYSOPS LINUX"));
  board.Write("DATA/dbnetcfg.2", NetConfigRecord("AMIGA"));
  board.Write("DATA/networks.lst", "1 4 FidoNet\r\n2 4 AmigaNet\r\n");
  board.Write("AREAS/FIDO_SYSOPS.NET", "1=FidoNet\r\n");
  board.Write("AREAS/LINUX.NET", "1=FidoNet\r\n");
  board.Write("AREAS/AMIGA.NET", "2=AmigaNet\r\n");
  // Keys of day 32, which no listing line can have.
  std::string ledger;
  for (int key = 0; key < history.ledger_keys; ++key) {
    const std::string digits = std::to_string(10000 + key % 10000);
    ledger += "32" + digits.substr(1) + "\r\n";
  }
  board.Write("DATA/seen.dat", ledger);
  board.Write(
      "DATA/vtraf1.dat",
      std::string(26 * static_cast<size_t>(history.source_records), 'h'));
  board.Write("DATA/vtraf2.dat",
              std::string(46 * static_cast<size_t>(history.echo_records), 'h'));
  board.Write("DATA/vtraf3.dat",
              std::string(46 * static_cast<size_t>(history.dest_records), 'h'));
  const struct {
    const char* name;
    std::string text;
    const char* modified;
  } logs[] = {
      {"VFIDO1.TOS",
       TossLogLine("FIDO_SYSOPS", "1:234/567") +
           TossLogLine("LINUX", "1:234/567") +
           TossLogLine("AMIGA", "2:292/854.1"),
       "1995-12-21 21:45:00"},
      {"VFIDO0.TOS", TossLogLine("FIDO_SYSOPS", "1:234/568"),
       "1995-12-21 21:46:00"},
      {"VFIDO0.pac",
       PacketLogLine("FIDO_SYSOPS", "1:234/1") +
           PacketLogLine("AMIGA", "2:292/1"),
       "1995-12-21 21:47:00"},
      {"VFIDO1.pac", PacketLogLine("LINUX", "1:234/2"), "1995-12-21 21:48:00"},
  };
  for (const auto& log : logs) {
    board.Write(log.name, log.text);
    SetModified(board.path() / log.name, log.modified);
  }
}

// Appends `size` bytes of `fill` to a file, a megabyte at a time, so that the
// test itself never holds the file in memory (a child it starts would count
// those pages as its own).
inline void AppendFill(const std::filesystem::path& file, uint64_t size,
                       char fill) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  const std::string block(1 << 20, fill);
  for (uint64_t done = 0; done < size; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(
                                std::min<uint64_t>(block.size(), size - done)));
}

// What a run keeps: the statistics files, the ledger and the journal.
inline const std::vector<std::string> kKeptNames = {
    "DATA/vtraf1.dat", "DATA/vtraf2.dat", "DATA/vtraf3.dat", "DATA/seen.dat",
    "DATA/zorvikan.jnl"};

inline std::vector<std::string> KeptFiles(const TempDir& board) {
  std::vector<std::string> kept;
  for (const std::string& name : kKeptNames)
    kept.push_back(board.Exists(name) ? board.Read(name) : "(none)");
  return kept;
}

}  // namespace zorvikan::testing
