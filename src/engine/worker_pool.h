// Workers kept for reuse, each used by one thread at a time: the engine's taggers, lattices
// and the words they have worked out live in them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sorane {

template <class Worker>
class WorkerPool {
 public:
  // `make` creates a worker when every existing one is busy.
  explicit WorkerPool(std::function<std::unique_ptr<Worker>()> make) : make_(std::move(make)) {}

  // A worker taken from the pool for one call, given back when the lease ends.
  class Lease {
   public:
    explicit Lease(const WorkerPool& pool) : pool_(pool) {
      {
        std::lock_guard<std::mutex> lock(pool_.mutex_);
        if (!pool_.idle_.empty()) {
          worker_ = std::move(pool_.idle_.back());
          pool_.idle_.pop_back();
        }
      }
      if (!worker_) worker_ = pool_.make_();
    }
    ~Lease() {
      std::lock_guard<std::mutex> lock(pool_.mutex_);
      pool_.idle_.push_back(std::move(worker_));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Worker& worker() { return *worker_; }

   private:
    const WorkerPool& pool_;
    std::unique_ptr<Worker> worker_;
  };

  // Calls `fn` on each idle worker (those leased at the moment are left alone).
  template <class Fn>
  void ForEachIdle(Fn fn) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::unique_ptr<Worker>& worker : idle_) fn(*worker);
  }

 private:
  std::function<std::unique_ptr<Worker>()> make_;
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<Worker>> idle_;
};

}  // namespace sorane
