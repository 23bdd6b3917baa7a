// Counting a big log with several threads. The log is cut into regions that
// begin at line starts (small ones first, then up to a fixed size); worker
// threads read the regions, each with a reader of its own, and turn each
// one's lines into a part: the names met, numbered in a dictionary that each
// thread keeps, one small event per counted line and the lines counted by
// name. The calling thread takes the parts one after the other in the order
// of the log while the workers read on, so that whatever hangs on the order
// of the lines (which name comes first, which network file is read when,
// which error is met first) comes out as if one thread had read the log from
// its start to its end.
//
// The workers run at most a few regions ahead of the parts taken, so the
// events waiting stay few whatever the size of the log. A log of millions of
// distinct names keeps them in bounds too: a dictionary that has grown
// large is left to the parts counted with it, and its thread starts a new
// one; and the workers wait while the parts not taken yet hold many new
// names. A log that cannot be
// read at an offset (not a regular file), or a small one, is read by the
// calling thread alone, its part taken after each block it reads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gather/counting_plan.hpp"
#include "platform/error.hpp"
#include "platform/file_system.hpp"
#include "platform/line_reader.hpp"
#include "platform/worker_pool.hpp"

namespace zorvikan::gather {

namespace parallel_count {

// Reads a shared file in order from an offset, with ReadAt, so that several
// readers can go through one open file at once.
class SharedFileCursor final : public platform::InputFile {
 public:
  SharedFileCursor(platform::InputFile& file, uint64_t offset)
      : file_(file), offset_(offset) {}
  platform::Result<size_t> Read(char* buffer, size_t size) override {
    platform::Result<size_t> got = file_.ReadAt(offset_, buffer, size);
    if (got) offset_ += *got;
    return got;
  }
  const std::string& path() const override { return file_.path(); }

 private:
  platform::InputFile& file_;
  uint64_t offset_;
};

// Hands the lines that begin at `begin` or later and before `end` to
// `part.CountLine`. A line begins at 0 or after a line feed: the reader starts
// one byte early and passes over the line that byte belongs to, which an
// earlier region counts.
template <typename Part>
platform::Status CountRegion(platform::InputFile& log, uint64_t begin,
                             uint64_t end, Part& part, char* block,
                             size_t block_bytes) noexcept {
  try {
    if (begin >= end) return platform::Status::Ok();
    const uint64_t origin = begin == 0 ? 0 : begin - 1;
    SharedFileCursor cursor(log, origin);
    platform::LineReader reader(cursor, block, block_bytes);
    auto skip = [](std::string_view) { return platform::Status::Ok(); };
    if (begin > 0) {
      if (platform::Status s = reader.ForEachLineBefore(1, skip); !s) return s;
    }
    const uint64_t stop = end == ~uint64_t{0} ? end : end - origin;
    return reader.ForEachLineBefore(
        stop, [&part](std::string_view line) { return part.CountLine(line); });
  } catch (const std::bad_alloc&) {
    return platform::MakeError(platform::kOutOfMemory, log.path(),
                               "while counting");
  } catch (const std::exception& e) {
    return platform::MakeError(platform::kPathFileAccessError, log.path(),
                               e.what());
  }
}

}  // namespace parallel_count

// Counts logs into parts of type Part, whose names go in a dictionary kept
// by each thread from one region (and one log) to the next:
//   using Dictionary = ...;          default-constructible, with size()
//   void BeginRegion(Dictionary&);   before each region it counts
//   platform::Status CountLine(std::string_view);
//   void EndRegion();                after it, and before each take
// Each dictionary is used by one thread at a time, and the parts counted
// with one dictionary are taken in the order they were counted. The caller's
// `take` (a platform::Status(Part&)) takes the events collected so far and
// leaves the part ready for more.
template <typename Part>
class ParallelLineCounter {
 public:
  explicit ParallelLineCounter(const CountingPlan& plan) : plan_(plan) {}

  // Frees what the counting holds (the parts, the blocks and the
  // dictionaries), keeping the threads; counting again starts afresh.
  void Release() {
    slots_.clear();
    slots_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
    dictionaries_.clear();
    dictionaries_.shrink_to_fit();
  }

  // Counts `log` and hands its parts to `take` in the order of the log.
  // Stops at the first error in that order: an error that `take` returns,
  // or a read error once the lines before it are taken.
  template <typename Take>
  [[nodiscard]] platform::Status Count(platform::InputFile& log, Take&& take) {
    const std::optional<uint64_t> size = log.SharedSize();
    const bool running = pool_ || (plan_.workers && plan_.workers->Running());
    if (size && plan_.threads >= 2 &&
        *size >= (running ? plan_.parallel_with_workers_from
                          : plan_.parallel_from)) {
      Prepare();
      if (pool_->size() > 0) return CountInRegions(log, *size, take);
    }
    return CountInOrder(log, take);
  }

 private:
  // The dictionary of the calling thread is the first; each worker has one
  // of its own.
  using Dictionary = typename Part::Dictionary;

  struct Slot {
    Part part;
    // The dictionary the part last counted with, kept for it until it is
    // taken, even when its thread has gone on to a new one.
    std::shared_ptr<Dictionary> dictionary;
    platform::Status read;
    uint64_t region = 0;  // the region the slot's part last counted
    size_t added = 0;     // the names its region added to the dictionary
    bool counted = false;
  };

  // A new dictionary in place of `dictionary` when it has grown large.
  void Renew(std::shared_ptr<Dictionary>& dictionary) const {
    if (dictionary->size() >= plan_.renew_dictionary_at)
      dictionary = std::make_shared<Dictionary>();
  }
  // Begins the slot's region on a thread of the pool, which lets nothing be
  // thrown. The part begins whatever happens, so that it can be ended and
  // taken; a failure is the region's read error.
  platform::Status BeginOnWorker(Slot& slot,
                                 std::shared_ptr<Dictionary>& dictionary,
                                 const platform::InputFile& log) noexcept {
    bool renewed = true;
    try {
      Renew(dictionary);
    } catch (const std::bad_alloc&) {
      renewed = false;  // the old dictionary stays
    }
    slot.dictionary = dictionary;
    try {
      slot.part.BeginRegion(*dictionary);
    } catch (const std::bad_alloc&) {
      renewed = false;
    }
    if (renewed) return platform::Status::Ok();
    return platform::MakeError(platform::kOutOfMemory, log.path(),
                               "while counting");
  }
  std::shared_ptr<Dictionary>& DictionaryAt(size_t index) {
    while (dictionaries_.size() <= index)
      dictionaries_.push_back(std::make_shared<Dictionary>());
    return dictionaries_[index];
  }

  template <typename Take>
  platform::Status CountInOrder(platform::InputFile& log, Take& take) {
    if (slots_.empty()) slots_.resize(1);
    Slot& slot = slots_.front();
    Part& part = slot.part;
    std::shared_ptr<Dictionary>& dictionary = DictionaryAt(0);
    slot.dictionary = dictionary;
    part.BeginRegion(*dictionary);
    platform::LineReader reader(log);
    // The part is taken whenever the reader has handed out all it holds, so
    // that the lines of a log still being written show before the reader
    // waits for more. A dictionary grown large is replaced there, the part
    // beginning anew with the next line.
    platform::Status read = reader.ForEachLine(
        [&part](std::string_view line) { return part.CountLine(line); },
        [&] {
          part.EndRegion();
          platform::Status taken = take(part);
          if (taken.ok() && dictionary->size() >= plan_.renew_dictionary_at) {
            Renew(dictionary);
            slot.dictionary = dictionary;
            part.BeginRegion(*dictionary);
          }
          return taken;
        });
    if (!read) return read;
    part.EndRegion();
    return take(part);
  }

  // Slots for a few regions per worker, so that the workers read on while
  // the calling thread takes a slow part (the first, whose every name is
  // new and needs its network looked up): on a hub's log of some 40 MB,
  // most of the log is counted by the time those lookups end.
  static constexpr size_t kSlotsPerWorker = 4;
  static constexpr uint64_t kRegionsPerWorker = 3;
  void Prepare() {
    if (!pool_) {
      pool_ = plan_.workers ? &plan_.workers->Get(plan_.threads - 1)
                            : &own_pool_.emplace(plan_.threads - 1);
    }
    const size_t slots = std::max<size_t>(2, kSlotsPerWorker * pool_->size());
    if (slots_.size() < slots) slots_.resize(slots);
    // A part holds names only through its dictionary, so a thread reads
    // every region it counts into one block of its own.
    while (blocks_.size() <= pool_->size()) {
      blocks_.push_back(
          std::make_unique_for_overwrite<char[]>(plan_.block_bytes));
    }
  }

  template <typename Take>
  platform::Status CountInRegions(platform::InputFile& log, uint64_t size,
                                  Take& take) {
    const uint64_t first = std::min(plan_.first_region_bytes, size);
    // A log of a few megabytes still gives every worker a few regions.
    const uint64_t region_bytes = std::max<uint64_t>(
        1, std::clamp<uint64_t>(
               (size - first) / (kRegionsPerWorker * pool_->size()),
               std::min(plan_.smallest_region_bytes, plan_.region_bytes),
               plan_.region_bytes));
    // Where each region begins. The regions after the first double in size
    // up to region_bytes, so that the calling thread, done with the first,
    // soon finds the next counted.
    starts_.assign(1, 0);
    for (uint64_t at = first, step = std::max<uint64_t>(first, 1); at < size;
         step = std::min(2 * step, region_bytes)) {
      starts_.push_back(at);
      at += std::min(2 * step, region_bytes);
    }
    const uint64_t regions = starts_.size();
    const size_t slots = slots_.size();
    // The calling thread counts the small first region itself before the
    // workers start on the next ones: its first take waits for no thread
    // to start, and no other thread competes with it meanwhile.
    std::atomic<uint64_t> next{1};
    uint64_t taken = 0;  // guarded by mutex_
    bool stop = false;   // guarded by mutex_
    size_t pending = 0;  // guarded by mutex_: names added by parts not taken
    for (Slot& slot : slots_) slot.counted = false;

    auto count = [&](uint64_t region, std::shared_ptr<Dictionary>& dictionary,
                     char* block) {
      Slot& slot = slots_[region % slots];
      const uint64_t begin = starts_[region];
      // The last region goes on to wherever the file ends by then.
      const uint64_t end =
          region + 1 == regions ? ~uint64_t{0} : starts_[region + 1];
      slot.read = BeginOnWorker(slot, dictionary, log);
      const size_t before = slot.dictionary->size();
      if (slot.read.ok()) {
        slot.read = parallel_count::CountRegion(log, begin, end, slot.part,
                                                block, plan_.block_bytes);
      }
      slot.part.EndRegion();
      const size_t added = slot.dictionary->size() - before;
      {
        std::lock_guard lock(mutex_);
        slot.region = region;
        slot.added = added;
        pending += added;
        slot.counted = true;
      }
      counted_.notify_all();
    };
    // Each worker takes the next region whose slot is free, that is, whose
    // slot's last part has been taken.
    std::atomic<size_t> next_thread{1};
    for (size_t i = 0; i <= pool_->size(); ++i) DictionaryAt(i);
    const std::function<void()> work = [&] {
      const size_t thread = next_thread.fetch_add(1);
      std::shared_ptr<Dictionary>& dictionary = dictionaries_[thread];
      char* const block = blocks_[thread].get();
      for (;;) {
        const uint64_t region = next.fetch_add(1);
        if (region >= regions) return;
        {
          std::unique_lock lock(mutex_);
          freed_.wait(lock, [&] {
            return stop ||
                   (taken + slots > region &&
                    (pending < plan_.most_pending_names || region == taken));
          });
          if (stop) return;
        }
        count(region, dictionary, block);
      }
    };

    count(0, dictionaries_[0], blocks_[0].get());
    pool_->Start(work);
    platform::Status status;
    for (uint64_t region = 0; region < regions && status.ok(); ++region) {
      Slot& slot = slots_[region % slots];
      {
        std::unique_lock lock(mutex_);
        counted_.wait(lock,
                      [&] { return slot.counted && slot.region == region; });
      }
      try {
        status = take(slot.part);
      } catch (...) {
        // The workers stop before what they work on goes.
        {
          std::lock_guard lock(mutex_);
          stop = true;
        }
        freed_.notify_all();
        pool_->Wait();
        throw;
      }
      if (status.ok()) status = slot.read;
      // A dictionary its thread has left goes with its last part.
      slot.dictionary.reset();
      {
        std::lock_guard lock(mutex_);
        slot.counted = false;
        pending -= slot.added;
        taken = region + 1;
        if (!status.ok()) stop = true;
      }
      freed_.notify_all();
    }
    pool_->Wait();
    return status;
  }

  CountingPlan plan_;
  std::vector<Slot> slots_;
  std::vector<std::shared_ptr<Dictionary>> dictionaries_;
  // The reading block of each thread, the calling one's first.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<uint64_t> starts_;  // of the regions of the log counted
  std::optional<platform::WorkerPool> own_pool_;
  platform::WorkerPool* pool_ = nullptr;  // the plan's or its own
  std::mutex mutex_;
  std::condition_variable counted_;
  std::condition_variable freed_;
};

}  // namespace zorvikan::gather
