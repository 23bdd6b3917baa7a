// Threads kept for work that comes in rounds: each round runs one task on
// every thread of the pool at once, and the caller waits for the round to
// end. Threads start with the pool and end with it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zorvikan::platform {

// The CPUs this process may run on (its affinity mask: `taskset -c 0` gives
// 1), at least 1.
size_t UsableCpus();

class WorkerPool {
 public:
  // Starts up to `threads` threads; fewer when the system gives no more.
  explicit WorkerPool(size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  size_t size() const { return threads_.size(); }

  // Runs `task` on every thread of the pool and returns at once. `task` must
  // outlive the round. Only after Wait() may a new round start.
  void Start(const std::function<void()>& task);
  // Returns when every thread has finished the round's task.
  void Wait();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void()>* task_ = nullptr;
  uint64_t round_ = 0;
  size_t running_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zorvikan::platform
