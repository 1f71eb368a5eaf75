#include "bridge/package_file_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bridge/docx_bridge.h"
#include "bridge/docx_testing.h"
#include "bridge/idml_bridge.h"
#include "bridge/idml_testing.h"
#include "bridge/ruby_lists_testing.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

std::string Story(const std::string& self, const std::string& inside) {
  return TestStoryXml(self, "<ParagraphStyleRange><CharacterStyleRange>" + inside +
                                "</CharacterStyleRange></ParagraphStyleRange>");
}

class PackageFileBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("package_file_bridge_test." + std::to_string(getpid()));
    fs::create_directories(folder_);
    path_ = folder_ / "book.idml";
    original_ =
        MakeTestPackage({{"u1", Story("u1", "<Content>東京</Content><Br/><Content>大阪</Content>")},
                         {"u2", Story("u2",
                                      "<Content>京都</Content><Br/><HyperlinkTextSource Self=\"h\">"
                                      "<Content>奈良</Content></HyperlinkTextSource>")}});
    std::ofstream(path_, std::ios::binary) << original_;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string OnDisk() const {
    Result<std::string> read = ReadWholeFile(path_);
    return read ? *std::move(read) : std::string();
  }

  fs::path folder_, path_;
  std::string original_;
};

TEST_F(PackageFileBridgeTest, RubyReachesTheFileStoryByStory) {
  std::vector<std::string> reports;
  PackageFileBridge bridge(path_, [&](const std::string& line) { reports.push_back(line); });
  ASSERT_TRUE(bridge.Activate());
  ASSERT_EQ(bridge.getselectclass(), 4);
  SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "0");
  SetRubyFromLists(bridge, 2, "1,", "2,", "おおさか,", "g,", "0");
  EXPECT_EQ(OnDisk(), original_);  // the first story is still being worked on
  SetRubyFromLists(bridge, 3, "1,", "2,", "きょうと,", "g,", "0");
  // Moving on to the second story wrote the first.
  IdmlBridge on_disk;
  on_disk.OpenFile(path_);
  SetRubyFromLists(on_disk, 2, "1,", "2,", "おおさか,", "g,", "0");
  SetRubyFromLists(on_disk, 3, "1,", "2,", "きょうと,", "g,", "0");
  EXPECT_TRUE(on_disk.changed());  // item 3's ruby is not on disk yet
  // The last item writes the rest.
  SetRubyFromLists(bridge, 4, "1,2,", "1,2,", "な,ら,", "m,m,", "0");
  EXPECT_FALSE(bridge.pending());
  IdmlBridge written;
  written.OpenFile(path_);
  SetRubyFromLists(written, 2, "1,", "2,", "おおさか,", "g,", "0");
  SetRubyFromLists(written, 3, "1,", "2,", "きょうと,", "g,", "0");
  EXPECT_FALSE(written.changed());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "item 4, characters 1-1 (奈): ruby not set: the base crosses a hyperlink");
  EXPECT_EQ(written.getselectcontents(4), "奈良");
}

TEST_F(PackageFileBridgeTest, PendingRubyIsWrittenWhenAskedOrGone) {
  {
    PackageFileBridge bridge(path_, {});
    bridge.getselectclass();
    SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "0");
    EXPECT_TRUE(bridge.pending());
    EXPECT_EQ(OnDisk(), original_);
    EXPECT_EQ(bridge.frontAppli(), kToolName);  // the window's timer asks every second
    EXPECT_FALSE(bridge.pending());
    EXPECT_NE(OnDisk(), original_);
    SetRubyFromLists(bridge, 2, "1,", "2,", "おおさか,", "g,", "0");
    EXPECT_TRUE(bridge.pending());
  }
  IdmlBridge reread;
  reread.OpenFile(path_);
  SetRubyFromLists(reread, 2, "1,", "2,", "おおさか,", "g,", "0");
  EXPECT_FALSE(reread.changed());  // the ruby was written when the bridge went away
}

TEST_F(PackageFileBridgeTest, FailuresLeaveTheFileAndStayPending) {
  std::vector<std::string> reports;
  PackageFileBridge bridge(path_, [&](const std::string& line) { reports.push_back(line); });
  bridge.getselectclass();
  SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "0");
  fs::remove(path_);
  fs::create_directory(path_);  // a folder where the package was: it cannot be replaced
  EXPECT_EQ(bridge.frontAppli(), kToolName);
  EXPECT_EQ(bridge.frontAppli(), kToolName);
  EXPECT_EQ(reports.size(), 1u);  // said once
  EXPECT_TRUE(bridge.pending());
  EXPECT_THROW(bridge.getselectclass(), BridgeError);
  fs::remove(path_);
  std::ofstream(path_, std::ios::binary) << original_;
  bridge.Flush();
  EXPECT_NE(OnDisk(), original_);

  PackageFileBridge missing(folder_ / "none.idml", {});
  EXPECT_FALSE(missing.Activate());
  EXPECT_THROW(missing.getselectclass(), BridgeError);
}

// A Word document the same way, part by part: the body, then its header.
TEST_F(PackageFileBridgeTest, WordDocumentPartByPart) {
  TestDocx docx;
  docx.body = "<w:p><w:r><w:t>東京</w:t></w:r></w:p><w:p><w:r><w:t>大阪</w:t></w:r></w:p>";
  docx.headers = {"<w:p><w:r><w:t>京都</w:t></w:r></w:p>"};
  const std::string original = MakeTestDocx(docx);
  std::ofstream(path_, std::ios::binary) << original;  // a package is known by what it holds
  PackageFileBridge bridge(path_, {});
  ASSERT_TRUE(bridge.Activate());
  EXPECT_EQ(bridge.package()->kind(), "Word document");
  ASSERT_EQ(bridge.getselectclass(), 3);
  SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "0");
  EXPECT_EQ(OnDisk(), original);
  SetRubyFromLists(bridge, 3, "1,", "2,", "きょうと,", "g,", "0");  // the header: the body goes
  EXPECT_FALSE(bridge.pending());  // and, the last item, the header too
  const std::map<std::string, std::string> written = PackageEntries(OnDisk());
  EXPECT_EQ(WordRubies(written.at("word/document.xml")),
            (std::vector<std::string>{"東京《とうきょう》"}));
  EXPECT_EQ(WordRubies(written.at("word/header1.xml")),
            (std::vector<std::string>{"京都《きょうと》"}));
}

}  // namespace
}  // namespace sorane
