// The work of answering requests, run on a pool of threads and handed out fairly among the
// connections that ask for it, so that a connection's requests wait behind its own and not
// behind everyone's: a client that keeps the engine busy with costly requests slows itself,
// and a new or modest one goes ahead of the queue.
//
// Fair queueing over engine time: each piece of work gets a start tag, the later of the
// scheduler's virtual time and what its connection has used so far, and an expected finish,
// its start plus its expected cost; the worker that frees up takes the piece with the earliest
// expected finish (ties in order of arrival), and the virtual time moves on to that piece's
// start. A connection is charged what its work really cost, so its next request starts that
// much later; a new connection starts at the virtual time, where the pieces of the connections
// that have had the least stand, and its piece goes ahead of theirs when it costs less.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace sorane {

class FairScheduler {
 public:
  // What a connection has used of the engine, in the scheduler's virtual seconds; each
  // connection keeps its own, touched only by its own work, one piece at a time.
  struct Share {
    double used = 0;
  };

  // Starts `workers` threads (at least 1).
  explicit FairScheduler(size_t workers);
  // Runs what is queued, then ends the threads.
  ~FairScheduler();
  FairScheduler(const FairScheduler&) = delete;
  FairScheduler& operator=(const FairScheduler&) = delete;

  // Queues `work` for `share`'s connection, expected to cost `expected_seconds`; it runs on a
  // worker, which then charges its real cost to `share` and only then lets `work` go, so that
  // a `work` that holds the owner of `share` keeps it alive for that. `work` must not throw.
  void Submit(Share& share, double expected_seconds, std::function<void()> work);

  // Pieces waiting for a worker, and workers at work (for the metrics).
  size_t queued() const;
  size_t busy() const;
  size_t workers() const { return threads_.size(); }

 private:
  struct Piece {
    double finish;   // expected
    uint64_t order;  // of arrival
    double start;
    Share* share;
    std::function<void()> work;
    bool operator>(const Piece& other) const {
      return finish != other.finish ? finish > other.finish : order > other.order;
    }
  };

  void Work();

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::priority_queue<Piece, std::vector<Piece>, std::greater<Piece>> queue_;
  double virtual_time_ = 0;
  uint64_t arrivals_ = 0;
  size_t busy_ = 0;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sorane
