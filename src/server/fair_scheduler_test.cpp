#include "server/fair_scheduler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorane {
namespace {

// One worker, held at a gate while the pieces are queued, then let go: the order they ran in.
class OneWorker {
 public:
  OneWorker() : scheduler_(1) {
    scheduler_.Submit(gate_share_, 0, [this] {
      std::unique_lock lock(mutex_);
      open_.wait(lock, [this] { return opened_; });
    });
  }
  void Add(FairScheduler::Share& share, double expected, std::string name, double cost = 0) {
    scheduler_.Submit(share, expected, [this, name, cost] {
      if (cost > 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(cost);
        while (std::chrono::steady_clock::now() < end) {
        }
      }
      std::lock_guard lock(mutex_);
      ran_.push_back(name);
      if (ran_.size() == awaited_) done_.notify_all();
    });
  }
  std::vector<std::string> Run(size_t pieces) {
    std::unique_lock lock(mutex_);
    awaited_ = pieces;
    opened_ = true;
    open_.notify_all();
    done_.wait(lock, [&] { return ran_.size() >= pieces; });
    return ran_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_, done_;
  bool opened_ = false;
  size_t awaited_ = 0;
  std::vector<std::string> ran_;
  FairScheduler::Share gate_share_;
  FairScheduler scheduler_;
};

// The queue is ordered by what each connection has used and what its piece is expected to
// cost, not by arrival: a connection that has used much waits behind one that has not.
TEST(FairSchedulerTest, AConnectionsWorkWaitsBehindItsOwnNotBehindEveryones) {
  struct Case {
    const char* name;
    double heavy_used, heavy_expected, light_used, light_expected;
    std::vector<std::string> order;
  } cases[] = {
      {"equal", 0, 0.001, 0, 0.001, {"heavy", "light"}},  // arrival decides
      {"heavy has used more", 0.5, 0.001, 0, 0.001, {"light", "heavy"}},
      {"heavy is expected to cost more", 0, 0.5, 0, 0.001, {"light", "heavy"}},
      {"light has used more than heavy costs", 0, 0.1, 0.2, 0.001, {"heavy", "light"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FairScheduler::Share heavy{c.heavy_used}, light{c.light_used};
    OneWorker worker;
    worker.Add(heavy, c.heavy_expected, "heavy");
    worker.Add(light, c.light_expected, "light");
    EXPECT_EQ(worker.Run(2), c.order);
  }
}

// A connection is charged what its work really cost: after a costly piece its next one goes
// behind a new connection's, whatever either expected.
TEST(FairSchedulerTest, RealCostIsChargedToTheConnection) {
  FairScheduler::Share heavy, fresh;
  {
    OneWorker worker;
    worker.Add(heavy, 0, "costly", 0.05);
    worker.Run(1);
  }
  EXPECT_GE(heavy.used, 0.05);
  OneWorker worker;
  worker.Add(heavy, 0, "heavy again");
  worker.Add(fresh, 0.01, "fresh");
  EXPECT_EQ(worker.Run(2), (std::vector<std::string>{"fresh", "heavy again"}));
}

// Many new connections, each with one costly piece, wait behind a new connection's modest
// one that comes while the first of them runs: the virtual time stays at the start they all
// share, rather than moving to the first one's end and putting the modest one behind them all.
TEST(FairSchedulerTest, ANewModestPieceGoesAheadOfManyNewCostlyOnes) {
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false, release = false;
  std::vector<std::string> ran;
  std::vector<FairScheduler::Share> costly(20);
  FairScheduler::Share modest;
  {
    FairScheduler scheduler(1);
    auto record = [&](const char* name) {
      std::lock_guard lock(mutex);
      ran.push_back(name);
    };
    scheduler.Submit(costly[0], 0.2, [&] {
      std::unique_lock lock(mutex);
      running = true;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    });
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return running; });
    }
    for (size_t i = 1; i < costly.size(); ++i) scheduler.Submit(costly[i], 0.2, [&] { record("costly"); });
    scheduler.Submit(modest, 0.0001, [&] { record("modest"); });
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
  }
  ASSERT_EQ(ran.size(), 20u);
  EXPECT_EQ(ran[0], "modest");
}

// Everything queued runs, on all the workers, before the scheduler ends.
TEST(FairSchedulerTest, EndsOnlyOnceAllWorkHasRun) {
  std::atomic<int> ran{0};
  std::vector<FairScheduler::Share> shares(8);
  {
    FairScheduler scheduler(3);
    EXPECT_EQ(scheduler.workers(), 3u);
    for (int i = 0; i < 200; ++i) {
      scheduler.Submit(shares[i % 8], 0.001, [&ran] { ++ran; });
    }
  }
  EXPECT_EQ(ran, 200);
}

}  // namespace
}  // namespace sorane
