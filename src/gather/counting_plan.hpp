// How the lines of a big log are counted: by how many threads, in regions of
// what size. A gathering run takes the machine's plan; tests make their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/line_reader.hpp"
#include "platform/worker_pool.hpp"

namespace zorvikan::gather {

// How many threads a big log is best counted with: one per CPU the process
// may run on, at most 8.
inline size_t CountingThreads() {
  // More threads than this, on a machine shared with other work, only wait
  // for each other and keep the calling thread, which takes every part,
  // from its core.
  constexpr size_t kMost = 8;
  return std::clamp<size_t>(platform::UsableCpus(), 1, kMost);
}

// Worker threads that the counters given one plan share: started when a log
// first needs them, ended with the last copy of the plan.
class CountingWorkers {
 public:
  platform::WorkerPool& Get(size_t threads) {
    if (!pool_) pool_.emplace(threads);
    return *pool_;
  }
  bool Running() const { return pool_.has_value(); }

 private:
  std::optional<platform::WorkerPool> pool_;
};

struct CountingPlan {
  // Threads in all, the calling one included.
  size_t threads = CountingThreads();
  // Bytes of a region, at most, and of the reading block of each part (read
  // 64 KiB at a time: the rest is touched only by a line that does not fit).
  // The first region is smaller, so that the calling thread has lines to
  // take soon.
  uint64_t region_bytes = uint64_t{1} << 20;
  uint64_t first_region_bytes = uint64_t{32} << 10;
  // The size regions of a log of a few megabytes shrink to, at the least.
  uint64_t smallest_region_bytes = uint64_t{128} << 10;
  size_t block_bytes = platform::LineReader::kDefaultBlock;
  // A log smaller than this is read by the calling thread alone while no
  // worker runs: timed whole runs had starting the pool 2-14 % slower for
  // logs of 1 to 3 MiB, from 4 % quicker to 10 % slower at 4 MiB and up to
  // 18 % quicker at 6 to 8 MiB, at 40-60 % more CPU time at every size.
  // Workers started for a log before pay from the second size: a busy hub's
  // 3-4 MB packet logs after its toss logs, 43 against 33 ms a run.
  uint64_t parallel_from = uint64_t{4} << 20;
  uint64_t parallel_with_workers_from = uint64_t{512} << 10;
  // A thread's dictionary of this many names and areas is left to the parts
  // counted with it, and the thread starts a new one: a busy hub's logs name
  // a few thousand, so theirs last the whole run, while a log of millions of
  // distinct names is never held whole by every thread.
  size_t renew_dictionary_at = size_t{1} << 14;
  // The workers start no region (but the next to be taken) while the parts
  // waiting to be taken have added this many names to their dictionaries.
  size_t most_pending_names = size_t{1} << 16;
  // The threads of the counters given this plan, who count one after the
  // other; without, each counter starts threads of its own.
  std::shared_ptr<CountingWorkers> workers = nullptr;
};

}  // namespace zorvikan::gather
