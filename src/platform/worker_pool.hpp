// Threads kept for work that comes in rounds: each round runs one task on
// every thread of the pool at once, and the caller waits for the round to
// end. Threads start with the pool and end with it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zorvikan::platform {

// The CPUs this process may run on (its affinity mask: `taskset -c 0` gives
// 1), at least 1.
size_t UsableCpus();

// Runs `run(part)` for every part from 0 to `count` - 1 at once: each part
// after the first on a thread of its own, as far as the system gives threads
// (none without `threaded`), and the first and every part no thread could be
// started for here, the later first. Returns once every part has ended.
template <typename Run>
void RunParts(size_t count, bool threaded, const Run& run) {
  std::vector<std::jthread> threads;
  size_t here = count;
  if (threaded && count > 1) {
    threads.reserve(count - 1);
    try {
      for (size_t part = count - 1; part > 0; --part) {
        threads.emplace_back([&run, part] { run(part); });
        here = part;
      }
    } catch (const std::system_error&) {
      // No more threads: the rest run here.
    }
  }
  for (size_t part = here; part-- > 0;) run(part);
}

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
