// A report's tally table: summing the records of one statistics file per
// name, alone and the whole way from the file's bytes.
#include <benchmark/benchmark.h>

#include "bench_inputs.hpp"
#include "reports/tally_table.hpp"
#include "store/record_file.hpp"
#include "support/fake_file_system.hpp"

namespace zorvikan::bench {
namespace {

constexpr size_t kRecords = 200'000;

// Echo records of the board's areas (and a few stored with a leading
// space), one network's worth of a report window.
std::vector<store::EchoTally> EchoRecords() {
  std::vector<std::string> areas;
  for (const BoardArea& area : BenchModel().areas) areas.push_back(area.name);
  const std::vector<std::string_view> stream = NameStream(areas, kRecords);
  std::vector<store::EchoTally> records;
  records.reserve(stream.size());
  for (size_t i = 0; i < stream.size(); ++i) {
    store::EchoTally record;
    record.Day = static_cast<int16_t>(15000 + i / 500);
    record.Count = static_cast<int16_t>(1 + i % 40);
    store::SetField(record.Area, i % 1000 == 0 ? " " + std::string(stream[i])
                                               : std::string(stream[i]));
    store::SetField(record.NetworkId, i % 5 == 0 ? "7" : "2");
    records.push_back(record);
  }
  return records;
}

void BM_TallyTableAdd(benchmark::State& state) {
  const std::vector<store::EchoTally> records = EchoRecords();
  for (auto _ : state) {
    reports::TallyTable table;
    for (const store::EchoTally& record : records)
      table.Add(store::FieldText(record.Area), record.Count);
    benchmark::DoNotOptimize(table.total());
  }
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * records.size()));
}
BENCHMARK(BM_TallyTableAdd);

// Decoding, the window and network tests, and the sums: a report's pass
// over vtraf2.dat.
void BM_BuildTallyTableFromRecords(benchmark::State& state) {
  const std::string bytes =
      store::RecordFile<store::EchoTally>::Encode(EchoRecords());
  testing::FakeFileSystem fs(testing::FakeFileSystem::Record::kNothing);
  fs.Create("vtraf2.dat", bytes);
  for (auto _ : state) {
    auto file = fs.OpenRandomIfExists("vtraf2.dat");
    if (!file || !*file) return state.SkipWithError("vtraf2.dat is missing");
    auto table = reports::BuildTallyTable(
        store::RecordFile<store::EchoTally>(**file), 15100, "2");
    benchmark::DoNotOptimize(table.ok());
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRecords));
}
BENCHMARK(BM_BuildTallyTableFromRecords);

}  // namespace
}  // namespace zorvikan::bench
