// The daily count of requests to the reading service, kept in the counter file
// "devezazocounter.pref" whose modification day says which day the count belongs to.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sorane {

// The current time, behind an interface so that tests can set the day.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

// The machine's clock.
class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    return std::chrono::system_clock::now();
  }
};

// True when both times fall on the same year, month and day in local time.
bool SameLocalDay(std::chrono::system_clock::time_point a, std::chrono::system_clock::time_point b);

// Reads a line that is a whole decimal integer ("37", "-6", "37\r"); anything else reads as 0.
int32_t ParseCount(const std::string& line);

// The count, its limit and its file. Nothing is read or written until Load or Save.
class DailyQuota {
 public:
  static constexpr int32_t kLimit = 100;
  static constexpr const char* kFileName = "devezazocounter.pref";

  DailyQuota(std::filesystem::path counter_file, const Clock& clock)
      : gMyCounter_(std::move(counter_file)), clock_(clock) {}

  // Sets the count from the counter file when it was written today, else to 0. A missing or
  // unreadable file leaves the count as it is.
  void Load();

  // Writes the count as one line, replacing the file atomically. On failure the old file is
  // intact and the count in memory stays as it is.
  bool Save(std::string* error = nullptr) const;

  // One more request; saturates rather than overflowing.
  void CountRequest();

  int32_t gMyCounter_num() const { return gMyCounter_num_; }
  int32_t gMyCounter_limit() const { return kLimit; }
  const std::filesystem::path& gMyCounter() const { return gMyCounter_; }

  // "本日はあと" + (limit - count) + "回使用できます。", as shown under the help line.
  std::string LimitText() const;

 private:
  std::filesystem::path gMyCounter_;
  const Clock& clock_;
  int32_t gMyCounter_num_ = 0;
};

}  // namespace sorane
