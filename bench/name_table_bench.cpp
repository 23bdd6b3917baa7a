// The gathering run's table update: a name met before counts once more, a
// new one is added behind the others.
#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "gather/name_table.hpp"

namespace zorvikan::bench {
namespace {

constexpr size_t kLookups = 100'000;

// Source nodes as the toss logs give them: 2,000 names, the busy ones met
// most often; every name is in the table already, as for nearly every line
// of a run.
void BM_NameTableCountsKnownNames(benchmark::State& state) {
  const std::vector<std::string>& names = BenchModel().source_nodes;
  gather::NameTable table;
  for (const std::string& name : names) table.Add(name, "2", 1);
  const std::vector<std::string_view> stream = NameStream(names, kLookups);
  for (auto _ : state) {
    for (std::string_view name : stream) {
      if (gather::NameTable::Entry* entry = table.Find(name)) ++entry->count;
    }
  }
  benchmark::DoNotOptimize(table.Total());
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_NameTableCountsKnownNames);

// The same stream into an empty table: the first line of each name adds it.
void BM_NameTableFillsFromEmpty(benchmark::State& state) {
  const std::vector<std::string_view> stream =
      NameStream(BenchModel().source_nodes, kLookups);
  for (auto _ : state) {
    gather::NameTable table;
    for (std::string_view name : stream) {
      if (gather::NameTable::Entry* entry = table.Find(name)) {
        ++entry->count;
      } else {
        table.Add(name, "2", 1);
      }
    }
    benchmark::DoNotOptimize(table.Total());
  }
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_NameTableFillsFromEmpty);

}  // namespace
}  // namespace zorvikan::bench
