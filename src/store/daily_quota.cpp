#include "store/daily_quota.h"

#include <sys/stat.h>

#include <charconv>
#include <ctime>
#include <limits>
#include <string_view>

#include "store/atomic_file.h"

namespace sorane {
namespace {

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

int32_t ParseCount(const std::string& line) {
  std::string_view text(line);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

void DailyQuota::Load() {
  struct stat info {};
  if (::stat(gMyCounter_.c_str(), &info) != 0) return;
  if (!SameLocalDay(std::chrono::system_clock::from_time_t(info.st_mtime), clock_.Now())) {
    gMyCounter_num_ = 0;
    return;
  }
  std::string contents;
  if (!ReadWholeFile(gMyCounter_, contents)) return;
  gMyCounter_num_ = ParseCount(contents.substr(0, contents.find('\n')));
}

bool DailyQuota::Save(std::string* error) const {
  return WriteFileAtomically(gMyCounter_, std::to_string(gMyCounter_num_) + "\n", error);
}

void DailyQuota::CountRequest() {
  if (gMyCounter_num_ < std::numeric_limits<int32_t>::max()) ++gMyCounter_num_;
}

std::string DailyQuota::LimitText() const {
  const int64_t left = int64_t{kLimit} - gMyCounter_num_;
  return "本日はあと" + std::to_string(left) + "回使用できます。";
}

}  // namespace sorane
