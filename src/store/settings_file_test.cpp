#include "store/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "store/atomic_file.h"
#include "store/full_disk_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

WindowSettings Settings(int32_t left, int32_t top, int32_t grade, bool kana, bool alpha,
                        bool overwrite, bool mono) {
  return WindowSettings{left, top, grade, kana, alpha, overwrite, mono};
}

TEST(ParseSettingsTest, AppliesBoundsIndexRangeAndExactOne) {
  struct Case {
    const char* name;
    std::string contents;
    WindowSettings expected;
  };
  const Case cases[] = {
      {"stored values", "300\n25\n4\n1\n0\n1\n0\n", Settings(300, 40, 4, true, false, true, false)},
      {"all on", "500\n600\n8\n1\n1\n1\n1\n", Settings(500, 600, 8, true, true, true, true)},
      {"left below bound", "5\n100\n0\n0\n0\n0\n0\n",
       Settings(10, 100, 0, false, false, false, false)},
      {"negative top", "100\n-20\n0\n0\n0\n0\n0\n",
       Settings(100, 40, 0, false, false, false, false)},
      {"bounds themselves", "10\n40\n0\n0\n0\n0\n0\n",
       Settings(10, 40, 0, false, false, false, false)},
      {"beyond the screens", "99999\n88888\n0\n0\n0\n0\n0\n",
       Settings(99999, 88888, 0, false, false, false, false)},
      {"crlf line ends", "300\r\n200\r\n3\r\n1\r\n0\r\n0\r\n1\r\n",
       Settings(300, 200, 3, true, false, false, true)},
      {"no final line end", "300\n200\n3\n0\n0\n0\n1",
       Settings(300, 200, 3, false, false, false, true)},
      {"options not exactly 1", "300\n200\n3\ntrue\n 1\n\n01\n",
       Settings(300, 200, 3, false, false, false, false)},
      {"option 1 with trailing space", "300\n200\n3\n1 \n0\n0\n0\n",
       Settings(300, 200, 3, false, false, false, false)},
      {"index above the popup", "300\n200\n9\n0\n0\n0\n0\n",
       Settings(300, 200, 0, false, false, false, false)},
      {"negative index", "300\n200\n-1\n0\n0\n0\n0\n",
       Settings(300, 200, 0, false, false, false, false)},
      {"numbers not decimal", "abc\n12x\n 4\n0\n0\n0\n0\n",
       Settings(10, 40, 0, false, false, false, false)},
      {"number out of range", "99999999999\n200\n1\n0\n0\n0\n0\n",
       Settings(10, 200, 1, false, false, false, false)},
      {"fewer lines", "300\n200\n5\n1\n", Settings(300, 200, 5, true, false, false, false)},
      {"empty file", "", Settings(10, 40, 0, false, false, false, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseSettings(c.contents), c.expected);
  }
}

TEST(FormatSettingsTest, SevenLinesInDecimalAndOneOrZero) {
  EXPECT_EQ(FormatSettings(Settings(120, 85, 8, false, true, false, true)),
            "120\n85\n8\n0\n1\n0\n1\n");
  // The bounds apply only when reading: what the window reports is written as it is.
  EXPECT_EQ(FormatSettings(Settings(-7, 0, 0, false, false, false, false)),
            "-7\n0\n0\n0\n0\n0\n0\n");
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("settings_file_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ / kSettingsFileName;
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The settings the file reads as; nothing when it cannot be read or is missing.
  std::optional<WindowSettings> Read() {
    Result<std::optional<WindowSettings>> read = ReadSettingsFile(file_);
    return read ? *std::move(read) : std::nullopt;
  }
  static std::string Contents(const fs::path& path) {
    Result<std::string> read = ReadWholeFile(path);
    return read ? *std::move(read) : "<unreadable>";
  }
  fs::path folder_;
  fs::path file_;
};

TEST_F(SettingsFileTest, MissingFileReadsAsNothing) {
  const Result<std::optional<WindowSettings>> missing = ReadSettingsFile(file_);
  ASSERT_TRUE(missing) << missing.description();
  EXPECT_FALSE(missing->has_value());
  // Nor does a folder in its place read as an empty file, which would move the window.
  fs::create_directories(file_);
  const Result<std::optional<WindowSettings>> folder = ReadSettingsFile(file_);
  EXPECT_FALSE(folder);
  EXPECT_EQ(folder.description(), "cannot read " + file_.string() + ": not a regular file");
}

// A FIFO would block the window's start for ever, a device would feed it without end: neither
// is opened, and a file over the bound is refused too, each saying why.
TEST_F(SettingsFileTest, OnlyASmallRegularFileIsRead) {
  ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  Result<std::optional<WindowSettings>> read = ReadSettingsFile(file_);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.description(), "cannot read " + file_.string() + ": not a regular file");
  fs::remove(file_);

  fs::create_symlink("/dev/zero", file_);
  read = ReadSettingsFile(file_);
  EXPECT_FALSE(read);
  EXPECT_NE(read.description().find("not a regular file"), std::string::npos) << read.description();
  fs::remove(file_);

  std::ofstream(file_) << "300\n250\n4\n1\n0\n1\n0\n" << std::string(kMaxPreferenceBytes, '\n');
  read = ReadSettingsFile(file_);
  EXPECT_FALSE(read);
  EXPECT_EQ(read.description(), "cannot read " + file_.string() + ": larger than 64 KiB");
}

TEST_F(SettingsFileTest, WriteThenReadRoundTrips) {
  const WindowSettings settings = Settings(321, 654, 7, true, false, false, true);
  ASSERT_TRUE(WriteSettingsFile(file_, settings));
  EXPECT_EQ(Contents(file_), "321\n654\n7\n1\n0\n0\n1\n");
  EXPECT_EQ(Read(), settings);
}

TEST_F(SettingsFileTest, WriteIntoAMissingFolderFails) {
  const fs::path file = folder_ / "missing" / kSettingsFileName;
  const Result<void> written =
      WriteSettingsFile(file, Settings(1, 2, 3, false, false, false, false));
  EXPECT_FALSE(written);
  EXPECT_EQ(written.description(), "cannot write " + file.string() + ": No such file or directory");
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFile) {
  std::ofstream(file_) << "300\n25\n4\n1\n0\n1\n0\n";
  Result<void> written = Failure{"not yet"};
  {
    testing::FullDisk full_disk;
    written = WriteSettingsFile(file_, Settings(1, 2, 3, true, true, true, true));
  }
  EXPECT_FALSE(written);
  EXPECT_NE(written.description().find(kSettingsFileName), std::string::npos)
      << written.description();
  EXPECT_EQ(Contents(file_), "300\n25\n4\n1\n0\n1\n0\n");
  // The half-written temporary is gone too.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(SettingsFileTest, StrayTemporaryFromAnInterruptedSaveIsIgnored) {
  // A crash between writing the temporary and renaming it leaves both behind.
  std::ofstream(file_) << "300\n250\n4\n1\n0\n1\n0\n";
  const fs::path stray = folder_ / ".devezazo.pref.tmp-123-abc";
  std::ofstream(stray) << "9";
  EXPECT_EQ(Read(), Settings(300, 250, 4, true, false, true, false));

  ASSERT_TRUE(WriteSettingsFile(file_, Settings(500, 600, 8, false, true, false, true)));
  EXPECT_EQ(Read(), Settings(500, 600, 8, false, true, false, true));
  EXPECT_EQ(Contents(stray), "9");
}

}  // namespace
}  // namespace sorane
