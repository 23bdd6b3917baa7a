// Summing tallies per name.
#include "reports/tally_table.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/worker_pool.hpp"
#include "store/types.hpp"

namespace zorvikan::reports {
namespace {

// The fewest records worth a thread of their own. Summed on one thread and
// in parts (median of 11 report runs over the first records of the
// benchmark board's vtraf2.dat), 200,000 records take 10.6 ms in one part
// and 8.3 ms in two, a million 29.5 ms in one and 11.4 ms in eight; 50,000
// take 6.5 ms in one part and more in any more.
constexpr uint64_t kRecordsPerPart = 100'000;

// A later part sums its records this many at a time, and looks between the
// stretches whether the parts have met too many names.
constexpr uint64_t kStretchRecords = 16'384;
// The names a later part may meet before the parts give way to one reading:
// a file of mostly distinct names would otherwise hold each name in a part's
// table and again in the merged one. Boards have a few thousand.
constexpr size_t kMostPartNames = 16'384;

size_t PartsFor(uint64_t records, size_t asked) {
  if (asked > 0) {
    return static_cast<size_t>(
        std::clamp<uint64_t>(asked, 1, std::max<uint64_t>(records, 1)));
  }
  const uint64_t most = std::min<size_t>(platform::UsableCpus(), 8);
  return static_cast<size_t>(
      std::clamp<uint64_t>(records / kRecordsPerPart, 1, most));
}

}  // namespace

void TallyTable::Append(const store::NameKey& key, std::string_view name_field,
                        std::string_view name, int64_t count) {
  index_.Insert(key, entries_.size());
  entries_.push_back(
      TallyEntry{fields_.Keep(name_field), count,
                 static_cast<uint32_t>(name.data() - name_field.data()),
                 static_cast<uint32_t>(name.size())});
}

void TallyTable::Merge(const TallyTable& later) {
  for (const TallyEntry& entry : later.entries()) Add(entry.name, entry.count);
}

platform::Result<TallyTable> SumInParts(uint64_t records, size_t parts,
                                        const SumPart& sum) {
  parts = PartsFor(records, parts);
  std::vector<TallyTable> tables(parts);
  std::vector<platform::Status> statuses(parts);
  std::vector<char> out_of_memory(parts, 0);
  std::atomic<bool> crowded = false;
  auto sum_part = [&](size_t part) {
    const uint64_t first = records * part / parts;
    const uint64_t end = records * (part + 1) / parts;
    try {
      if (part == 0) {
        statuses[0] = sum(tables[0], first, end);
        return;
      }
      for (uint64_t at = first; at < end; at += kStretchRecords) {
        if (crowded.load(std::memory_order_relaxed)) return;
        statuses[part] =
            sum(tables[part], at, std::min(end, at + kStretchRecords));
        if (!statuses[part]) return;
        if (tables[part].entries().size() > kMostPartNames) {
          crowded.store(true, std::memory_order_relaxed);
          return;
        }
      }
    } catch (const std::bad_alloc&) {
      out_of_memory[part] = 1;
    }
  };
  // Parts no thread could be started for are summed here.
  platform::RunParts(parts, true, sum_part);

  if (crowded) {
    // The first part's table goes on over the rest of the file alone, as one
    // reading would.
    tables.resize(1);
    if (out_of_memory[0] != 0) throw std::bad_alloc();
    if (!statuses[0]) return statuses[0].error();
    platform::Status rest = sum(tables[0], records / parts, records);
    if (!rest) return rest.error();
    return std::move(tables[0]);
  }
  for (size_t part = 0; part < parts; ++part) {
    if (out_of_memory[part] != 0) throw std::bad_alloc();
    if (!statuses[part]) return statuses[part].error();
  }
  for (size_t part = 1; part < parts; ++part) {
    tables[0].Merge(tables[part]);
    tables[part] = TallyTable();
  }
  return std::move(tables[0]);
}

}  // namespace zorvikan::reports
