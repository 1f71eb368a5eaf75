// The daily count of requests to the reading service, kept in the counter file
// "devezazocounter.pref" whose modification day says which day the count belongs to.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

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
//
// Several runs may count at once (the window and sorane-ruby, or two sorane-ruby): each save
// reads the file, adds the requests counted here since this object last read or wrote it, and
// writes the sum, under a lock on a file of its own beside the counter file (kLockFileName,
// never the counter file itself). While nobody else writes, that is the count in memory.
class DailyQuota {
 public:
  static constexpr int32_t kLimit = 100;
  static constexpr const char* kFileName = "devezazocounter.pref";
  static constexpr const char* kLockFileName = ".devezazocounter.pref.lock";

  DailyQuota(std::filesystem::path counter_file, const Clock& clock)
      : gMyCounter_(std::move(counter_file)), clock_(clock) {}

  // Sets the count from the counter file when it was written today, else to 0. A missing or
  // unreadable file leaves the count as it is; one that exists but cannot be read (not a
  // regular file, over kMaxPreferenceBytes) is a failure that says why, a missing one is not.
  Result<void> Load();

  // Adds the requests counted since the last Load or Save to the count on file and writes the
  // sum as one line, replacing the file atomically; the count becomes that sum. On failure the
  // old file is intact and the count in memory stays as it is, to be saved next time.
  Result<void> Save();

  // One more request; saturates rather than overflowing.
  void CountRequest();

  int32_t gMyCounter_num() const { return gMyCounter_num_; }
  int32_t gMyCounter_limit() const { return kLimit; }
  const std::filesystem::path& gMyCounter() const { return gMyCounter_; }
  // Requests counted since the last Load or Save.
  int32_t unsaved() const { return unsaved_; }

  // "本日はあと" + (limit - count, at least 0) + "回使用できます。", as shown under the help line.
  std::string LimitText() const;

 private:
  // One version of the counter file: a save replaces the file, so a new inode or time means
  // that someone else wrote it.
  struct Version {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    int64_t mtime_ns = 0;
    friend bool operator==(const Version&, const Version&) = default;
  };
  static Version VersionOf(const struct stat* info);

  std::filesystem::path gMyCounter_;
  const Clock& clock_;
  int32_t gMyCounter_num_ = 0;
  // The count as last read or written here, and the requests counted since.
  int32_t synced_ = 0;
  int32_t unsaved_ = 0;
  // The version last read or written here; none before the first Load or Save.
  std::optional<Version> version_;
};

}  // namespace sorane
