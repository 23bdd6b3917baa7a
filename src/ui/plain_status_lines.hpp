// The status window where standard output is no terminal (cron, a pipe): no
// drawing, only the status messages, one line each, as they are set.
#pragma once

#include "platform/screen.hpp"
#include "ui/status_window.hpp"

namespace zorvikan::ui {

class PlainStatusLines final : public StatusWindow {
 public:
  explicit PlainStatusLines(platform::Screen& screen) : screen_(screen) {}

  void Prepare(const platform::LocalDateTime&) override {}
  void Show() override {}
  void Hide() override {}
  // Writes Text9 and Text10 at once when they are set to a status message;
  // counters and other texts print nothing.
  void SetText(Control control, std::string_view text) override;
  void SetNumber(Control, int64_t) override {}
  void Finish() override {}

 private:
  platform::Screen& screen_;
};

}  // namespace zorvikan::ui
