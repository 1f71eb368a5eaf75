#include "bridge/document_file_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge/ruby_lists_testing.h"
#include "store/atomic_file.h"
#include "store/full_disk_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

class DocumentFileBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::path(::testing::TempDir()) /
            ("document_file_bridge_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
  }
  void TearDown() override { fs::remove_all(file_); }
  std::string Contents() const {
    Result<std::string> read = ReadWholeFile(file_);
    return read ? *std::move(read) : "<missing>";
  }
  fs::path file_;
};

TEST_F(DocumentFileBridgeTest, MissingFileDoesNotActivateAndSaysWhy) {
  std::vector<std::string> reported;
  DocumentFileBridge bridge(file_, [&](const std::string& line) { reported.push_back(line); });
  EXPECT_FALSE(bridge.Activate());
  EXPECT_THROW(bridge.getselectclass(), BridgeError);
  // A folder in the file's place is no empty document either.
  fs::create_directories(file_);
  EXPECT_FALSE(bridge.Activate());
  EXPECT_THROW(bridge.getselectclass(), BridgeError);
  ASSERT_EQ(reported.size(), 2u);
  for (const std::string& line : reported)
    EXPECT_NE(line.find(file_.string()), std::string::npos) << line;
}

TEST_F(DocumentFileBridgeTest, ReadsAfreshAndWritesEveryHandOver) {
  std::ofstream(file_) << "漢字\n";
  DocumentFileBridge bridge(file_);
  ASSERT_TRUE(bridge.Activate());
  EXPECT_EQ(bridge.frontAppli(), "InDesignふりがなソラネ");

  // An edit made after the start is what the next command sees.
  std::ofstream(file_) << "漢字\n東京\n";
  EXPECT_EQ(bridge.getselectclass(), 2);
  EXPECT_EQ(bridge.getselectcontents(2), "東京");
  SetRubyFromLists(bridge, 2, "1,", "2,", "とうきょう,", "g,", "0");
  EXPECT_EQ(Contents(), "漢字\n｜東京《とうきょう》\n");

  // A refused hand-over leaves the file as it was.
  EXPECT_THROW(SetRubyFromLists(bridge, 1, "1,", "9,", "x,", "g,", "0"), BridgeError);
  EXPECT_EQ(Contents(), "漢字\n｜東京《とうきょう》\n");
}

// A document in cp932 is read in it and written back in it after every hand-over, the rest byte
// for byte (髙 in its NEC-selected form stays so); a reading cp932 cannot hold is refused with
// its line, the file unchanged. Read as UTF-8, the same file says what it reads as.
TEST_F(DocumentFileBridgeTest, DocumentInCp932) {
  // 漢字 CRLF 髙い (NEC-selected 髙) CRLF ヴ
  const std::string cp932 = "\x8a\xbf\x8e\x9a\r\n\xee\xe0\x82\xa2\r\n\x83\x94";
  ASSERT_TRUE(WriteFileAtomically(file_, cp932));
  DocumentFileBridge bridge(file_, {}, TextEncoding::kCp932);
  ASSERT_TRUE(bridge.Activate());
  EXPECT_EQ(bridge.getselectclass(), 3);
  EXPECT_EQ(bridge.getselectcontents(2), "髙い");
  SetRubyFromLists(bridge, 2, "1,", "1,", "たか,", "g,", "0");
  EXPECT_EQ(Contents(),
            "\x8a\xbf\x8e\x9a\r\n\x81\x62\xee\xe0\x81\x73\x82\xbd\x82\xa9\x81\x74\x82\xa2\r\n"
            "\x83\x94");
  try {
    SetRubyFromLists(bridge, 3, "1,", "1,", "ゔ,", "m,", "0");
    ADD_FAILURE() << "passed";
  } catch (const BridgeError& error) {
    EXPECT_EQ(
        std::string(error.what()).rfind("line 3: the reading \"ゔ\" cannot be written in cp932", 0),
        0u)
        << error.what();
  }
  EXPECT_EQ(Contents().substr(Contents().size() - 2), "\x83\x94");

  std::vector<std::string> reported;
  DocumentFileBridge as_utf8(file_, [&](const std::string& line) { reported.push_back(line); });
  EXPECT_FALSE(as_utf8.Activate());
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], file_.string() +
                             ": the document is not UTF-8 text (line 1); it reads as Shift_JIS "
                             "text: try --encoding cp932");
}

TEST(DocumentFileBridgeFaultTest, FileThatCannotBeWrittenBackStaysAsItWas) {
  char pattern[] = "/tmp/sorane-document-file-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  const fs::path file = folder / "doc.txt";
  for (const bool full_disk : {false, true}) {
    SCOPED_TRACE(full_disk ? "full disk" : "replaced by a folder");
    fs::remove_all(file);
    std::ofstream(file) << "漢字\n東京\n";
    DocumentFileBridge bridge(file);
    ASSERT_EQ(bridge.getselectclass(), 2);
    if (!full_disk) {
      // Replaced between the read and the write-back, by a folder that is not empty.
      fs::remove(file);
      fs::create_directories(file / "inside");
    }
    std::string message;
    {
      std::optional<testing::FullDisk> no_room;
      if (full_disk) no_room.emplace();
      try {
        SetRubyFromLists(bridge, 2, "1,", "2,", "とうきょう,", "g,", "0");
      } catch (const BridgeError& error) {
        message = error.what();
      }
    }
    EXPECT_EQ(message.rfind("cannot ", 0), 0u) << message;
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    if (full_disk) {
      EXPECT_EQ(ReadWholeFile(file).value(), "漢字\n東京\n");
      // The next command reads the file as it is, without the ruby that could not be saved.
      EXPECT_EQ(bridge.getselectclass(), 2);
      EXPECT_EQ(bridge.getselectcontents(2), "東京");
    } else {
      EXPECT_TRUE(fs::is_directory(file / "inside"));
    }
    // Nothing of the failed write is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sorane
