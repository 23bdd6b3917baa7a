// Terminal size, full-screen mode and the signal handlers that leave it.
#include "platform/terminal.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace zorvikan::platform {
namespace {

struct HandledSignal {
  int number;
  void (*handler)(int);
  bool keep_ignored;  // a signal the parent chose to ignore stays ignored
};

void OnEndingSignal(int number);
void OnStopSignal(int number);
void OnRepaintSignal(int number);

constexpr std::array<HandledSignal, 8> kHandledSignals = {{
    {SIGINT, OnEndingSignal, true},
    {SIGTERM, OnEndingSignal, true},
    {SIGHUP, OnEndingSignal, true},
    {SIGQUIT, OnEndingSignal, true},
    {SIGABRT, OnEndingSignal, false},
    {SIGTSTP, OnStopSignal, true},
    {SIGCONT, OnRepaintSignal, false},
    {SIGWINCH, OnRepaintSignal, false},
}};

// Signal handlers can reach only static storage, so the one terminal in full
// screen is described here. It is filled before the handlers go in and the
// handlers read it only while `in_full_screen` says so.
struct FullScreenState {
  std::atomic<bool> in_full_screen{false};
  // Paints may go to the terminal; cleared before full screen is left.
  std::atomic<bool> paintable{false};
  // A paint is being written.
  std::atomic<bool> painting{false};
  std::atomic<bool> echo_off{false};
  std::atomic<bool> repaint{false};
  int fd = -1;
  bool have_modes = false;
  termios normal_modes{};
  termios quiet_modes{};
  std::array<struct sigaction, kHandledSignals.size()> previous{};
  std::array<bool, kHandledSignals.size()> installed{};
};
static_assert(std::atomic<bool>::is_always_lock_free,
              "flags must be usable in signal handlers");

FullScreenState g_full_screen;  // NOLINT: reached from signal handlers

// Async-signal-safe: write(2) only.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Async-signal-safe. SIGTTOU is held back, so that a run that went on in the
// background is not stopped for giving the terminal its modes back.
void SetModes(const termios& modes) {
  sigset_t hold;
  sigset_t before;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &hold, &before);
  ::tcsetattr(g_full_screen.fd, TCSANOW, &modes);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Async-signal-safe. The keyboard belongs to whoever is in the foreground: a
// run in the background leaves the echo alone. A terminal that is not the
// controlling terminal has no foreground group and counts as ours.
bool InForeground() {
  const pid_t foreground = ::tcgetpgrp(g_full_screen.fd);
  return foreground < 0 || foreground == ::getpgrp();
}

// Async-signal-safe. A paint that is being written is let finish (for a
// while: a terminal held by Ctrl-S may never take it), so that it cannot land
// on the normal screen after leaving.
void WaitForPaint() {
  for (int waited_ms = 0; waited_ms < 200 && g_full_screen.painting.load();
       ++waited_ms) {
    ::poll(nullptr, 0, 1);
  }
}

// Async-signal-safe. Exactly one caller leaves, even when a signal races the
// program's own leaving.
bool LeaveTerminal() {
  g_full_screen.paintable.store(false);
  WaitForPaint();
  if (!g_full_screen.in_full_screen.exchange(false)) return false;
  WriteAll(g_full_screen.fd, kLeaveFullScreen);
  if (g_full_screen.echo_off.exchange(false))
    SetModes(g_full_screen.normal_modes);
  return true;
}

// Async-signal-safe. The modes are read afresh each time: after a stop the
// shell may have changed them.
void EnterTerminal() {
  g_full_screen.in_full_screen.store(true);
  WriteAll(g_full_screen.fd, kEnterFullScreen);
  g_full_screen.have_modes =
      ::tcgetattr(g_full_screen.fd, &g_full_screen.normal_modes) == 0;
  g_full_screen.quiet_modes = g_full_screen.normal_modes;
  g_full_screen.quiet_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (g_full_screen.have_modes && InForeground()) {
    g_full_screen.echo_off.store(true);
    SetModes(g_full_screen.quiet_modes);
  }
  g_full_screen.paintable.store(true);
}

std::size_t IndexOf(int number) {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    if (kHandledSignals[i].number == number) return i;
  }
  return 0;
}

void SetDisposition(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Reads of a slow log must not fail with EINTR because the window was
  // resized.
  action.sa_flags = SA_RESTART;
  ::sigaction(number, &action, nullptr);
}

// Raises the signal again with the disposition it had, now unblocked, so the
// program ends (or stops) the way it would have without full screen.
void RaiseAgain(int number, const struct sigaction& disposition) {
  ::sigaction(number, &disposition, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(number);
}

void OnEndingSignal(int number) {
  const int saved_errno = errno;
  LeaveTerminal();
  RaiseAgain(number, g_full_screen.previous[IndexOf(number)]);
  errno = saved_errno;
}

void OnStopSignal(int number) {
  const int saved_errno = errno;
  const bool was_in_full_screen = LeaveTerminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  RaiseAgain(number, stop);
  // The program goes on here after SIGCONT.
  SetDisposition(number, OnStopSignal);
  if (was_in_full_screen) {
    EnterTerminal();
    g_full_screen.repaint.store(true);
  }
  errno = saved_errno;
}

void OnRepaintSignal(int) { g_full_screen.repaint.store(true); }

void InstallHandlers() {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    const HandledSignal& handled = kHandledSignals[i];
    struct sigaction& previous = g_full_screen.previous[i];
    g_full_screen.installed[i] = false;
    if (::sigaction(handled.number, nullptr, &previous) != 0) continue;
    if (handled.keep_ignored && previous.sa_handler == SIG_IGN) continue;
    SetDisposition(handled.number, handled.handler);
    g_full_screen.installed[i] = true;
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    if (!g_full_screen.installed[i]) continue;
    ::sigaction(kHandledSignals[i].number, &g_full_screen.previous[i], nullptr);
    g_full_screen.installed[i] = false;
  }
}

}  // namespace

TerminalSize QueryTerminalSize(int fd) {
  TerminalSize size;
  struct winsize window {};
  if (::ioctl(fd, TIOCGWINSZ, &window) == 0) {
    if (window.ws_row > 0) size.rows = window.ws_row;
    if (window.ws_col > 0) size.columns = window.ws_col;
  }
  return size;
}

RealTerminal::~RealTerminal() { LeaveFullScreen(); }

TerminalSize RealTerminal::Size() const { return QueryTerminalSize(fd_); }

void RealTerminal::EnterFullScreen() {
  if (entered_ || g_full_screen.in_full_screen.load()) return;
  g_full_screen.fd = fd_;
  g_full_screen.repaint.store(false);
  InstallHandlers();
  EnterTerminal();
  entered_ = true;
}

void RealTerminal::LeaveFullScreen() {
  if (!entered_) return;
  LeaveTerminal();
  RemoveHandlers();
  entered_ = false;
}

bool RealTerminal::BeginPaint() {
  if (!entered_) return false;
  g_full_screen.painting.store(true);
  if (g_full_screen.paintable.load()) return true;
  g_full_screen.painting.store(false);
  return false;
}

void RealTerminal::EndPaint() { g_full_screen.painting.store(false); }

bool RealTerminal::TakeRepaintRequest() {
  return g_full_screen.repaint.exchange(false);
}

std::unique_ptr<Terminal> OpenStandardOutputTerminal() {
  return std::make_unique<RealTerminal>(STDOUT_FILENO);
}

TerminalSignalsHeldBack::TerminalSignalsHeldBack() {
  sigset_t hold;
  sigemptyset(&hold);
  for (const HandledSignal& handled : kHandledSignals) {
    sigaddset(&hold, handled.number);
  }
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &hold, &before);
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    if (sigismember(&before, kHandledSignals[i].number) == 1) {
      held_before_ |= 1U << i;
    }
  }
}

TerminalSignalsHeldBack::~TerminalSignalsHeldBack() {
  sigset_t release;
  sigemptyset(&release);
  for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
    if ((held_before_ & (1U << i)) == 0) {
      sigaddset(&release, kHandledSignals[i].number);
    }
  }
  ::pthread_sigmask(SIG_UNBLOCK, &release, nullptr);
}

}  // namespace zorvikan::platform
