#include "bridge/document_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bridge/document_renderers.h"
#include "bridge/lists_recorder.h"
#include "bridge/ruby_lists_testing.h"
#include "store/atomic_file.h"
#include "store/full_disk_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// Bytes that are not UTF-8 make Open throw, which fails the calling test, so this is for
// well-formed documents.
DocumentBridge Opened(std::string_view bytes) {
  DocumentBridge bridge;
  bridge.Open(bytes);
  return bridge;
}

TEST(DocumentBridgeTest, NonEmptyLinesAreTheItemsWithoutNotation) {
  DocumentBridge bridge = Opened("東京タワーへ行く\n\n｜漢字《かんじ》を書く\r\n\r\n最後");
  EXPECT_EQ(bridge.getselectclass(), 3);
  EXPECT_EQ(bridge.getselectcontents(1), "東京タワーへ行く");
  EXPECT_EQ(bridge.getselectcontents(2), "漢字を書く");
  EXPECT_EQ(bridge.getselectcontents(3), "最後");
  EXPECT_THROW(bridge.getselectcontents(0), BridgeError);
  EXPECT_THROW(bridge.getselectcontents(4), BridgeError);
  // Where each item is, for messages: the lines 1, 3 and 5.
  EXPECT_EQ(bridge.document().LineOfItem(1), 1);
  EXPECT_EQ(bridge.document().LineOfItem(2), 3);
  EXPECT_EQ(bridge.document().LineOfItem(3), 5);
  EXPECT_EQ(bridge.document().LineOfItem(0), 0);
  EXPECT_EQ(bridge.document().LineOfItem(4), 0);
  EXPECT_EQ(bridge.frontAppli(), kToolName);
  EXPECT_TRUE(bridge.Activate());
}

TEST(DocumentBridgeTest, NoDocumentMeansNoSelection) {
  DocumentBridge bridge;
  EXPECT_EQ(bridge.getselectclass(), 0);
  EXPECT_FALSE(bridge.Activate());
  EXPECT_EQ(Opened("").getselectclass(), 0);
  EXPECT_EQ(Opened("\n\r\n\n").getselectclass(), 0);
}

TEST(DocumentBridgeTest, WritesBackByteForByte) {
  const char* documents[] = {
      "",
      "一行",
      "東京\n",
      "\xEF\xBB\xBF東京\r\n\r\n大阪\n京都",
      "mixed\r\nends\nand\r\n",
      "\n\n\n",
      "漢字《かんじ》と｜かな《kana》と｜literal《 and 《》 and 》\n",
      "cr\ronly\r",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    DocumentBridge bridge = Opened(document);
    EXPECT_EQ(bridge.document().Text(), document);
    // A hand-over that changes nothing leaves the bytes alone too.
    if (bridge.getselectclass() != 0) {
      SetRubyFromLists(bridge, 1, "", "", "", "", "1");
      EXPECT_EQ(bridge.document().Text(), document);
    }
  }
}

TEST(DocumentBridgeTest, WorkedTableGoesIntoTheNotation) {
  DocumentBridge bridge = Opened("東京タワーへ行く\n");
  ListsRecorder recorded(bridge);
  SetRubyFromLists(recorded, 1, "1,3,4,5,7,", "2,3,4,5,7,", "とうきょう,た,わ,ー,い,", "g,m,m,m,g,",
                   "0");
  EXPECT_EQ(bridge.document().Text(),
            "｜東京《とうきょう》｜タ《た》｜ワ《わ》｜ー《ー》へ｜行《い》く\n");
  EXPECT_EQ(bridge.getselectcontents(1), "東京タワーへ行く");
  EXPECT_EQ(recorded.record(),
            "1\t1,3,4,5,7,\t2,3,4,5,7,\tとうきょう,た,わ,ー,い,\tg,m,m,m,g,\t0\n");
  // What was written reads back as the same text and ruby.
  DocumentBridge reread = Opened(bridge.document().Text());
  EXPECT_EQ(reread.getselectcontents(1), "東京タワーへ行く");
  EXPECT_EQ(Aozora(reread.document()), Aozora(bridge.document()));
}

TEST(DocumentBridgeTest, BadHandOversAreRefusedAndChangeNothing) {
  const std::string document = "東京タワーへ行く\r\n｜東京《とうきょう》《x》\n《東京\n𠮟る";
  struct Case {
    const char* name;
    int32_t item;
    std::string start, end, reading, kind, overwrite;
  };
  const Case cases[] = {
      {"no item 0", 0, "1,", "1,", "と,", "g,", "1"},
      {"no item 5", 5, "1,", "1,", "と,", "g,", "1"},
      {"lists of different lengths", 1, "1,3,", "2,", "とうきょう,", "g,", "1"},
      {"reading list one short", 1, "1,3,", "2,3,", "とうきょう,", "g,m,", "1"},
      {"no final comma", 1, "1", "2", "とうきょう", "g", "1"},
      {"position 0", 1, "0,", "2,", "とうきょう,", "g,", "1"},
      {"leading zero", 1, "01,", "2,", "とうきょう,", "g,", "1"},
      {"sign", 1, "+1,", "2,", "とうきょう,", "g,", "1"},
      {"empty position", 1, ",", "2,", "とうきょう,", "g,", "1"},
      {"not a number", 1, "a,", "2,", "とうきょう,", "g,", "1"},
      {"huge number", 1, "1,", "99999999999999999999,", "とうきょう,", "g,", "1"},
      {"start after end", 1, "3,", "2,", "とうきょう,", "g,", "1"},
      {"past the item", 1, "8,", "9,", "く,", "g,", "1"},
      {"past the item by a surrogate count", 4, "1,", "3,", "しかる,", "g,", "1"},
      {"new rubies overlapping", 1, "1,2,", "2,3,", "とうきょう,た,", "g,m,", "1"},
      {"new rubies overlapping out of order", 1, "5,1,", "7,5,", "い,と,", "g,g,", "1"},
      {"kind", 1, "1,", "2,", "とうきょう,", "x,", "1"},
      {"overwrite flag", 1, "1,", "2,", "とうきょう,", "g,", "2"},
      {"empty overwrite flag", 1, "1,", "2,", "とうきょう,", "g,", ""},
      {"reading with an opening", 1, "1,", "2,", "とう《きょう,", "g,", "1"},
      {"reading with a bar", 1, "1,", "2,", "｜とうきょう,", "g,", "1"},
      {"reading with a line break", 1, "1,", "2,", "とう\nきょう,", "g,", "1"},
      {"reading with a tab", 1, "1,", "2,", "とう\tきょう,", "g,", "1"},
      {"reading not UTF-8", 1, "1,", "2,", "\xff,", "g,", "1"},
      {"base with a notation character", 3, "1,", "2,", "と,", "g,", "1"},
      {"would change how the line reads", 2, "1,", "1,", "ひがし,", "g,", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentBridge bridge = Opened(document);
    ListsRecorder recorded(bridge);
    EXPECT_THROW(SetRubyFromLists(recorded, c.item, c.start, c.end, c.reading, c.kind, c.overwrite),
                 BridgeError);
    EXPECT_EQ(bridge.document().Text(), document);
    EXPECT_TRUE(recorded.record().empty());
  }
}

TEST(DocumentBridgeTest, OverwriteFlag) {
  struct Case {
    const char* name;
    std::string document;
    std::string start, end, reading;
    std::string overwrite;
    std::string expected;
  };
  const Case cases[] = {
      {"1 replaces", "｜東京《ひがしきょう》タワー", "1,", "2,", "とうきょう,", "1",
       "｜東京《とうきょう》タワー"},
      {"0 keeps", "｜東京《ひがしきょう》タワー", "1,", "2,", "とうきょう,", "0",
       "｜東京《ひがしきょう》タワー"},
      {"1 removes a partly covered ruby", "東京《とうきょう》タワー", "2,", "2,", "きょう,", "1",
       "東｜京《きょう》タワー"},
      {"0 drops only the new ruby that overlaps", "東京《とうきょう》タワー", "1,3,", "1,3,",
       "ひがし,た,", "0", "東京《とうきょう》｜タ《た》ワー"},
      {"a bare ruby gets a bar when its neighbour loses ruby", "｜日本《にほん》東京《とうきょう》",
       "1,", "1,", "ひ,", "1", "｜日《ひ》本｜東京《とうきょう》"},
      {"rubies elsewhere stay as written", "漢字《かんじ》とかな", "3,", "3,", "と,", "0",
       "漢字《かんじ》｜と《と》かな"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentBridge bridge = Opened(c.document);
    const std::string kinds = c.start == "1,3," ? "m,m," : "g,";
    SetRubyFromLists(bridge, 1, c.start, c.end, c.reading, kinds, c.overwrite);
    EXPECT_EQ(bridge.document().Text(), c.expected);
    EXPECT_EQ(Opened(bridge.document().Text()).getselectcontents(1), bridge.getselectcontents(1));
  }
}

TEST(DocumentBridgeTest, CharactersAreCodePoints) {
  DocumentBridge bridge = Opened("𠮟る\r\n𠮟𠮟");
  EXPECT_EQ(bridge.getselectcontents(1), "𠮟る");
  SetRubyFromLists(bridge, 1, "1,", "1,", "しか,", "m,", "0");
  SetRubyFromLists(bridge, 2, "2,", "2,", "しっ,", "m,", "0");
  EXPECT_EQ(bridge.document().Text(), "｜𠮟《しか》る\r\n𠮟｜𠮟《しっ》");
  EXPECT_THROW(SetRubyFromLists(bridge, 2, "3,", "3,", "x,", "m,", "0"), BridgeError);
}

TEST(DocumentBridgeTest, LineEndsAndMarkSurviveAChange) {
  DocumentBridge bridge = Opened("\xEF\xBB\xBF東京\r\n\nタワー\r\n最後");
  SetRubyFromLists(bridge, 2, "1,2,", "1,2,", "た,わ,", "m,m,", "0");
  EXPECT_EQ(bridge.document().Text(), "\xEF\xBB\xBF東京\r\n\n｜タ《た》｜ワ《わ》ー\r\n最後");
  EXPECT_EQ(Aozora(bridge.document()), bridge.document().Text());
}

TEST(DocumentBridgeTest, EmptyReadingSetsNoRuby) {
  DocumentBridge bridge = Opened("タワー");
  ListsRecorder recorded(bridge);
  SetRubyFromLists(recorded, 1, "1,2,3,", "1,2,3,", "た,わ,,", "m,m,m,", "1");
  EXPECT_EQ(bridge.document().Text(), "｜タ《た》｜ワ《わ》ー");
  EXPECT_EQ(recorded.record(), "1\t1,2,3,\t1,2,3,\tた,わ,,\tm,m,m,\t1\n");
}

TEST(DocumentBridgeTest, InvalidUtf8IsRefusedAndTheOpenDocumentStays) {
  DocumentBridge bridge = Opened("東京\n");
  for (const char* bad : {"abc\n\xff\n", "\xE6\x9D", "ok\r\n\xC0\xAF", "\xED\xA0\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(bridge.Open(bad), BridgeError);
    EXPECT_EQ(bridge.document().Text(), "東京\n");
  }
  try {
    bridge.Open("abc\n\xff\n");
  } catch (const BridgeError& error) {
    EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
  }
  EXPECT_THROW(bridge.OpenFile("/nonexistent/doc.txt"), BridgeError);
}

TEST(DocumentBridgeTest, AozoraHtmlAndLists) {
  DocumentBridge bridge = Opened("漢字《かんじ》<b>&\"'\n\n東京<タワー>&\n𠮟る'川'");
  ListsRecorder recorded(bridge);
  // The empty line is no item: the third line is item 2.
  SetRubyFromLists(recorded, 2, "1,", "2,", "とうきょう,", "g,", "0");
  SetRubyFromLists(recorded, 3, "1,4,", "1,4,", "しか,かわ,", "m,m,", "0");
  EXPECT_EQ(
      Aozora(bridge.document()),
      "｜漢字《かんじ》<b>&\"'\n\n｜東京《とうきょう》<タワー>&\n｜𠮟《しか》る'｜川《かわ》'");
  const std::string head =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>a&lt;b&gt;</title>\n<style>\n" +
      std::string(kHtmlStyle);
  // Lines with ruby read from the document (漢字) and with ruby set into a plain line (the
  // others) give the same markup.
  const std::string body =
      "</style>\n</head>\n<body>\n"
      "<p><ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby>&lt;b&gt;&amp;&quot;&#39;</p>\n"
      "<p></p>\n"
      "<p><ruby>東京<rp>（</rp><rt>とうきょう</rt><rp>）</rp></ruby>&lt;タワー&gt;&amp;</p>\n"
      "<p><ruby>𠮟<rp>（</rp><rt>しか</rt><rp>）</rp></ruby>る&#39;"
      "<ruby>川<rp>（</rp><rt>かわ</rt><rp>）</rp></ruby>&#39;</p>\n"
      "</body>\n</html>\n";
  EXPECT_EQ(Html(bridge.document(), "a<b>"), head + body);
  EXPECT_EQ(Html(bridge.document(), "a<b>", /*vertical=*/true), head + kHtmlVerticalStyle + body);
  EXPECT_EQ(recorded.record(),
            "2\t1,\t2,\tとうきょう,\tg,\t0\n3\t1,4,\t1,4,\tしか,かわ,\tm,m,\t0\n");
}

TEST(DocumentBridgeTest, SaveReplacesTheFile) {
  char pattern[] = "/tmp/sorane-document-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  const fs::path path = folder / "doc.txt";
  ASSERT_TRUE(WriteFileAtomically(path, "東京\n"));
  DocumentBridge bridge;
  bridge.OpenFile(path);
  SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "0");
  bridge.Save(path);
  const Result<std::string> saved = ReadWholeFile(path);
  ASSERT_TRUE(saved) << saved.description();
  EXPECT_EQ(*saved, "｜東京《とうきょう》\n");
  EXPECT_THROW(bridge.Save(folder / "missing" / "doc.txt"), BridgeError);
  fs::remove_all(folder);
}

TEST(DocumentBridgeTest, FailedSaveLeavesTheOldFileAndSaysWhy) {
  char pattern[] = "/tmp/sorane-document-XXXXXX";
  const fs::path folder = ::mkdtemp(pattern);
  const fs::path path = folder / "doc.txt";
  ASSERT_TRUE(WriteFileAtomically(path, "東京\n漢字\n"));
  // What a crash between writing the temporary and renaming it leaves behind.
  ASSERT_TRUE(WriteFileAtomically(folder / ".doc.txt.tmp-123-abc", "｜東"));
  DocumentBridge bridge;
  bridge.OpenFile(path);
  EXPECT_EQ(bridge.getselectclass(), 2);
  SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "0");

  std::string message;
  {
    testing::FullDisk full_disk;
    try {
      bridge.Save(path);
    } catch (const BridgeError& error) {
      message = error.what();
    }
  }
  EXPECT_EQ(message, "cannot write " + path.string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(ReadWholeFile(path).value(), "東京\n漢字\n");
  // The folder holds the document and the old stray, nothing of the failed save.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);

  // A later save goes through, and the stray is still only a stray.
  bridge.Save(path);
  EXPECT_EQ(ReadWholeFile(path).value(), "｜東京《とうきょう》\n漢字\n");
  EXPECT_EQ(ReadWholeFile(folder / ".doc.txt.tmp-123-abc").value(), "｜東");
  fs::remove_all(folder);
}

// A document is read up to 256 MiB: a device without end is refused, not held in memory.
TEST(DocumentBridgeTest, OpenFileStopsAtTheDocumentBound) {
  DocumentBridge bridge;
  std::string message;
  try {
    // The device yields zero bytes without end, and those are valid UTF-8, so only the size bound
    // can stop the read.
    bridge.OpenFile("/dev/zero");
  } catch (const BridgeError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "cannot read /dev/zero: larger than 256 MiB");
  EXPECT_FALSE(bridge.is_open());
}

// The sample document shipped in examples/ opens, with its existing ruby read.
TEST(DocumentBridgeTest, SampleDocumentOpens) {
  const char* source = std::getenv("SORANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  DocumentBridge bridge;
  bridge.OpenFile(fs::path(source) / "examples/sample.txt");
  EXPECT_EQ(bridge.getselectclass(), 4);
  EXPECT_EQ(bridge.getselectcontents(3).rfind("漢字とひらがな", 0), 0u);
  EXPECT_NE(Aozora(bridge.document()).find("｜漢字《かんじ》"), std::string::npos);
}

}  // namespace
}  // namespace sorane
