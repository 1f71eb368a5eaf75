// For tests: a clock that says what the test sets, and a time that is safe to shift by days.
#pragma once

#include <chrono>
#include <ctime>

#include "store/daily_quota.h"

namespace sorane::testing {

// Answers `now`, which the test may change at any time.
class FixedClock : public Clock {
 public:
  FixedClock() = default;
  explicit FixedClock(std::chrono::system_clock::time_point at) : now(at) {}
  std::chrono::system_clock::time_point Now() const override { return now; }

  std::chrono::system_clock::time_point now;
};

// Noon today, local time, so that shifting by whole days never crosses a daylight-saving edge.
inline std::chrono::system_clock::time_point LocalNoon() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_hour = 12;
  tm.tm_min = tm.tm_sec = 0;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace sorane::testing
