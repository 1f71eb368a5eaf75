#include "store/prefs_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "store/clock_testing.h"
#include "store/temp_folder_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::system_clock;

using sorane::testing::FixedClock;
using sorane::testing::LocalNoon;
using sorane::testing::TempFolder;

// Sets the environment variables of a case, and puts the earlier values back when it goes.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* before = std::getenv(name.c_str());
      saved_[name] = before ? std::optional<std::string>(before) : std::nullopt;
      Set(name, value);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) Set(name, value);
  }

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(PrefsFolderTest, FoldersFollowTheEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> prefs_dir, config_home, state_home;
    fs::path prefs, state;
    std::optional<fs::path> old;
  };
#ifdef __APPLE__
  const Case cases[] = {
      {"defaults",
       {},
       {},
       {},
       "/home/u/Library/Preferences",
       "/home/u/Library/Application Support/sorane",
       std::nullopt},
      {"named folder", "/p", {}, {}, "/p", "/p/state", std::nullopt},
  };
#else
  const Case cases[] = {
      {"defaults",
       {},
       {},
       {},
       "/home/u/.config/sorane",
       "/home/u/.local/state/sorane",
       fs::path("/home/u/.config")},
      {"XDG folders",
       {},
       "/x/config",
       "/x/state",
       "/x/config/sorane",
       "/x/state/sorane",
       fs::path("/x/config")},
      // Relative XDG paths are invalid and ignored.
      {"relative XDG folders",
       {},
       "config",
       "state",
       "/home/u/.config/sorane",
       "/home/u/.local/state/sorane",
       fs::path("/home/u/.config")},
      {"empty XDG folders",
       {},
       "",
       "",
       "/home/u/.config/sorane",
       "/home/u/.local/state/sorane",
       fs::path("/home/u/.config")},
      // A folder named by the user is the whole story: nothing is moved into it.
      {"named folder", "/p", "/x/config", "/x/state", "/p", "/p/state", std::nullopt},
      {"empty named folder",
       "",
       {},
       {},
       "/home/u/.config/sorane",
       "/home/u/.local/state/sorane",
       fs::path("/home/u/.config")},
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Environment env({{"HOME", "/home/u"},
                           {"SORANE_PREFS_DIR", c.prefs_dir},
                           {"XDG_CONFIG_HOME", c.config_home},
                           {"XDG_STATE_HOME", c.state_home}});
    EXPECT_EQ(PreferencesFolder(), c.prefs);
    EXPECT_EQ(StateFolder(), c.state);
    EXPECT_EQ(OldPreferencesFolder(), c.old);
  }
}

// ---- moving the files of the old folder

void WriteFile(const fs::path& path, const std::string& contents,
               std::optional<system_clock::time_point> when = std::nullopt) {
  std::ofstream(path, std::ios::binary) << contents;
  if (when) {
    const std::time_t t = system_clock::to_time_t(*when);
    const timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class MovePreferencesTest : public ::testing::Test {
 protected:
  MovePreferencesTest() : clock_(LocalNoon()) {}
  fs::path Old(const char* name = "") const { return old_ / name; }
  fs::path New(const char* name = "") const { return new_ / name; }

  TempFolder folder_{"sorane-prefs-move"};
  const fs::path old_ = folder_.path() / "config";
  const fs::path new_ = folder_.path() / "config" / "sorane";
  FixedClock clock_;
};

TEST_F(MovePreferencesTest, NothingToMoveMakesNothing) {
  fs::create_directories(Old());
  WriteFile(Old("other.conf"), "x\n");
  const Result<std::vector<std::string>> moved = MovePreferences(Old(), New(), clock_);
  ASSERT_TRUE(moved) << moved.description();
  EXPECT_TRUE(moved->empty());
  EXPECT_FALSE(fs::exists(New()));
  // No old folder at all is nothing to move either.
  EXPECT_TRUE(MovePreferences(folder_.path() / "none", New(), clock_));
}

TEST_F(MovePreferencesTest, MovesEveryFileWithItsDay) {
  fs::create_directories(Old());
  const system_clock::time_point morning = clock_.now - hours(3);
  WriteFile(Old("devezazo.pref"), "300\n25\n4\n1\n0\n1\n0\n");
  WriteFile(Old("devezazocounter.pref"), "37\n", morning);
  WriteFile(Old(".devezazocounter.pref.lock"), "");
  WriteFile(Old("sorane-readings.tsv"), "葉蔵\tようぞう\n");
  WriteFile(Old("other.conf"), "x\n");

  const Result<std::vector<std::string>> moved = MovePreferences(Old(), New(), clock_);
  ASSERT_TRUE(moved) << moved.description();
  EXPECT_TRUE(moved->empty());
  EXPECT_EQ(ReadFile(New("devezazo.pref")), "300\n25\n4\n1\n0\n1\n0\n");
  EXPECT_EQ(ReadFile(New("devezazocounter.pref")), "37\n");
  EXPECT_EQ(ReadFile(New("sorane-readings.tsv")), "葉蔵\tようぞう\n");
  // The counter keeps the time that says which day its count is of.
  EXPECT_EQ(fs::last_write_time(New("devezazocounter.pref")),
            fs::file_time_type::clock::from_sys(morning));
  // The old folder keeps only what is not the tool's; the new one has the lock the move took.
  EXPECT_EQ(Entries(Old()), (std::vector<std::string>{"other.conf", "sorane"}));
  EXPECT_EQ(Entries(New()),
            (std::vector<std::string>{".devezazocounter.pref.lock", "devezazo.pref",
                                      "devezazocounter.pref", "sorane-readings.tsv"}));

  // Moved once: a second run finds nothing to do and changes nothing.
  ASSERT_TRUE(MovePreferences(Old(), New(), clock_));
  EXPECT_EQ(ReadFile(New("devezazocounter.pref")), "37\n");
}

TEST_F(MovePreferencesTest, FileInBothPlacesLosesNothing) {
  const system_clock::time_point today = clock_.now - hours(2);
  const system_clock::time_point earlier_today = clock_.now - hours(4);
  const system_clock::time_point yesterday = clock_.now - hours(24);
  struct Case {
    const char* name;
    const char* file;
    std::string old_contents, new_contents;
    system_clock::time_point old_time, new_time;
    std::string expected;  // in the new folder afterwards
    bool old_stays;
  };
  const Case cases[] = {
      {"counts of today add up", "devezazocounter.pref", "5\n", "3\n", today, earlier_today, "8\n",
       false},
      {"an old count of yesterday adds nothing", "devezazocounter.pref", "5\n", "3\n", yesterday,
       today, "3\n", false},
      {"a new count of yesterday is replaced", "devezazocounter.pref", "5\n", "3\n", today,
       yesterday, "5\n", false},
      // The copy a move across file systems left when it stopped before removing the original.
      {"a copy left halfway is one count", "devezazocounter.pref", "5\n", "5\n", today, today,
       "5\n", false},
      {"newer settings in the old folder win", "devezazo.pref", "1\n1\n1\n1\n1\n1\n1\n",
       "2\n2\n2\n0\n0\n0\n0\n", today, earlier_today, "1\n1\n1\n1\n1\n1\n1\n", false},
      {"newer settings in the new folder win", "devezazo.pref", "1\n1\n1\n1\n1\n1\n1\n",
       "2\n2\n2\n0\n0\n0\n0\n", earlier_today, today, "2\n2\n2\n0\n0\n0\n0\n", false},
      {"the same dictionary is one", "sorane-readings.tsv", "日本\tにほん\n", "日本\tにほん\n",
       earlier_today, today, "日本\tにほん\n", false},
      {"another dictionary stays where it is", "sorane-readings.tsv", "日本\tにっぽん\n",
       "日本\tにほん\n", today, earlier_today, "日本\tにほん\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Old());
    fs::create_directories(New());
    WriteFile(Old(c.file), c.old_contents, c.old_time);
    WriteFile(New(c.file), c.new_contents, c.new_time);
    const Result<std::vector<std::string>> moved = MovePreferences(Old(), New(), clock_);
    ASSERT_TRUE(moved) << moved.description();
    EXPECT_EQ(ReadFile(New(c.file)), c.expected);
    EXPECT_EQ(fs::exists(Old(c.file)), c.old_stays);
    EXPECT_EQ(moved->size(), c.old_stays ? 1u : 0u);
    if (c.old_stays) {
      EXPECT_EQ(ReadFile(Old(c.file)), c.old_contents);
      EXPECT_NE(moved->front().find(Old(c.file).string()), std::string::npos) << moved->front();
    }
  }
}

// Two runs starting at once (two windows, or a window and sorane-ruby) move each file once:
// the old count is added to the new one exactly once, never twice and never lost.
TEST_F(MovePreferencesTest, RunsAtOnceMoveEachFileOnce) {
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(Old());
    fs::create_directories(New());
    WriteFile(Old("devezazocounter.pref"), "5\n", clock_.now - hours(1));
    WriteFile(Old("devezazo.pref"), "300\n25\n4\n1\n0\n1\n0\n");
    WriteFile(New("devezazocounter.pref"), "3\n", clock_.now - hours(2));
    // The children wait at a closed pipe, so that they all start at the same moment.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[4];
    for (pid_t& child : children) {
      child = ::fork();
      if (child == 0) {
        ::close(start[1]);
        char byte;
        (void)!::read(start[0], &byte, 1);
        ::_exit(MovePreferences(Old(), New(), clock_) ? 0 : 1);
      }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ReadFile(New("devezazocounter.pref")), "8\n");
    EXPECT_EQ(ReadFile(New("devezazo.pref")), "300\n25\n4\n1\n0\n1\n0\n");
    EXPECT_EQ(Entries(Old()), std::vector<std::string>{"sorane"});
  }
}

TEST_F(MovePreferencesTest, FolderThatCannotBeMadeLeavesTheOldFiles) {
  fs::create_directories(Old());
  WriteFile(Old("devezazocounter.pref"), "37\n");
  WriteFile(Old("sorane"), "a file where the folder would be\n");
  const Result<std::vector<std::string>> moved = MovePreferences(Old(), New(), clock_);
  ASSERT_FALSE(moved);
  EXPECT_NE(moved.description().find(New().string()), std::string::npos) << moved.description();
  EXPECT_EQ(ReadFile(Old("devezazocounter.pref")), "37\n");
}

}  // namespace
}  // namespace sorane
