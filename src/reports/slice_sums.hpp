// Summing one statistics file on several threads at once: each thread takes
// the next slice of records in turn into sums of its own, and the threads
// then add up their sums in pairs, so that the first ends with the file's.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <memory>
#include <new>
#include <vector>

#include "platform/error.hpp"
#include "platform/worker_pool.hpp"
#include "reports/range_tally.hpp"

namespace zorvikan::reports {

// Sums the records of a kind's file into `parts`, one set of sums a part
// (`Parts` holds std::unique_ptr<Sums>, each made by the caller), and leaves
// the file's sums in parts[0]; the later ones are emptied. Part p takes
// slices of `slice` records in turn (with one part the whole file is one
// slice), and then adds the parts after it in pairs: p + 1, p + 2, p + 4, ...
// while p is a multiple of twice the step (`Sums::Merge(const Sums&)`), so
// that every addition runs on the thread that built the sums it adds into.
// `sum(sums, bytes, records, number)` sums a block of whole records, the
// first of them record `number` + 1. Without `threaded` every part runs on
// the calling thread, as do those no thread could be started for. `read`
// gains the records read. Running out of memory in any part throws
// std::bad_alloc once every thread has ended.
template <typename Parts, typename Sum>
[[nodiscard]] platform::Status SumInSlices(BoardReader& board, Kind kind,
                                           uint64_t records, uint64_t slice,
                                           bool threaded, Parts& parts,
                                           const Sum& sum, uint64_t& read) {
  const size_t count = parts.size();
  const size_t length = FactsOf(kind).record_length;
  std::vector<platform::Status> statuses(count);
  std::vector<uint64_t> read_by(count, 0);
  std::vector<char> failed(count, 0);  // out of memory, or a later part was
  std::vector<std::unique_ptr<std::latch>> done;
  for (size_t part = 0; part < count; ++part)
    done.push_back(std::make_unique<std::latch>(1));
  if (count == 1) slice = std::max<uint64_t>(records, 1);
  std::atomic<uint64_t> next_slice{0};
  auto sum_part = [&](size_t part) {
    try {
      auto& sums = *parts[part];
      // Counted here and stored once: counters of the parts side by side
      // would share a cache line that every thread writes to.
      uint64_t summed = 0;
      while (statuses[part]) {
        const uint64_t first = slice * next_slice.fetch_add(1);
        if (first >= records && !(first == 0 && records == 0)) break;
        uint64_t number = first;
        // The last slice reads on to the end, whatever came meanwhile.
        const bool last = first + slice >= records;
        statuses[part] =
            board.ReadBlocks(kind, first, last ? ~uint64_t{0} : slice,
                             [&](const char* bytes, size_t size) {
                               const size_t n = size / length;
                               sum(sums, bytes, n, number);
                               number += n;
                             });
        summed += number - first;
        if (last) break;
      }
      read_by[part] = summed;
      for (size_t step = 1; part % (2 * step) == 0 && part + step < count;
           step *= 2) {
        done[part + step]->wait();
        if (failed[part + step] != 0) failed[part] = 1;
        if (failed[part] != 0 || !statuses[part]) continue;
        sums.Merge(*parts[part + step]);
        parts[part + step].reset();
      }
    } catch (const std::bad_alloc&) {
      failed[part] = 1;
    }
    done[part]->count_down();
  };
  // Parts no thread runs are summed here, the later first (a part waits for
  // later ones).
  platform::RunParts(count, threaded, sum_part);
  for (size_t part = 0; part < count; ++part) {
    if (!statuses[part]) return statuses[part].error();
  }
  if (failed[0] != 0) throw std::bad_alloc();
  for (uint64_t n : read_by) read += n;
  return platform::Status::Ok();
}

}  // namespace zorvikan::reports
