#include "bridge/odt_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "bridge/odt_testing.h"
#include "bridge/ruby_lists_testing.h"
#include "bridge/zip_package.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBody =
    "<text:h text:outline-level=\"1\">見出し</text:h>"
    "<text:p>東京<text:span text:style-name=\"T1\">都</text:span>の<text:note text:id=\"n1\" "
    "text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
    "<text:p>脚注の本文</text:p></text:note-body></text:note>地図</text:p>"
    "<table:table table:name=\"T\"><table:table-column/><table:table-row><table:table-cell>"
    "<text:p>表の中</text:p></table:table-cell></table:table-row></table:table>"
    "<text:p>詳しくは<text:a xlink:type=\"simple\" xlink:href=\"https://example.org/\">日本語"
    "</text:a>で</text:p>";

constexpr std::string_view kMasterPage =
    "<style:header><text:p>頭の漢字</text:p></style:header>"
    "<style:footer><text:p>足</text:p></style:footer>";

const std::vector<std::string> kItems = {"見出し",           "東京都の地図", "脚注の本文", "表の中",
                                         "詳しくは日本語で", "頭の漢字",     "足"};

std::vector<std::string> Items(OdtBridge& bridge) {
  std::vector<std::string> items;
  const int32_t count = bridge.getselectclass();
  for (int32_t i = 1; i <= count; ++i) items.push_back(bridge.getselectcontents(i));
  return items;
}

OdtBridge Opened(const std::string& bytes) {
  OdtBridge bridge;
  bridge.Open(bytes);
  return bridge;
}

TEST(OdtBridgeTest, ItemsAreTheBodyThenHeadersAndFooters) {
  for (const bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "package");
    OdtBridge bridge =
        Opened(flat ? MakeTestFlatOdt(kBody, kMasterPage) : MakeTestOdt(kBody, kMasterPage));
    EXPECT_EQ(bridge.flat(), flat);
    EXPECT_TRUE(bridge.Activate());
    EXPECT_EQ(bridge.frontAppli(), kToolName);
    EXPECT_EQ(Items(bridge), kItems);
    EXPECT_EQ(bridge.PartOf(5), 0u);
    EXPECT_EQ(bridge.PartOf(6), flat ? 0u : 1u);
    EXPECT_THROW(bridge.getselectcontents(0), BridgeError);
    EXPECT_THROW(bridge.getselectcontents(8), BridgeError);
  }
  OdtBridge closed;
  EXPECT_FALSE(closed.Activate());
  EXPECT_EQ(closed.getselectclass(), 0);
}

TEST(OdtBridgeTest, WrittenBackByteForByteWithoutNewRuby) {
  for (const std::string& bytes :
       {MakeTestOdt(kBody, kMasterPage), MakeTestFlatOdt(kBody, kMasterPage)}) {
    OdtBridge bridge = Opened(bytes);
    EXPECT_EQ(bridge.Package(), bytes);
    SetRubyFromLists(bridge, 2, "1,", "2,", ",", "g,", "1");      // an empty reading sets nothing
    SetRubyFromLists(bridge, 5, "4,", "5,", "はに,", "g,", "1");  // across a link's edge
    EXPECT_FALSE(bridge.changed());
    EXPECT_EQ(bridge.Package(), bytes);
    ASSERT_EQ(bridge.skipped().size(), 1u);
    const SkippedRuby& skip = bridge.skipped()[0];
    EXPECT_EQ(skip.item, 5);
    EXPECT_EQ(skip.begin, 3u);
    EXPECT_EQ(skip.end, 5u);
    EXPECT_EQ(skip.base, "は日");
    EXPECT_EQ(skip.reason, "crosses a hyperlink");
  }
}

TEST(OdtBridgeTest, RubyInTheBodyAndAHeaderLeavesEveryOtherEntryAsItWas) {
  const std::string bytes = MakeTestOdt(kBody, kMasterPage);
  OdtBridge bridge = Opened(bytes);
  SetRubyFromLists(bridge, 2, "1,", "2,", "とうきょう,", "g,", "0");
  SetRubyFromLists(bridge, 3, "1,4,", "2,5,", "きゃくちゅう,ほんぶん,", "g,g,",
                   "0");                                          // a note's body
  SetRubyFromLists(bridge, 6, "3,", "4,", "かんじ,", "g,", "0");  // the header
  EXPECT_TRUE(bridge.skipped().empty());
  EXPECT_TRUE(bridge.changed());
  const std::string written = bridge.Package();

  const std::vector<RawEntry> before = RawEntries(bytes);
  const std::vector<RawEntry> after = RawEntries(written);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(before[k].name);
    EXPECT_EQ(after[k].name, before[k].name);
    if (before[k].name == "content.xml" || before[k].name == "styles.xml") {
      EXPECT_NE(after[k], before[k]);
    } else {
      EXPECT_EQ(after[k], before[k]);
    }
  }
  ZipPackage package(written);
  EXPECT_EQ(package.MediaTypeProblem(kOdtMediaType), "");

  OdtBridge reread = Opened(written);
  EXPECT_EQ(Items(reread), kItems);
  EXPECT_EQ(reread.ItemRuby(2).rubies, (std::vector<NotatedRuby>{{0, 2, U"とうきょう", false}}));
  EXPECT_EQ(reread.ItemRuby(3).rubies,
            (std::vector<NotatedRuby>{{0, 2, U"きゃくちゅう", false}, {3, 5, U"ほんぶん", false}}));
  EXPECT_EQ(reread.ItemRuby(6).rubies, (std::vector<NotatedRuby>{{2, 4, U"かんじ", false}}));
  const std::string style = "<style:style style:name=\"SoraneRuby\" style:family=\"ruby\">";
  for (const char* part : {"content.xml", "styles.xml"}) {
    const std::string xml = package.Read(part);
    EXPECT_EQ(xml.find(style), xml.rfind(style)) << part;
    EXPECT_NE(xml.find(style), std::string::npos) << part;
  }
}

TEST(OdtBridgeTest, FlatDocumentTakesRubyWhole) {
  OdtBridge bridge = Opened(MakeTestFlatOdt(kBody, kMasterPage));
  SetRubyFromLists(bridge, 1, "1,", "3,", "みだし,", "g,", "0");
  SetRubyFromLists(bridge, 6, "3,", "4,", "かんじ,", "g,", "0");
  const std::string written = bridge.Package();
  EXPECT_EQ(FlatOpenDocumentMediaType(written), std::string(kOdtMediaType));
  const std::string style = "<style:style style:name=\"SoraneRuby\" style:family=\"ruby\">";
  EXPECT_NE(written.find(style), std::string::npos);
  EXPECT_EQ(written.find(style), written.rfind(style));
  OdtBridge reread = Opened(written);
  EXPECT_EQ(Items(reread), kItems);
  EXPECT_EQ(reread.ItemRuby(1).rubies, (std::vector<NotatedRuby>{{0, 3, U"みだし", false}}));
  EXPECT_EQ(reread.ItemRuby(6).rubies, (std::vector<NotatedRuby>{{2, 4, U"かんじ", false}}));
}

TEST(OdtBridgeTest, RubyStyleNameClashesWithNoStyle) {
  const std::string taken =
      "<style:style style:name=\"SoraneRuby\" style:family=\"ruby\"/>"
      "<style:style style:name=\"SoraneRuby2\" style:family=\"text\"/>";
  OdtBridge bridge = Opened(WriteTestZip(
      TestOdtEntries(TestContentXml("<text:p>漢字</text:p>", taken), TestStylesXml())));
  EXPECT_EQ(bridge.ruby_style_name(), "SoraneRuby3");
  SetRubyFromLists(bridge, 1, "1,", "2,", "かんじ,", "g,", "0");
  OdtBridge reread = Opened(bridge.Package());
  EXPECT_EQ(reread.ItemRuby(1).rubies, (std::vector<NotatedRuby>{{0, 2, U"かんじ", false}}));
}

TEST(OdtBridgeTest, RefusesWhatIsNoReadableOpenDocumentText) {
  const auto odt = [](std::vector<ZipTestEntry> entries) { return WriteTestZip(entries); };
  std::vector<ZipTestEntry> entries =
      TestOdtEntries(TestContentXml("<text:p>一</text:p>"), TestStylesXml());
  const auto without = [&](const std::string& name) {
    std::vector<ZipTestEntry> out;
    for (const ZipTestEntry& entry : entries) {
      if (entry.name != name) out.push_back(entry);
    }
    return out;
  };
  const auto with = [&](const std::string& name, const std::string& contents) {
    std::vector<ZipTestEntry> out = entries;
    for (ZipTestEntry& entry : out) {
      if (entry.name == name) entry.contents = contents;
    }
    return out;
  };
  const std::string flat = MakeTestFlatOdt("<text:p>一</text:p>");
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"text", "漢字の文", "the package is not a zip archive"},
      {"no mimetype", odt(without("mimetype")),
       "not an OpenDocument text: it has no \"mimetype\" entry"},
      {"a spreadsheet", odt(with("mimetype", "application/vnd.oasis.opendocument.spreadsheet")),
       "not an OpenDocument text: its \"mimetype\" says "
       "\"application/vnd.oasis.opendocument.spreadsheet\""},
      {"encrypted",
       odt(with("META-INF/manifest.xml",
                "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:"
                "manifest:1.0\"><manifest:file-entry manifest:full-path=\"content.xml\">"
                "<manifest:encryption-data manifest:checksum=\"x\"/></manifest:file-entry>"
                "</manifest:manifest>")),
       "the document is protected by a password (its parts are encrypted): save it without one "
       "first"},
      {"no content.xml", odt(without("content.xml")),
       "not an OpenDocument text: it has no content.xml"},
      {"content.xml not well-formed", odt(with("content.xml", TestContentXml("").substr(0, 60))),
       "content.xml is not well-formed XML: it ends inside a start tag"},
      {"styles.xml of the wrong kind", odt(with("styles.xml", TestContentXml(""))),
       "styles.xml is not an OpenDocument styles part: its root element is "
       "<office:document-content>"},
      {"a flat spreadsheet",
       "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"/>",
       "not an OpenDocument text: its office:mimetype says "
       "\"application/vnd.oasis.opendocument.spreadsheet\""},
      {"a flat document cut short", flat.substr(0, flat.find("</text:p>")),
       "the document is not well-formed XML: it ends inside "},
      {"a damaged zip", std::string("PK\x03\x04", 4) + "junk", "the package is "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdtBridge bridge = Opened(MakeTestOdt("<text:p>前</text:p>"));
    try {
      bridge.Open(c.bytes);
      ADD_FAILURE() << "not refused";
    } catch (const BridgeError& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message);
    }
    EXPECT_EQ(Items(bridge), std::vector<std::string>{"前"});  // the document open before stays
  }
}

TEST(OdtBridgeTest, BadHandOversAreRefusedWithNothingChanged) {
  OdtBridge bridge = Opened(MakeTestOdt(kBody));
  EXPECT_THROW(SetRubyFromLists(bridge, 1, "2,", "4,", "x,", "g,", "0"),
               BridgeError);  // past the end
  EXPECT_THROW(SetRubyFromLists(bridge, 1, "1,2,", "2,3,", "x,y,", "g,g,", "0"), BridgeError);
  EXPECT_THROW(SetRubyFromLists(bridge, 9, "1,", "1,", "x,", "g,", "0"), BridgeError);
  EXPECT_FALSE(bridge.changed());
}

TEST(OdtBridgeTest, SavedAndSavedAgain) {
  const fs::path folder = fs::temp_directory_path() / ("sorane-odt-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path path = folder / "本.odt";
  const std::string bytes = MakeTestOdt(kBody, kMasterPage);
  ASSERT_TRUE(WriteFileAtomically(path, bytes));
  OdtBridge bridge;
  bridge.OpenFile(path);
  SetRubyFromLists(bridge, 4, "1,", "1,", "ひょう,", "g,", "0");
  bridge.Save(path);
  EXPECT_FALSE(bridge.changed());
  SetRubyFromLists(bridge, 6, "3,", "4,", "かんじ,", "g,", "0");
  EXPECT_TRUE(bridge.changed());
  bridge.Save(path);
  OdtBridge reread;
  reread.OpenFile(path);
  EXPECT_EQ(reread.ItemRuby(4).rubies, (std::vector<NotatedRuby>{{0, 1, U"ひょう", false}}));
  EXPECT_EQ(reread.ItemRuby(6).rubies, (std::vector<NotatedRuby>{{2, 4, U"かんじ", false}}));
  EXPECT_EQ(reread.Package(), bridge.Package());
  try {
    reread.OpenFile(folder / "none.odt");
    ADD_FAILURE() << "opened";
  } catch (const BridgeError& error) {
    EXPECT_NE(std::string(error.what()).find("none.odt"), std::string::npos);
  }
  fs::remove_all(folder);
}

TEST(OdtBridgeTest, FlatDocumentsKnownByTheirRoot) {
  const std::string ns = "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";
  struct Case {
    const char* name;
    std::string head;
    std::optional<std::string> media_type;
  };
  const std::vector<Case> cases = {
      {"as LibreOffice writes it", MakeTestFlatOdt("<text:p>一</text:p>"),
       std::string(kOdtMediaType)},
      {"a prolog of comments and instructions, any prefix",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><?pi x?>\n<o:document " + ns +
           " o:mimetype=\"application/vnd.oasis.opendocument.text-template\">",
       std::string(kOttMediaType)},
      {"cut inside a character after the root's tag",
       "<o:document " + ns + " o:mimetype=\"a\"><o:body>漢" + std::string("\xE5\xAD", 2),
       std::string("a")},
      {"no mimetype", "<o:document " + ns + "/>", std::string()},
      {"content.xml's root", "<o:document-content " + ns + ">", std::nullopt},
      {"another namespace", "<o:document xmlns:o=\"urn:x\" o:mimetype=\"a\">", std::nullopt},
      {"the root's tag cut short", "<o:document " + ns, std::nullopt},
      {"text", "漢字の文\n", std::nullopt},
      {"a zip", MakeTestOdt("<text:p>一</text:p>"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlatOpenDocumentMediaType(c.head), c.media_type);
  }
}

}  // namespace
}  // namespace sorane
