// Packet-log lines: the grammar alone, and the whole way from a file's bytes
// through the line reader.
#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "gather/packet_log.hpp"
#include "platform/line_reader.hpp"
#include "platform/memory_file.hpp"

namespace zorvikan::bench {
namespace {

// Both benchmarks parse text made by the same call and count the lines that yield a message. The
// first splits the text before timing starts, so its loop holds only the parser; the second puts a
// file and a line reader in front of the parser inside the loop. Comparing their rates shows what
// the reading adds.
constexpr size_t kLines = 100'000;

void BM_ParsePacketLine(benchmark::State& state) {
  const std::string text = PacketLogText(kLines);
  // These views do not own their characters, so `text` stays in scope for the whole run.
  const std::vector<std::string_view> lines = LinesOf(text);
  for (auto _ : state) {
    size_t messages = 0;
    for (std::string_view line : lines) {
      messages += gather::ParsePacketLine(line).has_value() ? 1 : 0;
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_ParsePacketLine);

void BM_ReadAndParsePacketLog(benchmark::State& state) {
  const std::string text = PacketLogText(kLines);
  for (auto _ : state) {
    // Built anew in each iteration so that every pass starts at the first byte; their construction
    // is part of the measured time.
    platform::MemoryInputFile file(text);
    platform::LineReader reader(file);
    size_t messages = 0;
    platform::Status status = reader.ForEachLine([&](std::string_view line) {
      messages += gather::ParsePacketLine(line).has_value() ? 1 : 0;
      return platform::Status::Ok();
    });
    benchmark::DoNotOptimize(status.ok());
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ReadAndParsePacketLog);

}  // namespace
}  // namespace zorvikan::bench
