// Status lines for logs and pipes.
#include "ui/plain_status_lines.hpp"

#include "ui/rovedu.hpp"

namespace zorvikan::ui {

void PlainStatusLines::SetText(Control control, std::string_view text) {
  if (control != Control::Text9 && control != Control::Text10) return;
  if (!IsStatusMessage(text)) return;
  screen_.PrintLine(text);
  screen_.Flush();
}

}  // namespace zorvikan::ui
