// sorane-server's reading dictionary (--readings FILE): read at start, and read again when the
// file changes, so that an edit applies to the requests after it without a restart.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "reading/user_readings.h"

namespace sorane {

class WatchedReadings {
 public:
  // How often Current() looks at the file at most.
  static constexpr std::chrono::milliseconds kLookEvery{1000};

  // Reads `path`. A failure (no file there, a folder, no permission, too large) says why and
  // names the file. Each bad line of this and every later read goes to `report`, one line
  // each ("FILE:LINE: what is wrong"), as do the reads that fail later.
  static Result<std::shared_ptr<WatchedReadings>> Open(
      const std::filesystem::path& path, std::function<void(const std::string&)> report);

  // The dictionary as it stands. At most every kLookEvery one caller looks at the file, and
  // reads it again when its size, modification time or identity changed: a file that is gone
  // means no dictionary; one that cannot be read leaves the last good one in use. Safe to call
  // from many threads at once; the dictionary handed out stays valid while it is held.
  std::shared_ptr<const UserReadings> Current();

  const std::filesystem::path& path() const { return path_; }

  // Makes the next Current() look at the file whatever the time (tests).
  void LookNow() { next_look_ = 0; }

 private:
  WatchedReadings(std::filesystem::path path, std::function<void(const std::string&)> report)
      : path_(std::move(path)), report_(std::move(report)) {}

  // Reads the file again when it changed since it was last seen.
  void Look();

  std::filesystem::path path_;
  std::function<void(const std::string&)> report_;
  std::mutex mutex_;  // guards current_ and seen_
  std::shared_ptr<const UserReadings> current_;
  struct stat seen_ {};
  bool have_seen_ = false;
  std::mutex look_mutex_;              // one looker at a time
  std::atomic<int64_t> next_look_{0};  // steady-clock milliseconds
};

}  // namespace sorane
