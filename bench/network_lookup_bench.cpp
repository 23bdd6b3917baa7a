// The inbound network lookups of an hourly run: the board's configuration
// files, read as the lookups reach them, and the areas of 1,667 toss-log
// lines looked up in the order in which the lines first name them.
#include <benchmark/benchmark.h>

#include <unordered_set>

#include "bench_inputs.hpp"
#include "board/board_writer.hpp"
#include "gather/network_lookup.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::bench {
namespace {

constexpr size_t kHourlyTossLines = 1667;

// The configuration files as the board writes them; with `only_empty`, only
// the empty ones, which a run deletes.
void CreateNetConfigs(testing::FakeFileSystem& fs, bool only_empty) {
  for (int n = 1; n <= kNetConfigFiles; ++n) {
    const NetConfigFile& file =
        BenchModel().net_configs[static_cast<size_t>(n - 1)];
    if (file.state == NetConfigFile::State::Missing) continue;
    if (only_empty && file.state != NetConfigFile::State::Empty) continue;
    fs.Create("DATA\\dbnetcfg." + std::to_string(n),
              NetConfigBytes(BenchModel(), n));
  }
}

store::SysPathsRecord Paths() {
  store::SysPathsRecord paths;
  paths.bytes.fill(' ');
  constexpr std::string_view kData = "DATA";
  kData.copy(paths.bytes.data() + 40 * store::kDataDirectoryField,
             kData.size());
  return paths;
}

void BM_NetworkLookupHourlyAreas(benchmark::State& state) {
  std::vector<std::string> names;
  for (const BoardArea& area : BenchModel().areas) names.push_back(area.name);
  std::vector<std::string_view> areas;
  std::unordered_set<std::string_view> seen;
  for (std::string_view area : NameStream(names, kHourlyTossLines)) {
    if (seen.insert(area).second) areas.push_back(area);
  }
  const store::SysPathsRecord paths = Paths();
  testing::FakeFileSystem fs(testing::FakeFileSystem::Record::kNothing);
  CreateNetConfigs(fs, false);
  int found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CreateNetConfigs(fs, true);
    state.ResumeTiming();
    gather::NetworkLookup lookup(fs, paths);
    for (std::string_view area : areas) {
      auto network = lookup.NetworkOfArea(area);
      if (network && *network) found += **network;
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * areas.size()));
}
BENCHMARK(BM_NetworkLookupHourlyAreas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorvikan::bench
