#include "store/daily_quota.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <string_view>

#include "store/atomic_file.h"

namespace sorane {
namespace {

// Holds the write lock on the lock file while it lives. fcntl locks belong to the process (and
// any close of the file in it drops them), so a mutex keeps the savers of one process apart.
class CounterLock {
 public:
  // The mutex is taken before the file lock. It is the first member, so it is released last, after
  // the destructor has closed the descriptor.
  explicit CounterLock(const std::filesystem::path& lock_file) : in_process_(ProcessMutex()) {
    fd_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (fd_ >= 0 && ::fcntl(fd_, F_SETLKW, &whole) != 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the reason for the failed lock is kept for the message below.
      const int err = errno;
      ::close(fd_);
      fd_ = -1;
      errno = err;
    }
    if (fd_ < 0) error_ = "cannot lock " + lock_file.string() + ": " + std::strerror(errno);
  }
  ~CounterLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  CounterLock(const CounterLock&) = delete;
  CounterLock& operator=(const CounterLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  static std::mutex& ProcessMutex() {
    // One mutex serves the whole process, so savers of different counter files also wait for each
    // other.
    static std::mutex mutex;
    return mutex;
  }

  std::unique_lock<std::mutex> in_process_;
  int fd_ = -1;
  std::string error_;
};

std::tm LocalDay(std::time_t t) {
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

}  // namespace

bool SameLocalDay(std::chrono::system_clock::time_point a,
                  std::chrono::system_clock::time_point b) {
  const std::tm x = LocalDay(std::chrono::system_clock::to_time_t(a));
  const std::tm y = LocalDay(std::chrono::system_clock::to_time_t(b));
  return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}

// The parse must use up the whole text: "12abc" stops at 'a' and gives 0, and 99999999999 is out
// of range and gives 0.
int32_t ParseCount(const std::string& line) {
  std::string_view text(line);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

DailyQuota::Version DailyQuota::VersionOf(const struct stat* info) {
#ifdef __APPLE__
  const timespec& mtime = info->st_mtimespec;
#else
  const timespec& mtime = info->st_mtim;
#endif
  return Version{true, info->st_dev, info->st_ino,
                 int64_t{mtime.tv_sec} * 1000000000 + int64_t{mtime.tv_nsec}};
}

Result<void> DailyQuota::Load() {
  Result<std::optional<RegularFile>> read = ReadPreferenceFile(gMyCounter_);
  if (!read) {
    version_.reset();  // nothing known about a file that cannot be read
    return Failure{read.description()};
  }
  if (!*read) {
    version_ = Version{};  // a known version: "no file"
    return {};
  }
  const RegularFile& file = **read;
  version_ = VersionOf(&file.info);
  gMyCounter_num_ =
      SameLocalDay(std::chrono::system_clock::from_time_t(file.info.st_mtime), clock_.Now())
          ? ParseCount(file.contents.substr(0, file.contents.find('\n')))
          : 0;
  synced_ = gMyCounter_num_;
  unsaved_ = 0;
  return {};
}

Result<void> DailyQuota::Save() {
  CounterLock lock(gMyCounter_.parent_path() / kLockFileName);
  if (!lock.held()) return Failure{lock.error()};
  const Result<std::optional<RegularFile>> read = ReadPreferenceFile(gMyCounter_);
  std::optional<Version> on_file;
  if (read) on_file = *read ? VersionOf(&(*read)->info) : Version{};
  int64_t base = 0;
  if (version_ && on_file == version_) {
    // Nobody wrote the file since this object did: its count in memory is the count, whatever
    // day the file was written (a window open past midnight goes on counting).
    base = synced_;
  } else if (read && *read &&
             SameLocalDay(std::chrono::system_clock::from_time_t((*read)->info.st_mtime),
                          clock_.Now())) {
    const std::string& contents = (*read)->contents;
    base = ParseCount(contents.substr(0, contents.find('\n')));
  }
  const int32_t sum = static_cast<int32_t>(std::clamp<int64_t>(
      base + unsaved_, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  if (Result<void> saved = WritePreferenceFile(gMyCounter_, std::to_string(sum) + "\n"); !saved) {
    return saved;
  }
  gMyCounter_num_ = synced_ = sum;
  unsaved_ = 0;
  struct stat written {};
  if (::stat(gMyCounter_.c_str(), &written) == 0 && S_ISREG(written.st_mode)) {
    version_ = VersionOf(&written);
  } else {
    version_.reset();
  }
  return {};
}

void DailyQuota::CountRequest() {
  if (gMyCounter_num_ == std::numeric_limits<int32_t>::max()) return;
  ++gMyCounter_num_;
  ++unsaved_;
}

std::string DailyQuota::LimitText() const {
  // A count over the limit (the gate lets a run begin at the limit) leaves nothing.
  const int64_t left = std::max<int64_t>(0, int64_t{kLimit} - gMyCounter_num_);
  return "本日はあと" + std::to_string(left) + "回使用できます。";
}

}  // namespace sorane
