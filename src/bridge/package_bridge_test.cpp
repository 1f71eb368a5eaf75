#include "bridge/package_bridge.h"

#include <gtest/gtest.h>

#include "bridge/docx_bridge.h"
#include "bridge/docx_testing.h"
#include "bridge/epub_bridge.h"
#include "bridge/epub_testing.h"
#include "bridge/idml_bridge.h"
#include "bridge/idml_testing.h"
#include "bridge/odt_bridge.h"
#include "bridge/odt_testing.h"
#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

std::string Story(const std::string& inside) {
  return TestStoryXml("u1", "<ParagraphStyleRange><CharacterStyleRange>" + inside +
                                "</CharacterStyleRange></ParagraphStyleRange>");
}

TEST(PackageBridgeTest, PicksTheBridgeByWhatThePackageHolds) {
  std::unique_ptr<PackageBridge> idml =
      OpenPackageBridge(MakeTestPackage({{"u1", Story("<Content>東京</Content>")}}));
  EXPECT_EQ(idml->kind(), "IDML package");
  EXPECT_NE(dynamic_cast<IdmlBridge*>(idml.get()), nullptr);
  EXPECT_EQ(idml->getselectcontents(1), "東京");
  TestDocx docx;
  docx.body = "<w:p><w:r><w:t>大阪</w:t></w:r></w:p>";
  std::unique_ptr<PackageBridge> word = OpenPackageBridge(MakeTestDocx(docx));
  EXPECT_EQ(word->kind(), "Word document");
  EXPECT_NE(dynamic_cast<DocxBridge*>(word.get()), nullptr);
  EXPECT_EQ(word->getselectcontents(1), "大阪");
  std::unique_ptr<PackageBridge> epub =
      OpenPackageBridge(MakeTestEpub({{"a.xhtml", TestXhtml("a", "<p>京都</p>")}}));
  EXPECT_EQ(epub->kind(), "EPUB publication");
  EXPECT_NE(dynamic_cast<EpubBridge*>(epub.get()), nullptr);
  EXPECT_EQ(epub->getselectcontents(1), "京都");

  for (const std::string& odt :
       {MakeTestOdt("<text:p>京都</text:p>"), MakeTestFlatOdt("<text:p>京都</text:p>")}) {
    EXPECT_TRUE(LooksLikePackage(odt));
    std::unique_ptr<PackageBridge> text = OpenPackageBridge(odt);
    EXPECT_EQ(text->kind(), "OpenDocument text");
    EXPECT_NE(dynamic_cast<OdtBridge*>(text.get()), nullptr);
    EXPECT_EQ(text->getselectcontents(1), "京都");
  }
  EXPECT_FALSE(LooksLikePackage("<?xml version=\"1.0\"?><html/>"));

  std::vector<ZipTestEntry> compressed = TestPackageEntries({{"u1", Story("")}});
  compressed[0].stored = false;
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"not a zip", "東京へ行く\n", "not a zip archive"},
      {"a zip of something else", WriteTestZip({{"a.txt", "x"}, {"b/c.xml", "<c/>"}}),
       "not a document package this tool reads: a zip archive that begins with no \"mimetype\" "
       "entry and holds no \"[Content_Types].xml\""},
      {"a media type of another kind",
       WriteTestZip({{"mimetype", "application/x-other\n\x01", true}, {"a.xml", "<a/>"}}),
       "its \"mimetype\" says \"application/x-other??\""},
      {"a flat OpenDocument spreadsheet",
       "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"/>",
       "not a document this tool reads: its office:mimetype says "
       "\"application/vnd.oasis.opendocument.spreadsheet\""},
      // The bridge of the kind named checks the entry as its format wants it.
      {"IDML's media type compressed", WriteTestZip(compressed), "compressed, not stored"},
      {"EPUB's media type not first",
       WriteTestZip({{"a.xml", "<a/>"}, {"mimetype", "application/epub+zip", true}}),
       "a zip archive that begins with no \"mimetype\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      OpenPackageBridge(c.bytes);
      ADD_FAILURE() << "opened";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// What ruby on first occurrence reads: the text and the ruby a paragraph carries, set ones too.
TEST(PackageBridgeTest, IdmlItemRubyIsTheRubyRanges) {
  std::unique_ptr<PackageBridge> bridge = OpenPackageBridge(MakeTestPackage(
      {{"u1", Story("<Content>東京</Content></CharacterStyleRange><CharacterStyleRange "
                    "RubyFlag=\"1\" RubyString=\"たわー\"><Content>タワー</Content>"
                    "</CharacterStyleRange><CharacterStyleRange><Content>へ</Content>")}}));
  SetRubyFromLists(*bridge, 1, "1,", "2,", "とうきょう,", "g,", "0");
  const NotatedLine line = bridge->ItemRuby(1);
  EXPECT_EQ(line.text, U"東京タワーへ");
  EXPECT_EQ(line.rubies,
            (std::vector<NotatedRuby>{{0, 2, U"とうきょう", false}, {2, 5, U"たわー", false}}));
  EXPECT_THROW(bridge->ItemRuby(2), BridgeError);
}

}  // namespace
}  // namespace sorane
