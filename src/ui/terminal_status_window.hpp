// The status window drawn on a terminal: Vuzivuv in its colours on an
// alternate screen, painted from a thread of its own so that counting never
// waits on the terminal.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/screen.hpp"
#include "platform/terminal.hpp"
#include "platform/text_window.hpp"
#include "ui/status_window.hpp"

namespace zorvikan::ui {

struct PaintingOptions {
  // Paint pending changes from the window's own thread every `interval` while
  // the window is on screen. Without it only Show, Hide and Finish paint (and
  // whoever calls PaintPending).
  bool background_painting = true;
  std::chrono::milliseconds interval{50};
};

class TerminalStatusWindow final : public StatusWindow {
 public:
  TerminalStatusWindow(platform::Screen& screen,
                       std::unique_ptr<platform::Terminal> terminal,
                       PaintingOptions options = {});
  // Finishes the window if Finish was not called (the run ended by an
  // exception).
  ~TerminalStatusWindow() override;
  TerminalStatusWindow(const TerminalStatusWindow&) = delete;
  TerminalStatusWindow& operator=(const TerminalStatusWindow&) = delete;

  void Prepare(const platform::LocalDateTime& now) override;
  // The first Show takes the terminal into full screen.
  void Show() override;
  // Paints the last state, then takes the window off the screen.
  void Hide() override;
  // Both only store the value; the painting picks it up.
  void SetText(Control control, std::string_view text) override;
  void SetNumber(Control control, int64_t value) override;
  // Paints the last state, gives the terminal back as it was and prints the
  // last Text9 and Text10 as plain lines, so the outcome stays on the screen.
  void Finish() override;

  // Paints what changed since the last paint, if anything did: what the
  // painting thread does every interval.
  void PaintPending();
  // How many times the window was painted (changed or not).
  int paint_count() const;

 private:
  static constexpr std::size_t kControlCount = 10;

  void Paint(bool always);
  platform::CellGrid Render();
  // Brings the run's latest texts and counters into window_; state_mutex_
  // held.
  void PullState();
  void StartPainter();
  void StopPainter();
  void PainterLoop();

  platform::Screen& screen_;
  std::unique_ptr<platform::Terminal> terminal_;
  PaintingOptions options_;

  // What the run has set. Counters live in atomics, so that setting one
  // costs next to nothing and takes no lock, and texts under texts_mutex_,
  // which the run holds only while it copies one in; the painter copies
  // them into window_ under state_mutex_.
  std::mutex state_mutex_;
  platform::TextWindow window_;
  platform::ScreenSettings settings_;
  std::array<std::size_t, kControlCount> control_index_{};
  std::array<std::atomic<int64_t>, kControlCount> numbers_{};
  std::array<std::atomic<bool>, kControlCount> shows_number_{};
  std::mutex texts_mutex_;
  std::array<std::string, kControlCount> texts_;  // guarded by texts_mutex_
  std::array<bool, kControlCount> text_set_{};    // since the painter looked
  std::atomic<bool> changed_{false};

  // What the terminal shows.
  mutable std::mutex paint_mutex_;
  bool in_full_screen_ = false;
  std::optional<platform::CellGrid> shown_;
  int paint_count_ = 0;

  std::mutex painter_mutex_;
  std::condition_variable painter_wake_;
  bool painter_stop_ = false;
  std::thread painter_;

  bool finished_ = false;
};

}  // namespace zorvikan::ui
