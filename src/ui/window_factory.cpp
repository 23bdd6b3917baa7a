// The status window (not drawn yet): a window that shows nothing.
#include "ui/window_factory.hpp"

namespace zorvikan::ui {
namespace {

class SilentWindow final : public StatusWindow {
 public:
  void Prepare(const platform::LocalDateTime&) override {}
  void Show() override {}
  void Hide() override {}
  void SetText(Control, std::string_view) override {}
  void SetNumber(Control, int64_t) override {}
  void Finish() override {}
};

}  // namespace

std::unique_ptr<StatusWindow> MakeStatusWindow(platform::Screen&, const platform::Clock&) {
  return std::make_unique<SilentWindow>();
}

}  // namespace zorvikan::ui
