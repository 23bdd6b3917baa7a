// The terminal behind standard output: its size, and the full-screen mode that
// a window is drawn in, left again on every way out, fatal signals included.
#pragma once

#include <memory>
#include <string_view>

namespace zorvikan::platform {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

// The size of the terminal on `fd`; 25 rows by 80 columns when `fd` is no
// terminal or the terminal does not tell.
TerminalSize QueryTerminalSize(int fd);

// Alternate screen (saving the cursor), hidden cursor, default colours, blank.
inline constexpr std::string_view kEnterFullScreen =
    "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Default colours, visible cursor, back to the normal screen and its cursor.
inline constexpr std::string_view kLeaveFullScreen =
    "\x1b[0m\x1b[?25h\x1b[?1049l";

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual TerminalSize Size() const = 0;
  // A blank alternate screen with the cursor hidden and keyboard echo off, so
  // that keys typed during a run do not scribble over the window.
  virtual void EnterFullScreen() = 0;
  // Back to the screen, cursor, colours and modes the terminal had before;
  // nothing when not in full screen.
  virtual void LeaveFullScreen() = 0;
  // Brackets the writing of one paint. False when the terminal is not in full
  // screen just now (the program is being stopped or is ending); then the
  // paint is not written and there is nothing to end. Leaving full screen
  // waits for a paint in progress.
  virtual bool BeginPaint() = 0;
  virtual void EndPaint() = 0;
  // True once after the terminal was resized or the program went on after
  // being stopped: the screen must be painted afresh.
  virtual bool TakeRepaintRequest() = 0;
};

// The terminal on a file descriptor. While it is in full screen, SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGABRT first leave full screen and then end the
// program as they would have; SIGTSTP (Ctrl-Z) leaves it while the program is
// stopped and comes back when it continues. Signals that were ignored when
// full screen began stay ignored. One terminal at a time can be in full screen.
class RealTerminal final : public Terminal {
 public:
  explicit RealTerminal(int fd) : fd_(fd) {}
  ~RealTerminal() override;
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;

  TerminalSize Size() const override;
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  bool BeginPaint() override;
  void EndPaint() override;
  bool TakeRepaintRequest() override;

 private:
  int fd_;
  bool entered_ = false;
};

std::unique_ptr<Terminal> OpenStandardOutputTerminal();

// While alive, the calling thread holds back the signals that RealTerminal
// handles. A thread started meanwhile keeps them held back for good: start a
// painting thread under it, so that those signals are handled by the thread
// that runs the program and never wait on a paint that they interrupted.
class TerminalSignalsHeldBack {
 public:
  TerminalSignalsHeldBack();
  ~TerminalSignalsHeldBack();
  TerminalSignalsHeldBack(const TerminalSignalsHeldBack&) = delete;
  TerminalSignalsHeldBack& operator=(const TerminalSignalsHeldBack&) = delete;

 private:
  unsigned held_before_ = 0;  // one bit per signal that was held back already
};

}  // namespace zorvikan::platform
