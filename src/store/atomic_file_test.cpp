#include "store/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sorane {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sorane-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  const fs::path file = dir_ / "a.pref";
  ASSERT_TRUE(WriteFileAtomically(file, "a much longer first version\n"));
  ASSERT_TRUE(WriteFileAtomically(file, "2\n"));
  std::string contents;
  ASSERT_TRUE(ReadWholeFile(file, contents));
  EXPECT_EQ(contents, "2\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndSaysWhy) {
  // The target is a non-empty folder, so the final rename cannot replace it.
  const fs::path target = dir_ / "busy";
  fs::create_directories(target / "inside");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(target, "x", &error));
  EXPECT_NE(error.find("busy"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  EXPECT_FALSE(WriteFileAtomically(dir_ / "missing" / "a.pref", "x", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(AtomicFileTest, SymbolicLinkStaysALink) {
  fs::create_directories(dir_ / "elsewhere");
  const fs::path target = dir_ / "elsewhere" / "a.pref";
  ASSERT_TRUE(WriteFileAtomically(target, "old\n"));
  const fs::path link = dir_ / "a.pref";
  fs::create_symlink(fs::path("elsewhere") / "a.pref", link);
  ASSERT_TRUE(WriteFileAtomically(link, "new\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  std::string contents;
  ASSERT_TRUE(ReadWholeFile(target, contents));
  EXPECT_EQ(contents, "new\n");
}

TEST_F(AtomicFileTest, StrayTemporaryFromAnEarlierCrashIsIgnored) {
  const fs::path file = dir_ / "a.pref";
  ASSERT_TRUE(WriteFileAtomically(file, "old\n"));
  std::ofstream(dir_ / ".a.pref.tmp-1-dead") << "half";
  ASSERT_TRUE(WriteFileAtomically(file, "new\n"));
  std::string contents;
  ASSERT_TRUE(ReadWholeFile(file, contents));
  EXPECT_EQ(contents, "new\n");
}

TEST_F(AtomicFileTest, FolderIsNotAFileToRead) {
  std::string contents = "kept";
  EXPECT_FALSE(ReadWholeFile(dir_, contents));
  EXPECT_FALSE(ReadWholeFile(dir_ / "missing", contents));
  EXPECT_EQ(contents, "kept");
  ASSERT_TRUE(WriteFileAtomically(dir_ / "a.pref", std::string(200000, 'x')));
  ASSERT_TRUE(ReadWholeFile(dir_ / "a.pref", contents));
  EXPECT_EQ(contents, std::string(200000, 'x'));
}

}  // namespace
}  // namespace sorane
