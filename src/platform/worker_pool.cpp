// A pool of threads that run rounds of one task each.
#include "platform/worker_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace zorvikan::platform {

size_t UsableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  // The affinity call comes first because its count leaves out CPUs this process is barred from.
  // If it fails or counts none, the fallback below applies, where a 0 for "unknown" is raised to
  // 1.
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    const int count = CPU_COUNT(&cpus);
    if (count > 0) return static_cast<size_t>(count);
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(size_t threads) {
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Start(const std::function<void()>& task) {
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    // Counted from the threads that really started, so with an empty pool Wait() returns at once.
    running_ = threads_.size();
    ++round_;
  }
  start_.notify_all();
}

void WorkerPool::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
  task_ = nullptr;
}

void WorkerPool::Work() {
  // The number of the last round this thread ran. Comparing it with round_ lets a thread run a
  // round once, ignore spurious wakeups and still catch a round started before it first waited.
  uint64_t seen = 0;
  for (;;) {
    const std::function<void()>* task = nullptr;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return ending_ || round_ != seen; });
      if (ending_) return;
      seen = round_;
      task = task_;
    }
    (*task)();
    {
      std::lock_guard lock(mutex_);
      if (--running_ == 0) done_.notify_all();
    }
  }
}

}  // namespace zorvikan::platform
