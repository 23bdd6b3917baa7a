// The program on a real terminal (tmux): while a run waits on a toss log that
// is still being written the status window is on screen; afterwards the
// terminal is as it was, with the run's outcome printed below what was there.
// Escape sequences in names are shown, never obeyed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "reports/report_fixture.hpp"
#include "store/types.hpp"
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
  // The screen with the lines scrolled off it.
  std::string History() const {
    return Capture(Command("capture-pane -p -S -200"));
  }
  std::string PaneTitle() const {
    return Capture(Command("display-message -p '#{pane_title}'"));
  }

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
  board.Write("VFIDO1.TOS",
              "12-21-95 21:45:01 Toss {FIDO_SYSOPS} 1:234/567 0001\r\n");
  board.Write("VFIDO0.pac", "Exp {FIDO_SYSOPS} #1 > 1:234/1\r\n");
  board.Write("VFIDO1.pac", "");

  // The run is held once the toss logs are counted, when it first opens a
  // packet log.
  ASSERT_TRUE(testing::OnPath("strace")) << testing::kNeedStrace;
  // The subshell becomes the program, whose process id it leaves behind.
  board.Write("run.sh", "cd '" + board.path().string() +
                            "'\n"
                            "echo before the run\n"
                            "(echo $BASHPID >held.pid; exec env "
                            "LC_ALL=C.UTF-8 " +
                            testing::HoldFirstOpen(
                                "VFIDO0.pac", 120000,
                                "'" + std::string(ZORVIKAN_BINARY) + "'") +
                            ")\n"
                            "echo exit status $?\n"
                            "sleep 60\n");
  Tmux tmux;
  tmux.Start("bash '" + (board.path() / "run.sh").string() + "'");
  EXPECT_TRUE(tmux.WaitFor(
      {"ZORVIKAN - VFIDO Traffic Report 1.05+", "Tossed IN", "Tossed OUT",
       "To Area:", "From Area:", "Msgs tossed:", "FIDO_SYSOPS", "1:234/567"}))
      << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("before the run"), std::string::npos)
      << tmux.Screen();

  ASSERT_TRUE(testing::ReleaseHeldOpen(std::stoi(board.Read("held.pid"))));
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

// A terminal that says it is dumb, in a locale that is not UTF-8, is still a
// terminal: names that hold a title sequence, a cursor-position query (whose
// answer the terminal would type into the shell), a C1 CSI and a cut title
// sequence are shown as text, in a report and in a diagnostic alike.
TEST(TerminalEndToEndTest, EscapeSequencesInNamesAreShownNotObeyed) {
  ASSERT_TRUE(testing::OnPath("tmux"))
      << "tmux is not installed (scripts/setup installs it)";
  ASSERT_TRUE(testing::OnPath("faketime")) << testing::kNeedFaketime;
  testing::TempDir board;
  board.Write("syspaths.cfg", "");
  board.Write("vtraf1.dat", "");
  board.Write("vtraf3.dat", "");
  board.Write("vtraf2.dat",
              testing::EncodeTallies<store::EchoTally>({
                  {4773, "\x1b]2;PWNED\x07\x1b[6n\x9bKAREA", 5, "4"},
                  {4773, "CUT\x1b]2;", 1, "4"},
              }));
  std::string paths(360, ' ');
  const std::string_view data_directory = "\x1b]2;OWNED\x07\x9bKX";
  paths.replace(80, data_directory.size(), data_directory);
  board.Write("elsewhere/syspaths.cfg", paths);
  const std::string on_the_day = std::string("LD_PRELOAD=") +
                                 testing::kFaketimeLibrary +
                                 " FAKETIME='@1995-03-15 10:30:00'";
  board.Write("run.sh", "cd '" + board.path().string() +
                            "'\n"
                            "unset ZORVIKAN_CHARSET\n"
                            "export ASAN_OPTIONS=verify_asan_link_order=0\n"
                            "TERM=dumb LC_ALL=C " +
                            on_the_day + " '" + ZORVIKAN_BINARY +
                            "' /RED7 NETWORKID=4\n"
                            "echo report exit status $?\n"
                            "TERM=dumb LC_ALL=C ZORVIKAN_CHARSET=cp437 " +
                            on_the_day + " '" + ZORVIKAN_BINARY +
                            "' /RED7 NETWORKID=4\n"
                            "echo cp437 report exit status $?\n"
                            "cd elsewhere\n"
                            "TERM=dumb LC_ALL=C '" +
                            ZORVIKAN_BINARY +
                            "'\n"
                            "echo gathering exit status $?\n"
                            "read -r -t 2 typed\n"
                            "echo \"typed into the shell: [${#typed}]\"\n"
                            "sleep 60\n");

  Tmux tmux;
  tmux.Start("bash '" + (board.path() / "run.sh").string() + "'");
  ASSERT_TRUE(tmux.WaitFor({"typed into the shell:"})) << tmux.History();
  const std::string screen = tmux.History();
  // Once in ASCII boxes, once in code page 437 asked for by name.
  const size_t name = screen.find("?]2;PWNED??[6n?KAREA");
  EXPECT_NE(name, std::string::npos) << screen;
  EXPECT_NE(screen.find("?]2;PWNED??[6n?KAREA", name + 1), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("cp437 report exit status 0"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("CUT?]2;"), std::string::npos) << screen;
  EXPECT_NE(screen.find("This is a summary of echo traffic"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("report exit status 0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("zorvikan: ?]2;OWNED??KX"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("gathering exit status 1"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("typed into the shell: [0]"), std::string::npos)
      << screen;
  const std::string title = tmux.PaneTitle();
  EXPECT_EQ(title.find("PWNED"), std::string::npos) << title;
  EXPECT_EQ(title.find("OWNED"), std::string::npos) << title;
}

}  // namespace
}  // namespace zorvikan
