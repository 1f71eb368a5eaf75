#include "command/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace sorane {
namespace {

// Sleeps longer for some tasks than for others, so that they finish out of order.
void Jitter(int task) {
  std::this_thread::sleep_for(std::chrono::microseconds(task * 7919 % 13 * 50));
}

TEST(OrderedWorkTest, ResultsComeBackInTheOrderOfTheTasks) {
  std::atomic<int> running{0}, most{0};
  OrderedWork<int, int> work(4, [&](size_t worker, int& task) {
    EXPECT_LT(worker, 4u);
    const int now = ++running;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    Jitter(task);
    --running;
    return task * 10;
  });
  int next_pushed = 0;
  for (int expected = 0; expected < 200; ++expected) {
    while (next_pushed < 200 && work.pending() < 16) work.Push(next_pushed++);
    EXPECT_EQ(work.Pop(), expected * 10);
  }
  EXPECT_EQ(work.pending(), 0u);
  EXPECT_GT(most, 1);  // side by side, not one at a time
}

TEST(OrderedWorkTest, AResultThatEndsTheRunStopsTheTasksAfterIt) {
  std::atomic<int> started_after{0};
  OrderedWork<int, int> work(
      3,
      [&](size_t, int& task) {
        if (task > 5) ++started_after;
        Jitter(task);
        return task;
      },
      [](const int& result) { return result == 5; });
  for (int task = 0; task <= 5; ++task) work.Push(task);
  for (int task = 0; task <= 5; ++task) EXPECT_EQ(work.Pop(), task);
  // Once task 5 has ended the run, tasks pushed after it are never started.
  for (int task = 6; task < 50; ++task) work.Push(task);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(started_after, 0);
}

TEST(OrderedWorkTest, AFaultComesBackInItsPlace) {
  OrderedWork<int, int> work(4, [](size_t, int& task) {
    Jitter(task);
    if (task == 3) throw std::runtime_error("fault at 3");
    return task;
  });
  for (int task = 0; task < 20; ++task) work.Push(task);
  for (int task = 0; task < 3; ++task) EXPECT_EQ(work.Pop(), task);
  try {
    work.Pop();
    ADD_FAILURE() << "no fault";
  } catch (const std::runtime_error& fault) {
    EXPECT_STREQ(fault.what(), "fault at 3");
  }
}

TEST(OrderedWorkTest, EndsWithTasksStillWaiting) {
  std::atomic<int> done{0};
  {
    OrderedWork<int, int> work(2, [&](size_t, int& task) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ++done;
      return task;
    });
    for (int task = 0; task < 1000; ++task) work.Push(task);
    EXPECT_EQ(work.Pop(), 0);
  }  // drops what has not started and waits for what has
  EXPECT_LT(done, 1000);
}

}  // namespace
}  // namespace sorane
