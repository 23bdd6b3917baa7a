// What a gathering run writes into the status window: the window's controls by
// name, and the operations the run calls on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock.hpp"

namespace zorvikan::ui {

enum class Control {
  Text1,
  Text2,
  Text3,
  Text4,
  Text5,
  Text6,
  Text7,
  Text8,
  Text9,
  Text10
};

class StatusWindow {
 public:
  virtual ~StatusWindow() = default;
  // Loads the window hidden, makes the screen settings, places it and fills
  // the credit boxes with the date and time `now`.
  virtual void Prepare(const platform::LocalDateTime& now) = 0;
  virtual void Show() = 0;
  // Hiding a hidden window does nothing.
  virtual void Hide() = 0;
  // Replaces the text of a control.
  virtual void SetText(Control control, std::string_view text) = 0;
  // Sets a counter's text: the decimal form with a leading space when not
  // negative.
  virtual void SetNumber(Control control, int64_t value) = 0;
  // The program ends: the window goes and the screen is left as it was.
  virtual void Finish() = 0;
};

}  // namespace zorvikan::ui
