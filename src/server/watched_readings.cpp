#include "server/watched_readings.h"

#include <cerrno>
#include <cstring>

#include "store/readings_file.h"

namespace sorane {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_mode == b.st_mode;
}

}  // namespace

Result<std::shared_ptr<WatchedReadings>> WatchedReadings::Open(
    const std::filesystem::path& path, std::function<void(const std::string&)> report,
    std::chrono::milliseconds look_every) {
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
  watched->watcher_ = std::thread([raw = watched.get(), look_every] { raw->Watch(look_every); });
  return watched;
}

WatchedReadings::~WatchedReadings() {
  {
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void WatchedReadings::Watch(std::chrono::milliseconds look_every) {
  std::unique_lock lock(stop_mutex_);
  while (!stop_changed_.wait_for(lock, look_every, [this] { return stopping_; })) {
    lock.unlock();
    LookNow();
    lock.lock();
  }
}

void WatchedReadings::LookNow() {
  std::lock_guard lock(look_mutex_);
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    if (errno != ENOENT) return;  // cannot tell: keep what there is
    if (have_seen_ && report_)
      report_(path_.string() + ": gone; no reading dictionary until it is back");
    have_seen_ = false;
    Replace(std::make_shared<const UserReadings>());
    return;
  }
  if (have_seen_ && SameFile(info, seen_)) return;
  // Said once for this state of the file, not at every look.
  seen_ = info;
  have_seen_ = true;
  // A regular file only, opened without waiting: what stands in its place otherwise (a FIFO
  // that no one writes, a device) is never read.
  Result<UserReadingsFile> file = ReadUserReadingsFile(path_, ReadingsFileOrigin::kPreferences);
  if (!file || !file->found) {
    if (report_) {
      report_((file ? "cannot read " + path_.string() : file.description()) +
              "; the reading dictionary read before stays in use");
    }
    return;
  }
  if (report_) {
    for (const std::string& line : DescribeProblems(path_, file->problems)) report_(line);
  }
  Replace(std::make_shared<const UserReadings>(std::move(file->readings)));
}

void WatchedReadings::Replace(std::shared_ptr<const UserReadings> readings) {
  {
    std::lock_guard lock(current_mutex_);
    current_.swap(readings);
  }
  // The dictionary before goes here, outside the lock, unless a request still holds it.
}

}  // namespace sorane
