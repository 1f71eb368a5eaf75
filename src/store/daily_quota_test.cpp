#include "store/daily_quota.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <fstream>

#include "store/clock_testing.h"
#include "store/full_disk_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::system_clock;

using sorane::testing::FixedClock;
using sorane::testing::LocalNoon;

void WriteWithTime(const fs::path& file, const std::string& contents,
                   system_clock::time_point when) {
  std::ofstream(file) << contents;
  const std::time_t t = system_clock::to_time_t(when);
  const timeval times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

TEST(DailyQuotaTest, LoadsOnlyTodaysCount) {
  const system_clock::time_point noon = LocalNoon();
  const FixedClock clock(noon);
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no file
    system_clock::time_point written;
    int32_t count;
    const char* text;
  };
  const Case cases[] = {
      {"today", "37\n", noon - hours(3), 37, "本日はあと63回使用できます。"},
      {"yesterday", "37\n", noon - hours(24), 0, "本日はあと100回使用できます。"},
      {"same day last month", "37\n", noon - hours(24 * 30), 0, "本日はあと100回使用できます。"},
      {"no file", nullptr, noon, 0, "本日はあと100回使用できます。"},
      {"over the limit", "106\n", noon, 106, "本日はあと-6回使用できます。"},
      {"exactly the limit", "100", noon, 100, "本日はあと0回使用できます。"},
      {"not a number", "abc\n", noon, 0, "本日はあと100回使用できます。"},
      {"empty", "", noon, 0, "本日はあと100回使用できます。"},
      {"trailing junk", "12abc\n", noon, 0, "本日はあと100回使用できます。"},
      {"written with CRLF", "12\r\n", noon, 12, "本日はあと88回使用できます。"},
      {"too large for the count", "99999999999\n", noon, 0, "本日はあと100回使用できます。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fs::temp_directory_path() / ("sorane-quota-" + std::string(c.name));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / DailyQuota::kFileName;
    if (c.contents) WriteWithTime(file, c.contents, c.written);
    DailyQuota quota(file, clock);
    quota.Load();
    EXPECT_EQ(quota.gMyCounter_num(), c.count);
    EXPECT_EQ(quota.LimitText(), c.text);
    fs::remove_all(dir);
  }
}

TEST(DailyQuotaTest, SaveWritesOneLineAndAFailedSaveKeepsTheCount) {
  const SystemClock clock;
  const fs::path dir = fs::temp_directory_path() / "sorane-quota-save";
  fs::remove_all(dir);
  fs::create_directories(dir);
  DailyQuota quota(dir / DailyQuota::kFileName, clock);
  quota.CountRequest();
  quota.CountRequest();
  ASSERT_TRUE(quota.Save());
  std::ifstream in(dir / DailyQuota::kFileName);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "2\n");

  DailyQuota elsewhere(dir / "no-such-folder" / DailyQuota::kFileName, clock);
  elsewhere.CountRequest();
  std::string error;
  EXPECT_FALSE(elsewhere.Save(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(elsewhere.gMyCounter_num(), 1);
  fs::remove_all(dir);
}

TEST(DailyQuotaTest, CounterFileSurvivesAStrayTemporaryAndAFailedSave) {
  const FixedClock clock(LocalNoon());
  const fs::path dir = fs::temp_directory_path() / "sorane-quota-faults";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / DailyQuota::kFileName;
  WriteWithTime(file, "37\n", LocalNoon());
  // What a crash between writing the temporary and renaming it leaves behind.
  WriteWithTime(dir / ".devezazocounter.pref.tmp-123-abc", "99", LocalNoon());

  DailyQuota quota(file, clock);
  quota.Load();
  EXPECT_EQ(quota.gMyCounter_num(), 37);
  quota.CountRequest();
  std::string error;
  bool saved = true;
  {
    testing::FullDisk full_disk;
    saved = quota.Save(&error);
  }
  EXPECT_FALSE(saved);
  EXPECT_NE(error.find(DailyQuota::kFileName), std::string::npos) << error;
  EXPECT_EQ(quota.gMyCounter_num(), 38);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "37\n");
  // Only the file and the stray: the failed save left no temporary of its own.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  // The count in memory goes on and the next save writes it.
  quota.CountRequest();
  ASSERT_TRUE(quota.Save());
  DailyQuota reread(file, clock);
  reread.Load();
  EXPECT_EQ(reread.gMyCounter_num(), 39);

  // A folder in the file's place cannot be read: the count stays as it is.
  fs::remove(file);
  fs::create_directories(file / "inside");
  reread.Load();
  EXPECT_EQ(reread.gMyCounter_num(), 39);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorane
