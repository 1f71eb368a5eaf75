/*
 * Checks two bridges through the calls the tool makes on its host. The host-less one must refuse
 * to activate and throw on content calls. The document one works on a real file in the test temp
 * folder, which a test creates itself when it needs one, and the file's text is compared after
 * each hand-over.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "app/document_file_bridge.h"
#include "app/no_host_bridge.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

TEST(NoHostBridgeTest, NothingToReachAndTheToolStaysInFront) {
  NoHostBridge bridge;
  EXPECT_FALSE(bridge.Activate());
  EXPECT_EQ(bridge.getselectclass(), "");
  EXPECT_EQ(bridge.frontAppli(), "InDesignふりがなソラネ");
  EXPECT_THROW(bridge.getselectcontents(1), BridgeError);
  EXPECT_THROW(bridge.setruby(1, "1,", "2,", "かんじ,", "g,", "0"), BridgeError);
}

class DocumentFileBridgeTest : public ::testing::Test {
 protected:
  // Only picks the path and creates nothing; the process id and test name keep parallel runs
  // apart.
  void SetUp() override {
    file_ = fs::path(::testing::TempDir()) /
            ("document_file_bridge_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  }
  // Removing a path that was never created returns false without throwing, so the missing-file
  // test ends normally.
  void TearDown() override { fs::remove(file_); }
  std::string Contents() const {
    std::string contents;
    return ReadWholeFile(file_, contents) ? contents : "<missing>";
  }
  fs::path file_;
};

TEST_F(DocumentFileBridgeTest, MissingFileDoesNotActivate) {
  DocumentFileBridge bridge(file_);
  EXPECT_FALSE(bridge.Activate());
  EXPECT_THROW(bridge.getselectclass(), BridgeError);
}

TEST_F(DocumentFileBridgeTest, ReadsAfreshAndWritesEveryHandOver) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // bridge reads it.
  std::ofstream(file_) << "漢字\n";
  DocumentFileBridge bridge(file_);
  ASSERT_TRUE(bridge.Activate());
  EXPECT_EQ(bridge.frontAppli(), "InDesignふりがなソラネ");

  // An edit made after the start is what the next command sees.
  std::ofstream(file_) << "漢字\n東京\n";
  EXPECT_EQ(bridge.getselectclass(), "2");
  EXPECT_EQ(bridge.getselectcontents(2), "東京");
  bridge.setruby(2, "1,", "2,", "とうきょう,", "g,", "0");
  EXPECT_EQ(Contents(), "漢字\n｜東京《とうきょう》\n");

  // A refused hand-over leaves the file as it was.
  EXPECT_THROW(bridge.setruby(1, "1,", "9,", "x,", "g,", "0"), BridgeError);
  EXPECT_EQ(Contents(), "漢字\n｜東京《とうきょう》\n");
}

}  // namespace
}  // namespace sorane
