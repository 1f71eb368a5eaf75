#include "server/fair_scheduler.h"

#include <algorithm>
#include <chrono>

namespace sorane {

FairScheduler::FairScheduler(size_t workers) {
  for (size_t i = 0; i < std::max<size_t>(1, workers); ++i) threads_.emplace_back([this] { Work(); });
}

FairScheduler::~FairScheduler() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FairScheduler::Submit(Share& share, double expected_seconds, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    const double start = std::max(virtual_time_, share.used);
    queue_.push({start + std::max(0.0, expected_seconds), arrivals_++, start, &share,
                 std::move(work)});
  }
  ready_.notify_one();
}

size_t FairScheduler::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

size_t FairScheduler::busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void FairScheduler::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ready_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, and nothing left to run
    // priority_queue gives only a const top: the piece is copied out, its work moved.
    Piece piece = std::move(const_cast<Piece&>(queue_.top()));
    queue_.pop();
    virtual_time_ = std::max(virtual_time_, piece.start);
    ++busy_;
    lock.unlock();
    const auto began = std::chrono::steady_clock::now();
    piece.work();
    const double cost =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    lock.lock();
    --busy_;
    piece.share->used = std::max(piece.share->used, piece.start + cost);
    // The work, and whatever it holds, goes outside the lock.
    lock.unlock();
    piece.work = nullptr;
    lock.lock();
  }
}

}  // namespace sorane
