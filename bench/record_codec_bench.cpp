// Decoding and encoding the statistics records, a block at a time as the
// record files read and append them.
#include <benchmark/benchmark.h>

#include <string>

#include "store/record_codec.hpp"
#include "store/record_file.hpp"

namespace zorvikan::bench {
namespace {

// The block size is taken from the echo record file and used for every record type, so the decode
// runs handle equal numbers of records, though their byte counts follow each layout's length.
// Input is prepared before the timed loops.
constexpr size_t kBlockRecords =
    store::RecordFile<store::EchoTally>::kBlockRecords;

template <typename Record>
std::string Block() {
  std::vector<Record> records(kBlockRecords);
  for (size_t i = 0; i < records.size(); ++i) {
    // The day must fit in 16 bits, which holds while the index stays at or below 17767. The counts
    // cycle from 0 to 39, so record 85 gets 5.
    records[i].Day = static_cast<int16_t>(15000 + i);
    records[i].Count = static_cast<int16_t>(i % 40);
    store::SetField(records[i].NetworkId, "12");
  }
  return store::RecordFile<Record>::Encode(records);
}

template <typename Record>
void BM_DecodeBlock(benchmark::State& state) {
  using Layout = store::RecordLayout<Record>;
  const std::string bytes = Block<Record>();
  for (auto _ : state) {
    int64_t sum = 0;
    // The bound tests the end of the record, not its start, so Decode is never handed a partial
    // one.
    for (size_t at = 0; at + Layout::kLength <= bytes.size();
         at += Layout::kLength) {
      const Record record = Layout::Decode(bytes.data() + at);
      // Using decoded fields in the sum gives the decoding a visible result, so it cannot be
      // dropped as dead code.
      sum += record.Count + static_cast<unsigned char>(record.NetworkId[0]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(
      static_cast<int64_t>(state.iterations() * kBlockRecords));
}
BENCHMARK_TEMPLATE(BM_DecodeBlock, store::SourceNodeTally);
BENCHMARK_TEMPLATE(BM_DecodeBlock, store::EchoTally);
BENCHMARK_TEMPLATE(BM_DecodeBlock, store::DestNodeTally);

template <typename Record>
void BM_EncodeBlock(benchmark::State& state) {
  const std::vector<Record> records(kBlockRecords);
  for (auto _ : state) {
    // Encode returns a new string, so its allocation is timed too.
    benchmark::DoNotOptimize(store::RecordFile<Record>::Encode(records));
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * kBlockRecords *
                           store::RecordLayout<Record>::kLength));
}
BENCHMARK_TEMPLATE(BM_EncodeBlock, store::EchoTally);

}  // namespace
}  // namespace zorvikan::bench
