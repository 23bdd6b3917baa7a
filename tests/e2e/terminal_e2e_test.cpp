// The program on a real terminal (tmux): while a run waits on a toss log that
// is still being written the status window is on screen; afterwards the
// terminal is as it was, with the run's outcome printed below what was there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/program_run.hpp"
#include "support/temp_dir.hpp"

namespace zorvikan {
namespace {

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

class Tmux {
 public:
  Tmux() : socket_("zorvikan-test-" + std::to_string(::getpid())) {}
  ~Tmux() { Capture(Command("kill-server") + " 2>/dev/null"); }

  std::string Command(const std::string& rest) const {
    return "tmux -u -L " + socket_ + " " + rest;
  }
  void Start(const std::string& shell_command) const {
    Capture(Command("new-session -d -x 80 -y 25 \"" + shell_command + "\""));
  }
  std::string Screen() const { return Capture(Command("capture-pane -p")); }

  // Waits until every text is on screen (at most about ten seconds).
  bool WaitFor(std::initializer_list<const char*> texts) const {
    for (int i = 0; i < 200; ++i) {
      const std::string screen = Screen();
      bool all = true;
      for (const char* text : texts)
        all = all && screen.find(text) != std::string::npos;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

std::string SysPaths() {
  std::string record(360, ' ');
  record.replace(80, 4, "DATA");
  record.replace(280, 5, "AREAS");
  return record;
}

// Opens the write end of a FIFO once the program has opened its read end.
int OpenWriter(const std::string& fifo) {
  for (int i = 0; i < 200; ++i) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

TEST(TerminalEndToEndTest, ShowsTheWindowDuringARunAndRestoresTheTerminal) {
  ASSERT_TRUE(testing::OnPath("tmux"))
      << "tmux is not installed (scripts/setup installs it)";
  testing::TempDir board;
  board.Write("syspaths.cfg", SysPaths());
  std::string netcfg = "NETCFG01FIDO_SYSOPS";
  netcfg.resize(92, ' ');
  board.Write("DATA/dbnetcfg.1", netcfg);
  board.Write("DATA/networks.lst", "1 4\r\n");
  board.Write("AREAS/FIDO_SYSOPS.NET", "1=\r\n");
  board.Write("VFIDO0.TOS", "");
  board.Write("VFIDO0.pac", "Exp {FIDO_SYSOPS} #1 > 1:234/1\r\n");
  board.Write("VFIDO1.pac", "");
  const std::string fifo = (board.path() / "VFIDO1.TOS").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  Tmux tmux;
  tmux.Start("cd '" + board.path().string() +
             "'; echo before the run; LC_ALL=C.UTF-8 '" + ZORVIKAN_BINARY +
             "'; echo exit status \\$?; sleep 60");
  const int writer = OpenWriter(fifo);
  ASSERT_GE(writer, 0) << "the program never opened VFIDO1.TOS:\n"
                       << tmux.Screen();
  const std::string line =
      "12-21-95 21:45:01 Toss {FIDO_SYSOPS} 1:234/567 0001\r\n";
  ASSERT_EQ(::write(writer, line.data(), line.size()),
            static_cast<ssize_t>(line.size()));

  EXPECT_TRUE(tmux.WaitFor(
      {"ZORVIKAN - VFIDO Traffic Report 1.05+", "Tossed IN", "Tossed OUT",
       "To Area:", "From Area:", "Msgs tossed:", "FIDO_SYSOPS", "1:234/567"}))
      << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("before the run"), std::string::npos)
      << tmux.Screen();

  ::close(writer);
  ASSERT_TRUE(tmux.WaitFor({"exit status 0"})) << tmux.Screen();
  const std::string after = tmux.Screen();
  const size_t before = after.find("before the run");
  const size_t part1 = after.find("Generating Report ... Part 1.");
  const size_t part2 = after.find("Generating Report ... Part 2.");
  EXPECT_NE(before, std::string::npos) << after;
  EXPECT_TRUE(before < part1 && part1 < part2 &&
              part2 < after.find("exit status 0"))
      << after;
  EXPECT_EQ(after.find("Tossed IN"), std::string::npos) << after;
}

}  // namespace
}  // namespace zorvikan
