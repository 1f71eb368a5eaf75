// sorane-server's reading dictionary (--readings FILE): read at start, and read again by a
// thread of its own when the file changes, so that an edit applies to the requests after it
// without a restart, and no request ever waits for the file.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"
#include "reading/user_readings.h"

namespace sorane {

class WatchedReadings {
 public:
  // How often the file is looked at.
  static constexpr std::chrono::milliseconds kLookEvery{1000};

  // Reads `path` (as a FILE named on a command line, so a FIFO read to its end too) and starts
  // looking at it every `look_every`. A failure (no file there, a folder, no permission, too
  // large) says why and names the file. Each bad line of this and every later read goes to
  // `report`, one line each ("FILE:LINE: what is wrong"), as do the reads that fail later.
  static Result<std::shared_ptr<WatchedReadings>> Open(
      const std::filesystem::path& path, std::function<void(const std::string&)> report,
      std::chrono::milliseconds look_every = kLookEvery);

  // Stops looking (waits for a look under way).
  ~WatchedReadings();
  WatchedReadings(const WatchedReadings&) = delete;
  WatchedReadings& operator=(const WatchedReadings&) = delete;

  // The dictionary as it stands; never touches the file. Safe to call from many threads at
  // once; the dictionary handed out stays valid while it is held.
  std::shared_ptr<const UserReadings> Current() const {
    std::lock_guard lock(current_mutex_);
    return current_;
  }

  const std::filesystem::path& path() const { return path_; }

  // Looks at the file now, on the calling thread, as the watching thread does: reads it again
  // when its size, modification time or identity changed, and only when it is a regular file
  // (a FIFO or a device put in its place is never opened). A file that is gone means no
  // dictionary; one that cannot be read leaves the last good one in use.
  void LookNow();

 private:
  WatchedReadings(std::filesystem::path path, std::function<void(const std::string&)> report)
      : path_(std::move(path)), report_(std::move(report)) {}

  void Watch(std::chrono::milliseconds look_every);
  void Replace(std::shared_ptr<const UserReadings> readings);

  std::filesystem::path path_;
  std::function<void(const std::string&)> report_;
  // A lock held only to copy or swap the pointer (std::atomic<std::shared_ptr> of this
  // library locks as well, in a way ThreadSanitizer cannot follow).
  mutable std::mutex current_mutex_;
  std::shared_ptr<const UserReadings> current_;
  std::mutex look_mutex_;  // one look at a time; guards seen_ and have_seen_
  struct stat seen_ {};
  bool have_seen_ = false;
  std::mutex stop_mutex_;
  std::condition_variable stop_changed_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace sorane
