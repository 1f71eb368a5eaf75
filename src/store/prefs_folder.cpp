#include "store/prefs_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "reading/user_readings.h"
#include "store/atomic_file.h"
#include "store/readings_file.h"
#include "store/settings_file.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

fs::path Home() {
  const char* home = NonEmptyEnv("HOME");
  return home ? home : ".";
}

// An XDG base folder: the variable when it holds an absolute path, else the default under
// the home folder.
[[maybe_unused]] fs::path XdgFolder(const char* variable, const fs::path& under_home) {
  if (const char* value = NonEmptyEnv(variable); value && fs::path(value).is_absolute()) {
    return value;
  }
  return Home() / under_home;
}

std::string Reason() { return std::strerror(errno); }

// Holds fcntl write locks on the counter's lock file of each folder given, in order, while it
// lives: the lock DailyQuota::Save takes.
class FolderLocks {
 public:
  Result<void> Lock(const fs::path& folder) {
    const fs::path file = folder / DailyQuota::kLockFileName;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Failure{"cannot lock " + file.string() + ": " + Reason()};
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (::fcntl(fd, F_SETLKW, &whole) != 0) {
      if (errno == EINTR) continue;
      const std::string why = Reason();
      ::close(fd);
      return Failure{"cannot lock " + file.string() + ": " + why};
    }
    fds_.push_back(fd);
    return {};
  }
  ~FolderLocks() {
    for (const int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
};

bool Exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

int64_t ModifiedNs(const struct stat& info) {
#ifdef __APPLE__
  const timespec& mtime = info.st_mtimespec;
#else
  const timespec& mtime = info.st_mtim;
#endif
  return int64_t{mtime.tv_sec} * 1000000000 + mtime.tv_nsec;
}

// A file of the old folder, read whole, with its status.
struct Found {
  std::string contents;
  struct stat info {};
};

Result<Found> ReadFound(const fs::path& path) {
  Result<std::optional<RegularFile>> read = ReadRegularFile(path, kMaxUserReadingsBytes);
  if (!read) return Failure{read.description()};
  if (!*read) return Failure{"cannot read " + path.string() + ": it is gone"};
  return Found{std::move((*read)->contents), (*read)->info};
}

// Moves `from` to `to`, which does not exist: a rename, or across file systems a copy that
// keeps the modification time (the counter's day), then the removal of `from`. Stopped between
// the two, both hold the same bytes and time, which the next run takes for one file.
Result<void> MoveFile(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return Failure{"cannot move " + from.string() + ": " + Reason()};
  Result<Found> found = ReadFound(from);
  if (!found) return Failure{found.description()};
  if (Result<void> written = WriteFileAtomically(to, found->contents); !written) return written;
#ifdef __APPLE__
  const timespec times[2] = {found->info.st_atimespec, found->info.st_mtimespec};
#else
  const timespec times[2] = {found->info.st_atim, found->info.st_mtim};
#endif
  ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  if (::unlink(from.c_str()) != 0)
    return Failure{"cannot remove " + from.string() + ": " + Reason()};
  return {};
}

Result<void> Remove(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return Failure{"cannot remove " + path.string() + ": " + Reason()};
}

bool SameFile(const Found& a, const Found& b) {
  return a.contents == b.contents && ModifiedNs(a.info) == ModifiedNs(b.info);
}

// The count a counter file holds for today: its number when it was written today, else 0.
int64_t TodaysCount(const Found& file, const Clock& clock) {
  if (!SameLocalDay(std::chrono::system_clock::from_time_t(file.info.st_mtime), clock.Now())) {
    return 0;
  }
  return ParseCount(file.contents.substr(0, file.contents.find('\n')));
}

// The counter file in both folders: today's counts added up into the new one. A copy left by
// a move stopped halfway (the same bytes and time) is one file, not two counts.
Result<void> MergeCounter(const fs::path& from, const fs::path& to, const Clock& clock) {
  Result<Found> old_file = ReadFound(from);
  if (!old_file) return Failure{old_file.description()};
  Result<Found> new_file = ReadFound(to);
  if (!new_file) return Failure{new_file.description()};
  if (!SameFile(*old_file, *new_file)) {
    if (const int64_t old_count = TodaysCount(*old_file, clock); old_count != 0) {
      const int64_t sum = std::clamp<int64_t>(old_count + TodaysCount(*new_file, clock),
                                              std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max());
      if (Result<void> written = WritePreferenceFile(to, std::to_string(sum) + "\n"); !written) {
        return written;
      }
    }
  }
  return Remove(from);
}

// The settings file in both folders: the one written last is the user's.
Result<void> MergeSettings(const fs::path& from, const fs::path& to) {
  struct stat old_info {
  }, new_info{};
  if (::stat(from.c_str(), &old_info) != 0 || ::stat(to.c_str(), &new_info) != 0) {
    return Failure{"cannot read " + from.string() + ": " + Reason()};
  }
  if (ModifiedNs(old_info) > ModifiedNs(new_info)) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    if (errno != EXDEV) return Failure{"cannot move " + from.string() + ": " + Reason()};
    if (Result<void> removed = Remove(to); !removed) return removed;
    return MoveFile(from, to);
  }
  return Remove(from);
}

// The reading dictionary in both folders: the user's own words, so one that differs from the
// one in use is never removed.
Result<void> MergeReadings(const fs::path& from, const fs::path& to,
                           std::vector<std::string>& notes) {
  Result<Found> old_file = ReadFound(from);
  if (!old_file) return Failure{old_file.description()};
  Result<Found> new_file = ReadFound(to);
  if (!new_file) return Failure{new_file.description()};
  if (old_file->contents == new_file->contents) return Remove(from);
  notes.push_back(from.string() + " differs from " + to.string() +
                  ", which is the one in use; the old one is left where it is");
  return {};
}

}  // namespace

fs::path PreferencesFolder() {
  if (const char* dir = NonEmptyEnv("SORANE_PREFS_DIR")) return dir;
#ifdef __APPLE__
  return Home() / "Library" / "Preferences";
#else
  return XdgFolder("XDG_CONFIG_HOME", ".config") / "sorane";
#endif
}

std::optional<fs::path> OldPreferencesFolder() {
#ifdef __APPLE__
  return std::nullopt;
#else
  if (NonEmptyEnv("SORANE_PREFS_DIR")) return std::nullopt;
  return XdgFolder("XDG_CONFIG_HOME", ".config");
#endif
}

fs::path StateFolder() {
  if (const char* dir = NonEmptyEnv("SORANE_PREFS_DIR")) return fs::path(dir) / "state";
#ifdef __APPLE__
  return Home() / "Library" / "Application Support" / "sorane";
#else
  return XdgFolder("XDG_STATE_HOME", fs::path(".local") / "state") / "sorane";
#endif
}

std::vector<std::string> PreferenceFileNames() {
  return {kSettingsFileName, DailyQuota::kFileName, DailyQuota::kLockFileName,
          kUserReadingsFileName};
}

Result<std::vector<std::string>> MovePreferences(const fs::path& old_folder, const fs::path& folder,
                                                 const Clock& clock) {
  std::vector<std::string> notes;
  bool any = false;
  for (const std::string& name : PreferenceFileNames()) any = any || Exists(old_folder / name);
  if (!any) return notes;

  std::error_code made;
  fs::create_directories(folder, made);
  if (made) return Failure{"cannot make " + folder.string() + ": " + made.message()};
  // The new folder's lock first: the order every run takes them in.
  FolderLocks locks;
  for (const fs::path& locked : {folder, old_folder}) {
    if (Result<void> held = locks.Lock(locked); !held) return Failure{held.description()};
  }

  std::string failures;
  auto move = [&](const std::string& name, auto merge) {
    const fs::path from = old_folder / name;
    const fs::path to = folder / name;
    if (!Exists(from)) return;
    const Result<void> moved = Exists(to) ? merge(from, to) : MoveFile(from, to);
    if (!moved) failures += (failures.empty() ? "" : "; ") + moved.description();
  };
  move(DailyQuota::kFileName,
       [&](const fs::path& from, const fs::path& to) { return MergeCounter(from, to, clock); });
  move(kSettingsFileName, MergeSettings);
  move(kUserReadingsFileName,
       [&](const fs::path& from, const fs::path& to) { return MergeReadings(from, to, notes); });
  // The old lock file guards nothing now; it goes last, while this run still holds it.
  if (Result<void> removed = Remove(old_folder / DailyQuota::kLockFileName); !removed) {
    failures += (failures.empty() ? "" : "; ") + removed.description();
  }
  if (!failures.empty()) return Failure{failures};
  return notes;
}

Result<std::vector<std::string>> MoveOldPreferences(const Clock& clock) {
  const std::optional<fs::path> old_folder = OldPreferencesFolder();
  if (!old_folder) return std::vector<std::string>{};
  return MovePreferences(*old_folder, PreferencesFolder(), clock);
}

}  // namespace sorane
