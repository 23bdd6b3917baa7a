// The window texts of a counted toss-log line (area, node, line count) on the
// window drawn on a terminal, painted from its own thread, and on the plain
// status lines of a run whose output is redirected.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_inputs.hpp"
#include "platform/screen.hpp"
#include "platform/terminal.hpp"
#include "ui/plain_status_lines.hpp"
#include "ui/terminal_status_window.hpp"

namespace zorvikan::bench {
namespace {

constexpr size_t kLines = 100'000;

class QuietTerminal final : public platform::Terminal {
 public:
  platform::TerminalSize Size() const override { return {}; }
  void EnterFullScreen() override {}
  void LeaveFullScreen() override {}
  bool BeginPaint() override { return true; }
  void EndPaint() override {}
  bool TakeRepaintRequest() override { return false; }
};

// What a toss tally sets for each counted line.
void SetLineTexts(ui::StatusWindow& window, benchmark::State& state) {
  const std::vector<std::string_view> areas = [] {
    std::vector<std::string> names;
    for (const BoardArea& area : BenchModel().areas)
      names.push_back(" " + area.name);
    static std::vector<std::string> kept;
    kept = std::move(names);
    return NameStream(kept, kLines);
  }();
  const std::vector<std::string_view> nodes =
      NameStream(BenchModel().source_nodes, kLines);
  int64_t counted = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kLines; ++i) {
      window.SetText(ui::Control::Text1, areas[i]);
      window.SetText(ui::Control::Text2, nodes[i]);
      window.SetNumber(ui::Control::Text3, ++counted);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}

void BM_TerminalWindowLineTexts(benchmark::State& state) {
  platform::StringSink sink;
  platform::Screen screen(sink, platform::ScreenTraits{true, true, true});
  ui::TerminalStatusWindow window(screen, std::make_unique<QuietTerminal>());
  window.Prepare(platform::LocalDateTime{2024, 6, 14, 12, 0, 0});
  window.Show();
  SetLineTexts(window, state);
  window.Finish();
}
BENCHMARK(BM_TerminalWindowLineTexts)->UseRealTime();

void BM_PlainStatusLinesLineTexts(benchmark::State& state) {
  platform::StringSink sink;
  platform::Screen screen(sink, platform::ScreenTraits{});
  ui::PlainStatusLines window(screen);
  SetLineTexts(window, state);
}
BENCHMARK(BM_PlainStatusLinesLineTexts)->UseRealTime();

}  // namespace
}  // namespace zorvikan::bench
