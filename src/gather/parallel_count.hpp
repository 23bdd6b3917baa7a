// Counting a big log with several threads. The log is cut into regions of a
// fixed size that begin at line starts; worker threads read the regions, each
// with a reader of its own, and turn each one's lines into a part: the names
// met, in a dictionary of the part's own, and one small event per counted
// line. The calling thread takes the parts one after the other in the order
// of the log while the workers read on, so that whatever hangs on the order
// of the lines (which name comes first, which network file is read when,
// which error is met first) comes out as if one thread had read the log from
// its start to its end.
//
// The workers run at most a few regions ahead of the parts taken, so the
// events waiting stay few whatever the size of the log. A log that cannot be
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

// Counts logs into parts of type Part, which has:
//   void BeginRegion();                       before each region it counts
//   platform::Status CountLine(std::string_view);
// A part keeps its dictionary from one region to the next; the caller's
// `take` (a platform::Status(Part&)) takes the events collected so far and
// leaves the part ready for more.
template <typename Part>
class ParallelLineCounter {
 public:
  explicit ParallelLineCounter(const CountingPlan& plan) : plan_(plan) {}

  // Counts `log` and hands its parts to `take` in the order of the log.
  // Stops at the first error in that order: an error that `take` returns,
  // or a read error once the lines before it are taken.
  template <typename Take>
  [[nodiscard]] platform::Status Count(platform::InputFile& log, Take&& take) {
    const std::optional<uint64_t> size = log.SharedSize();
    if (size && plan_.threads >= 2 && *size >= plan_.parallel_from) {
      Prepare();
      if (pool_->size() > 0) return CountInRegions(log, *size, take);
    }
    return CountInOrder(log, take);
  }

 private:
  struct Slot {
    Part part;
    std::unique_ptr<char[]> block;
    platform::Status read;
    uint64_t region = 0;  // the region the slot's part last counted
    bool counted = false;
  };

  template <typename Take>
  platform::Status CountInOrder(platform::InputFile& log, Take& take) {
    if (slots_.empty()) slots_.resize(1);
    Part& part = slots_.front().part;
    part.BeginRegion();
    platform::LineReader reader(log);
    // The part is taken whenever the reader has handed out all it holds, so
    // that the lines of a log still being written show before the reader
    // waits for more.
    platform::Status read = reader.ForEachLine(
        [&part](std::string_view line) { return part.CountLine(line); },
        [&] { return take(part); });
    if (!read) return read;
    return take(part);
  }

  // Slots for a few regions per worker, so that the workers read on while
  // the calling thread takes a slow part (the first, whose every name is
  // new and needs its network looked up).
  static constexpr size_t kSlotsPerWorker = 4;
  static constexpr uint64_t kRegionsPerWorker = 3;
  void Prepare() {
    if (pool_) return;
    pool_.emplace(plan_.threads - 1);
    const size_t slots = std::max<size_t>(2, kSlotsPerWorker * pool_->size());
    if (slots_.size() < slots) slots_.resize(slots);
    for (Slot& slot : slots_) {
      if (!slot.block) {
        slot.block = std::make_unique_for_overwrite<char[]>(plan_.block_bytes);
      }
    }
  }

  template <typename Take>
  platform::Status CountInRegions(platform::InputFile& log, uint64_t size,
                                  Take& take) {
    const uint64_t first = std::min(plan_.first_region_bytes, size);
    // A log of a few megabytes still gives every worker a few regions.
    const uint64_t region_bytes = std::clamp<uint64_t>(
        (size - first) / (kRegionsPerWorker * pool_->size()),
        std::min(plan_.smallest_region_bytes, plan_.region_bytes),
        plan_.region_bytes);
    const uint64_t regions =
        1 + (size - first + region_bytes - 1) / region_bytes;
    const size_t slots = slots_.size();
    // The calling thread counts the small first region itself before the
    // workers start on the next ones: its first take waits for no thread
    // to start, and no other thread competes with it meanwhile.
    std::atomic<uint64_t> next{1};
    uint64_t taken = 0;  // guarded by mutex_
    bool stop = false;   // guarded by mutex_
    for (Slot& slot : slots_) slot.counted = false;

    auto count = [&](uint64_t region) {
      Slot& slot = slots_[region % slots];
      const uint64_t begin =
          region == 0 ? 0 : first + (region - 1) * region_bytes;
      // The last region goes on to wherever the file ends by then.
      const uint64_t end =
          region + 1 == regions ? ~uint64_t{0} : first + region * region_bytes;
      slot.part.BeginRegion();
      slot.read = parallel_count::CountRegion(
          log, begin, end, slot.part, slot.block.get(), plan_.block_bytes);
      {
        std::lock_guard lock(mutex_);
        slot.region = region;
        slot.counted = true;
      }
      counted_.notify_all();
    };
    // Each worker takes the next region whose slot is free, that is, whose
    // slot's last part has been taken.
    const std::function<void()> work = [&] {
      for (;;) {
        const uint64_t region = next.fetch_add(1);
        if (region >= regions) return;
        {
          std::unique_lock lock(mutex_);
          freed_.wait(lock, [&] { return stop || taken + slots > region; });
          if (stop) return;
        }
        count(region);
      }
    };

    count(0);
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
      {
        std::lock_guard lock(mutex_);
        slot.counted = false;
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
  std::optional<platform::WorkerPool> pool_;
  std::mutex mutex_;
  std::condition_variable counted_;
  std::condition_variable freed_;
};

}  // namespace zorvikan::gather
