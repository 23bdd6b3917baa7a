// Fuzzes the record readers of the three statistics files and the rollback
// journal's parser over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gather/run_journal.hpp"
#include "store/record_file.hpp"
#include "support/fake_file_system.hpp"

namespace {

// Reads the same bytes as each of three record types, then as a rollback journal. The reader must
// visit exactly the whole records, and a journal that parses must survive being formatted and
// parsed again.
template <typename Record>
void ReadAll(const std::string& bytes) {
  zorvikan::testing::FakeFileSystem fs(
      zorvikan::testing::FakeFileSystem::Record::kNothing);
  fs.Create("vtraf.dat", bytes);
  auto file = fs.OpenRandom("vtraf.dat", zorvikan::platform::Access::ReadOnly);
  if (!file) __builtin_trap();
  zorvikan::store::RecordFile<Record> records(**file);
  uint64_t seen = 0;
  (void)records.ForEach([&](const Record&) { ++seen; });
  // Whole-number division leaves a partial record at the end uncounted: with a length of 26, 60
  // bytes must give 2 records.
  if (seen != bytes.size() / zorvikan::store::RecordLayout<Record>::kLength)
    __builtin_trap();
  if (seen > 0) (void)records.Read(seen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadAll<zorvikan::store::SourceNodeTally>(bytes);
  ReadAll<zorvikan::store::EchoTally>(bytes);
  ReadAll<zorvikan::store::DestNodeTally>(bytes);
  auto states = zorvikan::gather::RunJournal::Parse(bytes);
  // Bytes that do not parse are no failure. For those that do, the number of entries is compared,
  // not their contents.
  if (states) {
    auto again = zorvikan::gather::RunJournal::Parse(
        zorvikan::gather::RunJournal::Format(*states));
    if (!again || again->size() != states->size()) __builtin_trap();
  }
  return 0;
}
