// Work done on a pool of threads and taken back in the order it was given: the ruby command's
// lookups of many items run side by side while the hand-overs stay in item order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace sorane {

// Tasks go in with Push, in order; each runs on one of the workers as `work(worker, task)`, with
// the worker's number (0..workers-1) so that it can use what that worker alone owns; Pop gives
// the results back in the order of the tasks, waiting for the oldest. Nothing is shared between
// two tasks but what `work` shares itself.
//
// A result for which `ends` holds ends the run at its task: no task after it is started any more
// (tasks already running finish, and their results are dropped), and the caller must pop no
// result after it. A task whose work throws ends the run the same way, and Pop rethrows its
// exception in its place in the order. The destructor drops every task not yet started and waits
// for the running ones, so that an exception on the caller's side (a refused hand-over) leaves
// no thread behind.
template <class Task, class Result>
class OrderedWork {
 public:
  OrderedWork(size_t workers, std::function<Result(size_t worker, Task& task)> work,
              std::function<bool(const Result&)> ends = {})
      : work_(std::move(work)), ends_(std::move(ends)) {
    threads_.reserve(workers);
    for (size_t w = 0; w < workers; ++w) threads_.emplace_back([this, w] { Serve(w); });
  }
  ~OrderedWork() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      queue_.clear();
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // The tasks pushed and not yet popped.
  size_t pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
  }

  // Adds the next task; its result comes after those of the tasks pushed before it.
  void Push(Task task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const size_t sequence = first_ + slots_.size();
      slots_.push_back(Slot{std::move(task), std::nullopt, nullptr, false});
      queue_.push_back(sequence);
    }
    work_ready_.notify_one();
  }

  // The result of the oldest task not yet popped, once it is done; rethrows what its work
  // threw. Pitfall: the oldest task must not have been cancelled.
  Result Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    result_ready_.wait(lock, [this] { return slots_.front().done; });
    Slot slot = std::move(slots_.front());
    slots_.pop_front();
    ++first_;
    lock.unlock();
    if (slot.fault) std::rethrow_exception(slot.fault);
    return std::move(*slot.result);
  }

 private:
  struct Slot {
    Task task;
    std::optional<Result> result;
    std::exception_ptr fault;
    bool done;
  };

  void Serve(size_t worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;  // closing
      const size_t sequence = queue_.front();
      queue_.pop_front();
      if (sequence > last_wanted_) continue;
      // Slots live in a deque that only grows at its back and shrinks at its front past done
      // slots, so this one stays where it is while the lock is released.
      Slot& slot = slots_[sequence - first_];
      lock.unlock();
      std::optional<Result> result;
      std::exception_ptr fault;
      try {
        result.emplace(work_(worker, slot.task));
      } catch (...) {
        fault = std::current_exception();
      }
      lock.lock();
      if ((fault || (ends_ && ends_(*result))) && sequence < last_wanted_) last_wanted_ = sequence;
      slot.result = std::move(result);
      slot.fault = fault;
      slot.done = true;
      result_ready_.notify_all();
    }
  }

  std::function<Result(size_t, Task&)> work_;
  std::function<bool(const Result&)> ends_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_, result_ready_;
  std::deque<Slot> slots_;    // the tasks not yet popped, oldest first
  std::deque<size_t> queue_;  // the sequence numbers of the tasks not yet started
  size_t first_ = 1;          // the sequence number of slots_.front()
  size_t last_wanted_ = static_cast<size_t>(-1);  // the task that ended the run, if any
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sorane
