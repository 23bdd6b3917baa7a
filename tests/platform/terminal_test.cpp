// The terminal on a pseudo-terminal: its size, full screen, and the signals
// that must leave full screen before the program ends or stops.
#include "platform/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace zorvikan::platform {
namespace {

// A pseudo-terminal whose far end (the master) the test reads.
class PseudoTerminal {
 public:
  // A step that fails before the slave end is open leaves slave_ at -1, so ok() is false and the
  // tests stop at their first assertion.
  PseudoTerminal() {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    termios modes{};
    if (slave_ < 0 || ::tcgetattr(slave_, &modes) != 0) return;
    // With output processing off, a line feed is not turned into CR LF, so the master reads
    // exactly the bytes written. Echo is set on so that a later switch-off can be seen.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag |= ECHO;
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  // A copy would close the same two descriptors a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  int master() const { return master_; }

  void SetSize(unsigned short rows, unsigned short columns) const {
    struct winsize size {};
    size.ws_row = rows;
    size.ws_col = columns;
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  // Modes belong to the terminal, not to a descriptor or process, so this also sees what a forked
  // child changed.
  bool Echoes() const {
    termios modes{};
    return ::tcgetattr(slave_, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
  }
  // Reads what the terminal got until it holds `wanted` in full, or nothing
  // more comes for a long while (then the test fails on the text).
  std::string ReadFor(std::string_view wanted) const {
    std::string got;
    // The loop counts bytes and does not compare them. Surplus bytes that arrive in the same read
    // are returned too, so a sequence sent twice makes the caller's comparison fail.
    while (got.size() < wanted.size()) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 10000) <= 0) break;
      char buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      // The object keeps its own slave end open, so the end of a child does not hang up the line
      // while its output is still being read.
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

std::string EnterThenLeave() {
  return std::string(kEnterFullScreen) + std::string(kLeaveFullScreen);
}

TEST(TerminalTest, TellsItsSizeOr25By80) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // A pipe has no window size to ask for, so the fallback of 25 by 80 must come back.
  const TerminalSize of_pipe = QueryTerminalSize(pipe_fds[1]);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  EXPECT_EQ(of_pipe.rows, 25);
  EXPECT_EQ(of_pipe.columns, 80);

  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  pty.SetSize(43, 132);
  EXPECT_EQ(QueryTerminalSize(pty.slave()).rows, 43);
  EXPECT_EQ(RealTerminal(pty.slave()).Size().columns, 132);
  // Here the size can be asked for, but the answer is 0 by 0, which must lead to the same
  // fallback.
  pty.SetSize(0, 0);
  EXPECT_EQ(QueryTerminalSize(pty.slave()).rows, 25);
  EXPECT_EQ(QueryTerminalSize(pty.slave()).columns, 80);
}

TEST(TerminalTest, FullScreenTurnsEchoOffAndGivesEverythingBack) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  RealTerminal terminal(pty.slave());
  terminal.EnterFullScreen();
  terminal.EnterFullScreen();  // once is enough
  EXPECT_FALSE(pty.Echoes());
  terminal.LeaveFullScreen();
  // The second call must write nothing, or its bytes would follow the expected text.
  terminal.LeaveFullScreen();
  EXPECT_TRUE(pty.Echoes());
  EXPECT_EQ(pty.ReadFor(EnterThenLeave()), EnterThenLeave());
}

TEST(TerminalTest, PaintsGoOutOnlyInFullScreen) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  RealTerminal terminal(pty.slave());
  // BeginPaint tells whether painting may go ahead; only the call that returned true is paired
  // with EndPaint.
  EXPECT_FALSE(terminal.BeginPaint());
  terminal.EnterFullScreen();
  ASSERT_TRUE(terminal.BeginPaint());
  terminal.EndPaint();
  terminal.LeaveFullScreen();
  EXPECT_FALSE(terminal.BeginPaint());
}

// With a null set pthread_sigmask changes nothing and only reports the mask. That mask is the
// calling thread's own, so the question must be asked on the thread it is about.
bool HeldBack(int number) {
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, number) == 1;
}

TEST(TerminalTest, AThreadStartedWhileSignalsAreHeldBackKeepsThemHeldBack) {
  ASSERT_FALSE(HeldBack(SIGINT));
  bool held_in_thread = false;
  {
    const TerminalSignalsHeldBack held_back;
    EXPECT_TRUE(HeldBack(SIGINT));
    EXPECT_TRUE(HeldBack(SIGTSTP));
    // A new thread inherits the mask of the thread that starts it. The join comes before
    // held_in_thread is read, so the two threads do not race for it.
    std::thread([&] {
      held_in_thread = HeldBack(SIGINT) && HeldBack(SIGWINCH);
    }).join();
  }
  EXPECT_TRUE(held_in_thread);
  EXPECT_FALSE(HeldBack(SIGINT));
  EXPECT_FALSE(HeldBack(SIGTSTP));
}

TEST(TerminalTest, AResizeAsksForARepaint) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  RealTerminal terminal(pty.slave());
  terminal.EnterFullScreen();
  EXPECT_FALSE(terminal.TakeRepaintRequest());
  ::raise(SIGWINCH);
  // raise returns only after the handler has run, so no waiting is needed. Taking the request also
  // clears it, hence false on the next call.
  EXPECT_TRUE(terminal.TakeRepaintRequest());
  EXPECT_FALSE(terminal.TakeRepaintRequest());
}

TEST(TerminalTest, AnEndingSignalLeavesFullScreenFirst) {
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // The signal ends the process that raises it, so a child takes it and the parent examines what
    // is left on the terminal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(number, SIG_DFL);
      // The default action must be in place before this object exists: the test runner may have
      // inherited an ignored signal, and that would stay ignored. Exit status 99 is reached only
      // if the signal did not end the child.
      RealTerminal terminal(pty.slave());
      terminal.EnterFullScreen();
      ::raise(number);
      ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The child must die of the very signal it got, not exit normally after tidying up, so that
    // its parent learns the true cause.
    EXPECT_EQ(WTERMSIG(status), number);
    EXPECT_EQ(pty.ReadFor(EnterThenLeave()), EnterThenLeave());
    EXPECT_TRUE(pty.Echoes());
  }
}

TEST(TerminalTest, AnIgnoredSignalStaysIgnored) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGINT, SIG_IGN);
    RealTerminal terminal(pty.slave());
    terminal.EnterFullScreen();
    ::raise(SIGINT);
    // This is reached only because the ignored signal did nothing. Status 7 proves it, and the
    // single enter and leave on the terminal show that the signal caused no switch of its own.
    terminal.LeaveFullScreen();
    ::_exit(7);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(pty.ReadFor(EnterThenLeave()), EnterThenLeave());
}

TEST(TerminalTest, AStopLeavesFullScreenAndContinuingComesBack) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own whose parent is in the session, so that the stop is
    // not discarded as it is for orphaned groups.
    ::setpgid(0, 0);
    ::signal(SIGTSTP, SIG_DFL);
    RealTerminal terminal(pty.slave());
    terminal.EnterFullScreen();
    ::raise(SIGTSTP);
    // The child stops inside raise and gets here only after the parent's SIGCONT. A request must
    // then be pending, or the status is 3.
    const bool repaint = terminal.TakeRepaintRequest();
    terminal.LeaveFullScreen();
    ::_exit(repaint ? 0 : 3);
  }
  int status = 0;
  // Without WUNTRACED the call would not return for a child that has merely stopped.
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(pty.ReadFor(EnterThenLeave()), EnterThenLeave());
  EXPECT_TRUE(pty.Echoes());
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The first pair was already read while the child was stopped. This one is the return to full
  // screen on continuing, then the child's own leave.
  EXPECT_EQ(pty.ReadFor(EnterThenLeave()), EnterThenLeave());
}

}  // namespace
}  // namespace zorvikan::platform
