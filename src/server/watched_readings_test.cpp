#include "server/watched_readings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

namespace sorane {
namespace {

namespace fs = std::filesystem;

class WatchedReadingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running at the same time out of each other's
    // folder; remove_all clears what an earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() /
           ("sorane-watched-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "readings.tsv";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the file whole, as an editor saving it would.
  void Write(const std::string& contents) {
    const fs::path temporary = dir_ / "next.tsv";
    std::ofstream(temporary, std::ios::binary) << contents;
    fs::rename(temporary, path_);
  }
  // Looked at only when the test says so.
  std::shared_ptr<WatchedReadings> Open() {
    auto opened = WatchedReadings::Open(
        path_, [this](const std::string& line) { reports_.push_back(line); }, std::chrono::hours(1));
    EXPECT_TRUE(opened) << opened.description();
    return *opened;
  }
  static std::string Readings(const UserReadings& readings) {
    std::string out;
    for (const UserReading& entry : readings.entries()) {
      out += std::string(out.empty() ? "" : " ") + std::to_string(entry.surface.size()) + "/" +
             std::to_string(entry.reading.size());
    }
    return out;
  }

  fs::path dir_;
  fs::path path_;
  std::vector<std::string> reports_;
};

TEST_F(WatchedReadingsTest, OpenNeedsAReadableFile) {
  auto missing = WatchedReadings::Open(path_, {});
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.description().find("cannot read " + path_.string()), std::string::npos);
  fs::create_directory(path_);
  auto folder = WatchedReadings::Open(path_, {});
  EXPECT_FALSE(folder);
  EXPECT_NE(folder.description().find(path_.string()), std::string::npos);
}

TEST_F(WatchedReadingsTest, AnEditAppliesAtTheNextLook) {
  Write("葉蔵\tようぞう\nそら\tそら\n");
  const std::shared_ptr<WatchedReadings> watched = Open();
  const std::shared_ptr<const UserReadings> first = watched->Current();
  EXPECT_EQ(Readings(*first), "2/4");
  EXPECT_EQ(reports_, (std::vector<std::string>{
                          path_.string() + ":2: the surface has no kanji; the line is skipped"}));

  Write("葉蔵\tようぞう\n日本\tにほん\n");
  // Between looks the dictionary stays as it was: a request never reads the file.
  EXPECT_EQ(watched->Current(), first);
  watched->LookNow();
  EXPECT_EQ(Readings(*watched->Current()), "2/4 2/3");
  // A dictionary handed out before stays whole while it is held.
  EXPECT_EQ(Readings(*first), "2/4");

  // An unchanged file is not read again.
  const std::shared_ptr<const UserReadings> second = watched->Current();
  watched->LookNow();
  // Equal pointers show more than equal entries would: the very same dictionary is still in use.
  EXPECT_EQ(watched->Current(), second);
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(WatchedReadingsTest, AFileGoneIsNoDictionaryAndAnUnreadableOneKeepsTheLast) {
  Write("葉蔵\tようぞう\n");
  const std::shared_ptr<WatchedReadings> watched = Open();

  fs::remove(path_);
  fs::create_directory(path_);
  watched->LookNow();
  EXPECT_EQ(Readings(*watched->Current()), "2/4");
  watched->LookNow();
  ASSERT_EQ(reports_.size(), 1u);  // said once
  EXPECT_NE(reports_[0].find("stays in use"), std::string::npos) << reports_[0];

  fs::remove(path_);
  watched->LookNow();
  EXPECT_TRUE(watched->Current()->empty());

  Write("日本\tにほん\n");
  watched->LookNow();
  EXPECT_EQ(Readings(*watched->Current()), "2/3");
}

// A FIFO put in the dictionary's place used to block the look in open(), inside a request.
// The look opens regular files only, and never waits; the dictionary read before stays.
TEST_F(WatchedReadingsTest, AFifoInItsPlaceIsNeverOpened) {
  Write("葉蔵\tようぞう\n");
  const std::shared_ptr<WatchedReadings> watched = Open();
  fs::remove(path_);
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  std::thread look([&] { watched->LookNow(); });
  look.join();  // returns: a blocking open() would wait here for a writer for ever
  EXPECT_EQ(Readings(*watched->Current()), "2/4");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find("not a regular file"), std::string::npos) << reports_[0];
}

// The watching thread looks by itself, and stops with the dictionary.
TEST_F(WatchedReadingsTest, ItsOwnThreadLooksAtTheFile) {
  Write("葉蔵\tようぞう\n");
  auto opened = WatchedReadings::Open(path_, {}, std::chrono::milliseconds(10));
  ASSERT_TRUE(opened);
  Write("葉蔵\tようぞう\n日本\tにほん\n");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Readings(*(*opened)->Current()) != "2/4 2/3" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Readings(*(*opened)->Current()), "2/4 2/3");
}

}  // namespace
}  // namespace sorane
