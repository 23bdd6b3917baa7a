// The gathering run's numbering of names: a name met before gets its number
// back, a new one the next number.
#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "gather/name_table.hpp"

namespace zorvikan::bench {
namespace {

constexpr size_t kLookups = 100'000;

// Source nodes as the toss logs give them: 2,000 names, the busy ones met
// most often; every name is numbered already, as for nearly every line of a
// run.
void BM_NameIdsKnownNames(benchmark::State& state) {
  const std::vector<std::string>& names = BenchModel().source_nodes;
  gather::NameIds ids;
  for (const std::string& name : names) ids.Intern(name);
  const std::vector<std::string_view> stream = NameStream(names, kLookups);
  uint64_t sum = 0;
  for (auto _ : state) {
    for (std::string_view name : stream) sum += ids.Intern(name);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_NameIdsKnownNames);

// The same stream into empty ids: the first line of each name numbers it.
void BM_NameIdsFillFromEmpty(benchmark::State& state) {
  const std::vector<std::string_view> stream =
      NameStream(BenchModel().source_nodes, kLookups);
  for (auto _ : state) {
    gather::NameIds ids;
    uint64_t sum = 0;
    for (std::string_view name : stream) sum += ids.Intern(name);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_NameIdsFillFromEmpty);

// A million distinct names, each met once: the cost of numbering a name.
void BM_NameIdsDistinctNames(benchmark::State& state) {
  std::vector<std::string> names;
  for (int i = 0; i < 1'000'000; ++i)
    names.push_back("2:" + std::to_string(5000 + i / 10000) + "/" +
                    std::to_string(i % 10000));
  for (auto _ : state) {
    gather::NameIds ids;
    uint64_t sum = 0;
    for (const std::string& name : names) sum += ids.Intern(name);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(BM_NameIdsDistinctNames);

}  // namespace
}  // namespace zorvikan::bench
