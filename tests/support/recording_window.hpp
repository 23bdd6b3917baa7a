// A status window for tests: draws nothing, keeps each control's text and
// records every call in order ("Show", "Hide", "Text9=...", "Text3= 12").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/status_window.hpp"

namespace zorvikan::testing {

class RecordingWindow final : public ui::StatusWindow {
 public:
  void Prepare(const platform::LocalDateTime&) override {
    calls_.emplace_back("Prepare");
  }
  void Show() override {
    shown_ = true;
    calls_.emplace_back("Show");
  }
  void Hide() override {
    shown_ = false;
    calls_.emplace_back("Hide");
  }
  void SetText(ui::Control control, std::string_view text) override {
    texts_[Index(control)] = std::string(text);
    calls_.push_back(Name(control) + "=" + std::string(text));
  }
  // Recorded as the text the window shows for it.
  void SetNumber(ui::Control control, int64_t value) override {
    SetText(control, (value < 0 ? "" : " ") + std::to_string(value));
  }
  void Finish() override { calls_.emplace_back("Finish"); }

  // The control's current text; empty when never set.
  const std::string& Text(ui::Control control) const {
    return texts_[Index(control)];
  }
  bool shown() const { return shown_; }
  const std::vector<std::string>& calls() const { return calls_; }
  // The calls that start with `prefix` ("Text9=", "Hide").
  std::vector<std::string> CallsStartingWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : calls_) {
      if (call.starts_with(prefix)) out.push_back(call);
    }
    return out;
  }
  void ClearCalls() { calls_.clear(); }

  // "Text1" to "Text10".
  static std::string Name(ui::Control control) {
    return "Text" + std::to_string(Index(control) + 1);
  }

 private:
  static size_t Index(ui::Control control) {
    return static_cast<size_t>(control);
  }

  bool shown_ = false;
  std::array<std::string, 10> texts_;
  std::vector<std::string> calls_;
};

}  // namespace zorvikan::testing
