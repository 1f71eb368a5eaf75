#include "store/daily_quota.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "store/atomic_file.h"
#include "store/clock_testing.h"
#include "store/full_disk_testing.h"
#include "store/temp_folder_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::system_clock;

using sorane::testing::FixedClock;
using sorane::testing::LocalNoon;
using sorane::testing::TempFolder;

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
      {"over the limit: never below zero", "106\n", noon, 106, "本日はあと0回使用できます。"},
      {"exactly the limit", "100", noon, 100, "本日はあと0回使用できます。"},
      {"not a number", "abc\n", noon, 0, "本日はあと100回使用できます。"},
      {"empty", "", noon, 0, "本日はあと100回使用できます。"},
      {"trailing junk", "12abc\n", noon, 0, "本日はあと100回使用できます。"},
      {"written with CRLF", "12\r\n", noon, 12, "本日はあと88回使用できます。"},
      {"too large for the count", "99999999999\n", noon, 0, "本日はあと100回使用できます。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder("sorane-quota");
    const fs::path file = folder.path() / DailyQuota::kFileName;
    if (c.contents) WriteWithTime(file, c.contents, c.written);
    DailyQuota quota(file, clock);
    ASSERT_TRUE(quota.Load());
    EXPECT_EQ(quota.gMyCounter_num(), c.count);
    EXPECT_EQ(quota.LimitText(), c.text);
  }
}

TEST(DailyQuotaTest, SaveWritesOneLineAndAFailedSaveKeepsTheCount) {
  const SystemClock clock;
  const TempFolder folder("sorane-quota-save");
  const fs::path& dir = folder.path();
  DailyQuota quota(dir / DailyQuota::kFileName, clock);
  quota.CountRequest();
  quota.CountRequest();
  ASSERT_TRUE(quota.Save());
  std::ifstream in(dir / DailyQuota::kFileName);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "2\n");

  DailyQuota elsewhere(dir / "no-such-folder" / DailyQuota::kFileName, clock);
  elsewhere.CountRequest();
  const Result<void> saved = elsewhere.Save();
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.description().rfind("cannot lock ", 0), 0u) << saved.description();
  EXPECT_EQ(elsewhere.gMyCounter_num(), 1);
}

TEST(DailyQuotaTest, CounterFileSurvivesAStrayTemporaryAndAFailedSave) {
  const FixedClock clock(LocalNoon());
  const TempFolder folder("sorane-quota-faults");
  const fs::path& dir = folder.path();
  const fs::path file = dir / DailyQuota::kFileName;
  WriteWithTime(file, "37\n", LocalNoon());
  // What a crash between writing the temporary and renaming it leaves behind.
  WriteWithTime(dir / ".devezazocounter.pref.tmp-123-abc", "99", LocalNoon());

  DailyQuota quota(file, clock);
  ASSERT_TRUE(quota.Load());
  EXPECT_EQ(quota.gMyCounter_num(), 37);
  quota.CountRequest();
  Result<void> saved = Failure{"not yet"};
  {
    testing::FullDisk full_disk;
    saved = quota.Save();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.description(), "cannot write " + file.string() + ": File too large");
  EXPECT_EQ(quota.gMyCounter_num(), 38);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "37\n");
  // Only the file, the stray and the lock file: the failed save left no temporary of its own.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);

  // The count in memory goes on and the next save writes it.
  quota.CountRequest();
  ASSERT_TRUE(quota.Save());
  DailyQuota reread(file, clock);
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.gMyCounter_num(), 39);

  // A folder in the file's place cannot be read: the count stays as it is.
  fs::remove(file);
  fs::create_directories(file / "inside");
  EXPECT_FALSE(reread.Load());
  EXPECT_EQ(reread.gMyCounter_num(), 39);
}

// A FIFO or a device in the counter file's place is never opened (the window would hang at its
// start), nor is a file over the bound read: the count stays as it is, as for a missing file.
TEST(DailyQuotaTest, OnlyASmallRegularFileIsLoaded) {
  const FixedClock clock(LocalNoon());
  const TempFolder folder("sorane-quota-special");
  const fs::path& dir = folder.path();
  const fs::path file = dir / DailyQuota::kFileName;
  const fs::path large = dir / "large";
  WriteWithTime(large, "37\n" + std::string(kMaxPreferenceBytes, '\n'), LocalNoon());
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
      {"a device", [&] { fs::create_symlink("/dev/zero", file); }, "not a regular file"},
      {"over the bound", [&] { fs::rename(large, file); }, "larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    c.make();
    DailyQuota quota(file, clock);
    const Result<void> loaded = quota.Load();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(quota.gMyCounter_num(), 0);
    EXPECT_EQ(loaded.description(), "cannot read " + file.string() + ": " + c.reason);
  }
}

// Each save reads the file, adds the requests counted since this object last read or wrote it,
// and writes the sum, all under a lock beside the counter file: two savers at once lose none.
TEST(DailyQuotaTest, SimultaneousSaversLoseNoCount) {
  const SystemClock clock;
  const TempFolder folder("sorane-quota-race");
  const fs::path& dir = folder.path();
  constexpr int kSaves = 50;
  auto count = [&] {
    DailyQuota quota(dir / DailyQuota::kFileName, clock);
    if (!quota.Load()) return false;
    for (int i = 0; i < kSaves; ++i) {
      quota.CountRequest();
      if (!quota.Save()) return false;
    }
    return true;
  };
  struct Case {
    const char* name;
    bool processes;
  };
  for (const Case c : {Case{"two processes", true}, Case{"two threads", false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.processes) {
      pid_t children[2];
      for (pid_t& child : children) {
        child = ::fork();
        if (child == 0) ::_exit(count() ? 0 : 1);
      }
      for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
    } else {
      bool ok[2] = {false, false};
      std::thread first([&] { ok[0] = count(); });
      std::thread second([&] { ok[1] = count(); });
      first.join();
      second.join();
      EXPECT_TRUE(ok[0] && ok[1]);
    }
    std::ifstream in(dir / DailyQuota::kFileName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::to_string(2 * kSaves) + "\n");
    // The lock is a file of its own; the counter file holds the count alone.
    EXPECT_TRUE(fs::exists(dir / DailyQuota::kLockFileName));
  }
}

TEST(DailyQuotaTest, SaveAddsToWhatAnotherRunSavedMeanwhile) {
  const system_clock::time_point noon = LocalNoon();
  FixedClock clock(noon);
  const TempFolder folder("sorane-quota-merge");
  const fs::path& dir = folder.path();
  const fs::path file = dir / DailyQuota::kFileName;
  WriteWithTime(file, "10\n", noon);

  DailyQuota window(file, clock);
  ASSERT_TRUE(window.Load());
  DailyQuota other(file, clock);
  ASSERT_TRUE(other.Load());
  for (int i = 0; i < 5; ++i) other.CountRequest();
  ASSERT_TRUE(other.Save());
  window.CountRequest();
  window.CountRequest();
  EXPECT_EQ(window.gMyCounter_num(), 12);
  ASSERT_TRUE(window.Save());
  EXPECT_EQ(window.gMyCounter_num(), 17);
  EXPECT_EQ(window.LimitText(), "本日はあと83回使用できます。");

  // Past midnight, with nobody else writing: the new day's requests go on the old day's count,
  // as the window counts in memory, and the sum is saved under the new day. (The file's time
  // is the machine's, so the window starts a day back and its clock then reaches today.)
  clock.now = noon - hours(24);
  WriteWithTime(file, "17\n", noon - hours(24));
  ASSERT_TRUE(window.Load());
  EXPECT_EQ(window.gMyCounter_num(), 17);
  clock.now = noon;
  window.CountRequest();
  ASSERT_TRUE(window.Save());
  const FixedClock today(noon);
  DailyQuota reread(file, today);
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.gMyCounter_num(), 18);

  // A negative count on file is a count like any other.
  WriteWithTime(file, "-4\n", noon);
  ASSERT_TRUE(reread.Load());
  reread.CountRequest();
  ASSERT_TRUE(reread.Save());
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.gMyCounter_num(), -3);
}

}  // namespace
}  // namespace sorane
