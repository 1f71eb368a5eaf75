#include "bridge/docx_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/docx_testing.h"
#include "bridge/lists_recorder.h"
#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

std::string P(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

TestDocx EveryPart() {
  TestDocx docx;
  docx.body = P("本文の一") + P("本文の二");
  docx.headers = {P("頭書き")};
  docx.footers = {P("脚書き")};
  docx.footnotes = "<w:footnote w:id=\"1\">" + P("脚注") + "</w:footnote>";
  docx.endnotes = "<w:endnote w:id=\"1\">" + P("後注") + "</w:endnote>";
  docx.comments = "<w:comment w:id=\"0\" w:author=\"A\">" + P("注釈") + "</w:comment>";
  return docx;
}

std::vector<std::string> Items(DocxBridge& bridge) {
  std::vector<std::string> items;
  const int32_t count = bridge.getselectclass();
  for (int32_t i = 1; i <= count; ++i) items.push_back(bridge.getselectcontents(i));
  return items;
}

TEST(DocxBridgeTest, ItemsAreTheParagraphsOfEveryPart) {
  DocxBridge bridge;
  EXPECT_FALSE(bridge.Activate());
  EXPECT_EQ(bridge.getselectclass(), 0);
  bridge.Open(MakeTestDocx(EveryPart()));
  EXPECT_TRUE(bridge.Activate());
  EXPECT_EQ(bridge.frontAppli(), kToolName);
  EXPECT_EQ(Items(bridge), (std::vector<std::string>{"本文の一", "本文の二", "頭書き", "脚書き",
                                                     "脚注", "後注", "注釈"}));
  EXPECT_EQ(bridge.PartOf(2), 0u);
  EXPECT_EQ(bridge.PartOf(3), 1u);
  EXPECT_EQ(bridge.PartOf(7), 5u);
  EXPECT_THROW(bridge.getselectcontents(0), BridgeError);
  EXPECT_THROW(bridge.getselectcontents(8), BridgeError);
}

// The parts are found as Word finds them: the package's relationships name the main document,
// its relationships its headers; names mean nothing.
TEST(DocxBridgeTest, PartsAreFoundThroughRelationships) {
  std::vector<ZipTestEntry> entries = TestDocxEntries(EveryPart());
  for (ZipTestEntry& entry : entries) {
    std::string& c = entry.contents;
    const auto replace = [&](const std::string& from, const std::string& to) {
      for (size_t at = c.find(from); at != std::string::npos; at = c.find(from, at + to.size())) {
        c.replace(at, from.size(), to);
      }
    };
    if (entry.name == "word/document.xml") entry.name = "text/main%.xml";
    if (entry.name == "word/header1.xml") entry.name = "text/parts/top.xml";
    if (entry.name == "word/_rels/document.xml.rels") entry.name = "text/_rels/main%.xml.rels";
    replace("/word/document.xml", "/text/main%25.xml");
    replace("word/document.xml", "./text/main%25.xml");
    replace("/word/header1.xml", "/text/parts/top.xml");
    replace("Target=\"header1.xml\"", "Target=\"parts/../parts/top.xml\"");
    replace("Target=\"styles.xml\"", "Target=\"/word/styles.xml\"");
    replace("Target=\"settings.xml\"", "Target=\"../word/settings.xml\"");
    replace("Target=\"footer1.xml\"", "Target=\"/word/footer1.xml\"");
    replace("Target=\"footnotes.xml\"", "Target=\"/word/footnotes.xml\"");
    replace("Target=\"endnotes.xml\"", "Target=\"/word/endnotes.xml\"");
    replace("Target=\"comments.xml\"", "Target=\"/word/comments.xml\"");
  }
  // A decoy where a document usually is, named by no relationship.
  entries.push_back(
      {"word/document.xml", WordPartXml("w:document", "<w:body>" + P("偽") + "</w:body>")});
  DocxBridge bridge;
  bridge.Open(WriteTestZip(entries));
  EXPECT_EQ(Items(bridge), (std::vector<std::string>{"本文の一", "本文の二", "頭書き", "脚書き",
                                                     "脚注", "後注", "注釈"}));
}

TEST(DocxBridgeTest, WrittenBackPartByPart) {
  const std::string bytes = MakeTestDocx(EveryPart());
  DocxBridge bridge;
  bridge.Open(bytes);
  EXPECT_EQ(bridge.Package(), bytes);
  SetRubyFromLists(bridge, 1, "1,", "2,", ",", "g,", "1");  // an empty reading sets nothing
  EXPECT_EQ(bridge.Package(), bytes);
  EXPECT_FALSE(bridge.changed());
  SetRubyFromLists(bridge, 1, "1,", "2,", "ほんぶん,", "g,", "0");
  SetRubyFromLists(bridge, 5, "1,", "2,", "きゃくちゅう,", "g,", "0");
  EXPECT_TRUE(bridge.changed());
  const std::string written = bridge.Package();
  const std::map<std::string, std::string> before = PackageEntries(bytes);
  const std::map<std::string, std::string> after = PackageEntries(written);
  ZipPackage in(bytes), out(written);
  EXPECT_EQ(out.names(), in.names());
  for (const auto& [name, contents] : before) {
    SCOPED_TRACE(name);
    if (name == "word/document.xml" || name == "word/footnotes.xml") {
      EXPECT_NE(after.at(name), contents);
      EXPECT_EQ(WordText(after.at(name)), WordText(contents));
    } else {
      EXPECT_EQ(after.at(name), contents);
    }
  }
  EXPECT_EQ(WordRubies(after.at("word/document.xml")),
            (std::vector<std::string>{"本文《ほんぶん》"}));
  EXPECT_EQ(WordRubies(after.at("word/footnotes.xml")),
            (std::vector<std::string>{"脚注《きゃくちゅう》"}));
  const NotatedLine line = bridge.ItemRuby(1);
  EXPECT_EQ(line.text, U"本文の一");
  EXPECT_EQ(line.rubies, (std::vector<NotatedRuby>{{0, 2, U"ほんぶん", false}}));

  DocxBridge reread;
  reread.Open(written);
  EXPECT_EQ(Items(reread), Items(bridge));
}

// A document long enough to be written in several pieces side by side reads back whole, every
// ruby in it, its checksum right; and it comes out the same each time.
TEST(DocxBridgeTest, ABookIsWrittenInPieces) {
  TestDocx docx = EveryPart();
  for (int k = 0; k < 6000; ++k) docx.body += P("本文の一");
  DocxBridge bridge;
  bridge.Open(MakeTestDocx(docx));
  for (int32_t item = 3; item <= 6002; ++item) {
    SetRubyFromLists(bridge, item, "1,4,", "2,4,", "ほんぶん,いち,", "g,m,", "0");
  }
  const std::string written = bridge.Package();
  EXPECT_EQ(bridge.Package(), written);
  const std::string document = PackageEntries(written).at("word/document.xml");
  EXPECT_EQ(WordRubies(document).size(), 12000u);
  EXPECT_EQ(WordText(document),
            WordText(PackageEntries(MakeTestDocx(docx)).at("word/document.xml")));
}

TEST(DocxBridgeTest, SkippedRubyIsNamed) {
  TestDocx docx;
  docx.body = "<w:p><w:r><w:t>図書</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>館</w:t></w:r></w:p>";
  DocxBridge bridge;
  bridge.Open(MakeTestDocx(docx));
  SetRubyFromLists(bridge, 1, "1,", "3,", "としょかん,", "g,", "0");
  ASSERT_EQ(bridge.skipped().size(), 1u);
  EXPECT_EQ(DescribeSkippedRuby(bridge.skipped()[0]),
            "item 1, characters 1-3 (図書館): ruby not set: the base crosses runs with different "
            "properties");
}

TEST(DocxBridgeTest, RefusesBadHandOversWithoutChange) {
  const std::string bytes = MakeTestDocx(EveryPart());
  DocxBridge bridge;
  bridge.Open(bytes);
  const char* const cases[][5] = {
      {"1,", "5,", "x,", "g,", "0"},     // past the item
      {"1,2,", "2,", "x,", "g,", "0"},   // lengths
      {"1,", "2,", "x\ny,", "g,", "0"},  // a line break in the reading
      {"1,", "2,", "x,", "g,", "yes"},   // flag
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0] + std::string(" ") + c[1] + " " + c[4]);
    EXPECT_THROW(SetRubyFromLists(bridge, 1, c[0], c[1], c[2], c[3], c[4]), BridgeError);
  }
  EXPECT_EQ(bridge.Package(), bytes);
}

TEST(DocxBridgeTest, BadPackages) {
  const auto with = [](const std::function<void(std::vector<ZipTestEntry>&)>& change) {
    std::vector<ZipTestEntry> entries = TestDocxEntries(EveryPart());
    change(entries);
    return WriteTestZip(entries);
  };
  const auto entry = [](std::vector<ZipTestEntry>& entries,
                        const std::string& name) -> std::string& {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const ZipTestEntry& e) { return e.name == name; })
        ->contents;
  };
  const auto replace = [](std::string& text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"no main document",
       with([&](auto& e) { replace(entry(e, "_rels/.rels"), "/officeDocument", "/other"); }),
       "not a Word document: its relationships (_rels/.rels) name no main document"},
      {"a spreadsheet", with([&](auto& e) {
         replace(entry(e, "[Content_Types].xml"), "wordprocessingml.document.main+xml",
                 "spreadsheetml.sheet.main+xml");
       }),
       "not a Word document: its main part word/document.xml is of the type "
       "\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\""},
      {"the main document missing", with([&](auto& e) {
         replace(entry(e, "_rels/.rels"), "word/document.xml", "word/none.xml");
       }),
       "its main document word/none.xml is not in the package"},
      {"a header missing", with([&](auto& e) {
         e.erase(std::find_if(e.begin(), e.end(),
                              [](const ZipTestEntry& x) { return x.name == "word/header1.xml"; }));
       }),
       "the document's relationships name the header part word/header1.xml, which the package "
       "does not hold"},
      {"a header of another type", with([&](auto& e) {
         replace(entry(e, "[Content_Types].xml"), "wordprocessingml.header+xml",
                 "wordprocessingml.footer+xml");
       }),
       "word/header1.xml is related as the document's header but [Content_Types].xml gives it "
       "the type \"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\""},
      {"a relationship out of the package", with([&](auto& e) {
         replace(entry(e, "word/_rels/document.xml.rels"), "Target=\"header1.xml\"",
                 "Target=\"../../header1.xml\"");
       }),
       "the document's relationships name the header part ../../header1.xml, which the package "
       "does not hold"},
      {"a part that is not well-formed",
       with([&](auto& e) { entry(e, "word/footnotes.xml").resize(300); }),
       "word/footnotes.xml is not well-formed XML"},
      {"styles that are not well-formed",
       with([&](auto& e) { entry(e, "word/styles.xml") += "<x/>"; }),
       "word/styles.xml is not well-formed XML"},
      {"relationships that are not well-formed",
       with([&](auto& e) { entry(e, "word/_rels/document.xml.rels").resize(100); }),
       "word/_rels/document.xml.rels is not well-formed XML"},
      {"content types that are not well-formed",
       with([&](auto& e) { entry(e, "[Content_Types].xml") += "</Types>"; }),
       "[Content_Types].xml is not well-formed XML"},
  };
  DocxBridge bridge;
  bridge.Open(MakeTestDocx(EveryPart()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      bridge.Open(c.bytes);
      ADD_FAILURE() << "opened";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(bridge.getselectclass(), 7);  // the package open before stays open
  }
}

}  // namespace
}  // namespace sorane
