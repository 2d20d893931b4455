#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

// A fixed number of threads and a bounded queue in front of them. A task that finds the queue
// full is not taken: the caller answers "busy" at once instead of letting waits pile up.
class WorkerPool {
 public:
  WorkerPool(int threads, std::size_t queue_limit);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False, and the task dropped, when `queue_limit` tasks are already waiting.
  bool TrySubmit(std::function<void()> task);
  // Finishes the queued tasks, then joins the threads. Later submissions are refused.
  void Stop();

  std::size_t Queued() const;
  std::size_t Busy() const;
  std::size_t QueueLimit() const { return queue_limit_; }

 private:
  void Run();

  const std::size_t queue_limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace server
