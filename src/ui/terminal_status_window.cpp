// The status window on a terminal: state, painting thread and full screen.
#include "ui/terminal_status_window.hpp"

#include <charconv>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ui/rovedu.hpp"

namespace zorvikan::ui {
namespace {

// The decimal form of a number, with a leading space when it is not negative.
std::string DecimalText(int64_t value) {
  char digits[24];
  char* start = digits;
  if (value >= 0) *start++ = ' ';
  const auto result = std::to_chars(start, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace

TerminalStatusWindow::TerminalStatusWindow(
    platform::Screen& screen, std::unique_ptr<platform::Terminal> terminal,
    PaintingOptions options)
    : screen_(screen),
      terminal_(std::move(terminal)),
      options_(options),
      window_(VuzivuvDefinition()) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    // Every control the run names is in the definition; a window without it
    // could not be built at all.
    control_index_[i] =
        window_.FindControl(ControlName(static_cast<Control>(i))).value();
  }
}

TerminalStatusWindow::~TerminalStatusWindow() { Finish(); }

void TerminalStatusWindow::Prepare(const platform::LocalDateTime& now) {
  const int screen_height = terminal_->Size().rows;
  {
    std::lock_guard lock(state_mutex_);
    // No desktop pattern: the screen outside the window keeps what was on it.
    // The window is drawn on the alternate screen, so that is a blank screen.
    (void)settings_.Set(platform::kDesktopPatternSetting, 0);
    // The active window's caption is marked in magenta.
    (void)settings_.Set(platform::kActiveMarkingSetting, 5);
    window_.set_top(
        platform::CentredTopRow(screen_height, window_.definition().height));
  }
  SetText(Control::Text7, CreditText7(now));
  SetText(Control::Text8, CreditText8());
}

void TerminalStatusWindow::Show() {
  if (finished_) return;
  {
    std::lock_guard lock(state_mutex_);
    window_.Show();
  }
  Paint(true);
  StartPainter();
}

void TerminalStatusWindow::Hide() {
  {
    std::lock_guard lock(state_mutex_);
    if (!window_.visible()) return;
    if (finished_) {
      window_.Hide();
      return;
    }
  }
  Paint(false);
  {
    std::lock_guard lock(state_mutex_);
    window_.Hide();
  }
  Paint(true);
}

void TerminalStatusWindow::SetText(Control control, std::string_view text) {
  const auto i = static_cast<std::size_t>(control);
  {
    std::lock_guard lock(texts_mutex_);
    texts_[i].assign(text);
    text_set_[i] = true;
  }
  // After the text: a painter that sees the counter gone finds the text.
  shows_number_[i].store(false, std::memory_order_release);
  changed_.store(true, std::memory_order_release);
}

void TerminalStatusWindow::SetNumber(Control control, int64_t value) {
  const auto i = static_cast<std::size_t>(control);
  numbers_[i].store(value, std::memory_order_relaxed);
  if (!shows_number_[i].load(std::memory_order_relaxed)) {
    std::lock_guard lock(state_mutex_);
    shows_number_[i].store(true, std::memory_order_relaxed);
  }
  changed_.store(true, std::memory_order_release);
}

void TerminalStatusWindow::Finish() {
  if (finished_) return;
  finished_ = true;
  StopPainter();
  Paint(false);
  {
    std::lock_guard lock(paint_mutex_);
    if (in_full_screen_) terminal_->LeaveFullScreen();
    in_full_screen_ = false;
  }
  std::vector<std::string> outcome;
  {
    std::lock_guard lock(state_mutex_);
    PullState();
    for (Control control : {Control::Text9, Control::Text10}) {
      const std::string& text =
          window_.Text(control_index_[static_cast<std::size_t>(control)]);
      if (!text.empty()) outcome.push_back(text);
    }
  }
  for (const std::string& line : outcome) screen_.PrintLine(line);
  screen_.Flush();
}

void TerminalStatusWindow::PaintPending() { Paint(false); }

int TerminalStatusWindow::paint_count() const {
  std::lock_guard lock(paint_mutex_);
  return paint_count_;
}

void TerminalStatusWindow::Paint(bool always) {
  std::lock_guard lock(paint_mutex_);
  if (!in_full_screen_) {
    if (!always) return;
    terminal_->EnterFullScreen();
    in_full_screen_ = true;
    shown_.reset();
  }
  // While the program is being stopped or ended the changes wait; the
  // terminal asks for a whole repaint when it is back.
  if (!terminal_->BeginPaint()) return;
  const bool afresh = terminal_->TakeRepaintRequest() || !shown_;
  const bool changed = changed_.exchange(false, std::memory_order_acquire);
  if (always || afresh || changed) {
    platform::CellGrid wanted = Render();
    const bool same_size = shown_ && shown_->rows() == wanted.rows() &&
                           shown_->columns() == wanted.columns();
    const std::string bytes =
        afresh || !same_size ? platform::PaintAll(wanted, screen_)
                             : platform::PaintChanges(*shown_, wanted, screen_);
    if (!bytes.empty()) {
      screen_.WriteControl(bytes);
      screen_.Flush();
    }
    shown_ = std::move(wanted);
    ++paint_count_;
  }
  terminal_->EndPaint();
}

platform::CellGrid TerminalStatusWindow::Render() {
  const platform::TerminalSize size = terminal_->Size();
  platform::CellGrid grid(size.rows, size.columns);
  std::lock_guard lock(state_mutex_);
  PullState();
  platform::RenderDesktop(grid, settings_);
  window_.Render(grid, settings_);
  return grid;
}

void TerminalStatusWindow::PullState() {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (shows_number_[i].load(std::memory_order_acquire)) {
      window_.SetText(control_index_[i],
                      DecimalText(numbers_[i].load(std::memory_order_relaxed)));
      continue;
    }
    std::lock_guard lock(texts_mutex_);
    if (std::exchange(text_set_[i], false))
      window_.SetText(control_index_[i], texts_[i]);
  }
}

void TerminalStatusWindow::StartPainter() {
  if (!options_.background_painting || painter_.joinable()) return;
  painter_stop_ = false;
  const platform::TerminalSignalsHeldBack held_back;
  painter_ = std::thread([this] { PainterLoop(); });
}

void TerminalStatusWindow::StopPainter() {
  {
    std::lock_guard lock(painter_mutex_);
    painter_stop_ = true;
  }
  painter_wake_.notify_all();
  if (painter_.joinable()) painter_.join();
}

void TerminalStatusWindow::PainterLoop() {
  std::unique_lock lock(painter_mutex_);
  while (!painter_wake_.wait_for(lock, options_.interval,
                                 [this] { return painter_stop_; })) {
    lock.unlock();
    try {
      PaintPending();
    } catch (const std::exception&) {
      // Out of memory while painting: the run goes on without a window.
      return;
    }
    lock.lock();
  }
}

}  // namespace zorvikan::ui
