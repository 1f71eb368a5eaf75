#include "server/watched_readings.h"

#include <cerrno>
#include <cstring>

#include "store/readings_file.h"

namespace sorane {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

Result<std::shared_ptr<WatchedReadings>> WatchedReadings::Open(
    const std::filesystem::path& path, std::function<void(const std::string&)> report) {
  std::shared_ptr<WatchedReadings> watched(new WatchedReadings(path, std::move(report)));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return Failure{"cannot read " + path.string() + ": " + std::strerror(errno)};
  }
  Result<UserReadingsFile> file = ReadUserReadingsFile(path);
  if (!file) return Failure{file.description()};
  if (!file->found) return Failure{"cannot read " + path.string() + ": there is no such file"};
  if (watched->report_) {
    for (const std::string& line : DescribeProblems(path, file->problems)) watched->report_(line);
  }
  watched->current_ = std::make_shared<const UserReadings>(std::move(file->readings));
  watched->seen_ = info;
  watched->have_seen_ = true;
  watched->next_look_ = NowMs() + kLookEvery.count();
  return watched;
}

std::shared_ptr<const UserReadings> WatchedReadings::Current() {
  const int64_t now = NowMs();
  if (now >= next_look_.load(std::memory_order_relaxed)) {
    std::unique_lock<std::mutex> looking(look_mutex_, std::try_to_lock);
    // Whoever looks, the others go on with the dictionary as it is.
    if (looking.owns_lock() && now >= next_look_.load(std::memory_order_relaxed)) {
      next_look_.store(now + kLookEvery.count(), std::memory_order_relaxed);
      Look();
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

void WatchedReadings::Look() {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    if (errno != ENOENT) return;  // cannot tell: keep what there is
    std::lock_guard<std::mutex> lock(mutex_);
    if (have_seen_ && report_)
      report_(path_.string() + ": gone; no reading dictionary until it is back");
    have_seen_ = false;
    current_ = std::make_shared<const UserReadings>();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (have_seen_ && SameFile(info, seen_)) return;
  }
  Result<UserReadingsFile> file = ReadUserReadingsFile(path_);
  if (!file || !file->found) {
    // Said once for this state of the file, not at every look.
    if (report_) {
      report_((file ? "cannot read " + path_.string() : file.description()) +
              "; the reading dictionary read before stays in use");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    seen_ = info;
    have_seen_ = true;
    return;
  }
  if (report_) {
    for (const std::string& line : DescribeProblems(path_, file->problems)) report_(line);
  }
  auto readings = std::make_shared<const UserReadings>(std::move(file->readings));
  std::lock_guard<std::mutex> lock(mutex_);
  current_ = std::move(readings);
  seen_ = info;
  have_seen_ = true;
}

}  // namespace sorane
