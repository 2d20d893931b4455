/*
 * Runs submitted tasks on a fixed set of threads that all loop in Run. TrySubmit puts a task in
 * the queue and wakes one thread, which takes it out under mutex_ and runs it unlocked. The queue,
 * the busy count and the stop flag are shared, so they are touched only with mutex_ held.
 */
#include "server/worker_pool.h"

#include <stdexcept>

namespace server {

WorkerPool::WorkerPool(int threads, std::size_t queue_limit) : queue_limit_(queue_limit) {
  if (threads < 1) throw std::invalid_argument("a worker pool needs at least one thread");
  threads_.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::TrySubmit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= queue_limit_) return false;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    // A repeated call, such as the destructor's after an explicit Stop, finds the vector empty and
    // leaves.
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

std::size_t WorkerPool::Queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::size_t WorkerPool::Busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void WorkerPool::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The predicate also covers a notification sent before this thread began waiting.
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to finish
      task = std::move(queue_.front());
      queue_.pop_front();
      ++busy_;
    }
    // Run without the lock, so other threads can submit or take work meanwhile.
    task();
    std::lock_guard lock(mutex_);
    --busy_;
  }
}

}  // namespace server
