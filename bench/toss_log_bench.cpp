// Toss-log lines: the grammar alone, and the whole way from a file's bytes
// through the line reader.
#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "gather/toss_log.hpp"
#include "platform/line_reader.hpp"
#include "platform/memory_file.hpp"

namespace zorvikan::bench {
namespace {

// Both benchmarks count the toss lines whose area passes IsCountedTossArea, over text made by the
// same call. One walks lines split before timing starts, the other has a line reader deliver them
// from memory within the timed loop. Rates are given in bytes and in lines, so runs can be
// compared by volume or by line.
constexpr size_t kLines = 100'000;

void BM_ParseTossLine(benchmark::State& state) {
  const std::string text = TossLogText(kLines);
  const std::vector<std::string_view> lines = LinesOf(text);
  for (auto _ : state) {
    size_t counted = 0;
    for (std::string_view line : lines) {
      // Every line yields a TossLine, with no test for failure here; the area check alone decides
      // whether it counts.
      const gather::TossLine parsed = gather::ParseTossLine(line);
      counted += gather::IsCountedTossArea(parsed.area) ? 1 : 0;
    }
    benchmark::DoNotOptimize(counted);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_ParseTossLine);

void BM_ReadAndParseTossLog(benchmark::State& state) {
  const std::string text = TossLogText(kLines);
  for (auto _ : state) {
    // A new file and reader per iteration let each pass read the text from its beginning.
    platform::MemoryInputFile file(text);
    platform::LineReader reader(file);
    size_t counted = 0;
    platform::Status status = reader.ForEachLine([&](std::string_view line) {
      // The bool adds 1 for a counted area and 0 otherwise.
      counted += gather::IsCountedTossArea(gather::ParseTossLine(line).area);
      return platform::Status::Ok();
    });
    benchmark::DoNotOptimize(status.ok());
    benchmark::DoNotOptimize(counted);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ReadAndParseTossLog);

}  // namespace
}  // namespace zorvikan::bench
