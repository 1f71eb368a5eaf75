#include "bridge/idml_bridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "bridge/idml_testing.h"
#include "bridge/lists_recorder.h"
#include "bridge/ruby_lists_testing.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// Puts everything into one paragraph range with one character range, so only a <Br/> inside splits
// the text into several items.
std::string Range(const std::string& inside) {
  return "<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/本文\">"
         "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character style]\">" +
         inside + "</CharacterStyleRange></ParagraphStyleRange>";
}

// Three stories; designmap.xml lists u3 before u2, the archive holds them the other way.
std::string ThreeStories() {
  // Story u1 gives items 1 and 2, because its <Br/> ends a paragraph; u3 gives item 3 and u2 gives
  // item 4. In item 4 the four characters 詳しくは stand outside the hyperlink, so the hyperlink
  // covers characters 5 to 7.
  std::vector<ZipTestEntry> entries = TestPackageEntries({
      {"u1", TestStoryXml("u1", Range("<Content>東京へ</Content><Br/><Content>行く</Content>"))},
      {"u3", TestStoryXml("u3", Range("<Content>三番目</Content>"))},
      {"u2", TestStoryXml("u2", Range("<Content>詳しくは</Content><HyperlinkTextSource "
                                      "Self=\"h1\" Name=\"l\"><Content>東京都</Content>"
                                      "</HyperlinkTextSource>"))},
  });
  // Only the archive order changes here: designmap.xml was already made with u3 before u2. A
  // bridge that followed the archive would give items 3 and 4 the wrong way round.
  std::swap(entries[entries.size() - 1], entries[entries.size() - 2]);
  return WriteTestZip(entries);
}

std::vector<std::string> Items(IdmlBridge& bridge) {
  std::vector<std::string> items;
  const int32_t count = bridge.getselectclass();
  for (int32_t i = 1; i <= count; ++i) items.push_back(bridge.getselectcontents(i));
  return items;
}

IdmlBridge Opened(const std::string& bytes) {
  IdmlBridge bridge;
  bridge.Open(bytes);
  return bridge;
}

TEST(IdmlBridgeTest, ItemsAreParagraphsInDesignmapOrder) {
  IdmlBridge bridge = Opened(ThreeStories());
  EXPECT_TRUE(bridge.Activate());
  EXPECT_EQ(bridge.frontAppli(), kToolName);
  EXPECT_EQ(Items(bridge),
            (std::vector<std::string>{"東京へ", "行く", "三番目", "詳しくは東京都"}));
  EXPECT_THROW(bridge.getselectcontents(0), BridgeError);
  EXPECT_THROW(bridge.getselectcontents(5), BridgeError);
  IdmlBridge closed;
  EXPECT_FALSE(closed.Activate());
  EXPECT_EQ(closed.getselectclass(), 0);
}

TEST(IdmlBridgeTest, WrittenBackByteForByteWithoutNewRuby) {
  const std::string bytes = ThreeStories();
  IdmlBridge bridge = Opened(bytes);
  EXPECT_EQ(bridge.Package(), bytes);
  ListsRecorder recorded(bridge);
  SetRubyFromLists(recorded, 1, "1,", "2,", ",", "g,", "1");  // an empty reading sets nothing
  SetRubyFromLists(recorded, 4, "6,", "7,", "とうきょう,", "g,", "1");  // in a hyperlink: not set
  EXPECT_EQ(bridge.Package(), bytes);
  ASSERT_EQ(bridge.skipped().size(), 1u);
  const SkippedRuby& skip = bridge.skipped()[0];
  EXPECT_EQ(skip.item, 4);
  EXPECT_EQ(skip.begin, 5u);
  EXPECT_EQ(skip.end, 7u);
  EXPECT_EQ(skip.base, "京都");
  EXPECT_EQ(skip.reason, "crosses a hyperlink");
  // A hand-over the package's structure kept from being set was still taken.
  EXPECT_EQ(std::count(recorded.record().begin(), recorded.record().end(), '\n'), 2);
}

TEST(IdmlBridgeTest, SetsRubyInTheStoryAndNowhereElse) {
  const std::string bytes = ThreeStories();
  IdmlBridge bridge = Opened(bytes);
  ListsRecorder recorded(bridge);
  SetRubyFromLists(recorded, 1, "1,", "2,", "とうきょう,", "g,", "0");
  SetRubyFromLists(recorded, 2, "1,", "1,", "い,", "m,", "0");
  const std::string written = bridge.Package();
  IdmlBridge reread = Opened(written);
  EXPECT_EQ(Items(reread), Items(bridge));
  const IdmlPackage before(bytes);
  IdmlPackage after(written);
  EXPECT_EQ(after.names(), before.names());
  IdmlPackage original(bytes);
  for (const std::string& name : before.names()) {
    SCOPED_TRACE(name);
    const std::string old = original.Read(name);
    const std::string now = after.Read(name);
    if (name == "Stories/Story_u1.xml") {
      EXPECT_NE(now, old);
      EXPECT_EQ(ConcatenatedContent(now), ConcatenatedContent(old));
      EXPECT_NE(now.find("RubyFlag=\"1\" RubyType=\"GroupRuby\" RubyString=\"とうきょう\""
                         "><Content>東京</Content>"),
                std::string::npos);
      EXPECT_NE(now.find("RubyType=\"PerCharacterRuby\" RubyString=\"い\"><Content>行</Content>"),
                std::string::npos);
    } else {
      EXPECT_EQ(now, old);
    }
  }
  EXPECT_EQ(recorded.record(), "1\t1,\t2,\tとうきょう,\tg,\t0\n2\t1,\t1,\tい,\tm,\t0\n");
}

TEST(IdmlBridgeTest, RefusesBadHandOversWithoutChange) {
  const std::string bytes = ThreeStories();
  IdmlBridge bridge = Opened(bytes);
  const char* const cases[][5] = {
      {"1,", "4,", "x,", "g,", "0"},     // past the item
      {"1,", "2,", "x,", "k,", "0"},     // kind
      {"1,2,", "2,", "x,", "g,", "0"},   // lengths
      {"1,", "2,", "x\ty,", "g,", "0"},  // a tab in the reading
      {"1,", "2,", "x,", "g,", "yes"},   // flag
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0] + std::string(" ") + c[1] + " " + c[3] + " " + c[4]);
    EXPECT_THROW(SetRubyFromLists(bridge, 1, c[0], c[1], c[2], c[3], c[4]), BridgeError);
  }
  EXPECT_EQ(bridge.Package(), bytes);
}

TEST(IdmlBridgeTest, BadPackages) {
  const std::string story = TestStoryXml("u1", Range("<Content>字</Content>"));
  std::vector<ZipTestEntry> no_designmap = TestPackageEntries({{"u1", story}});
  no_designmap.erase(no_designmap.begin() + 1);
  std::vector<ZipTestEntry> missing_story = TestPackageEntries({{"u1", story}});
  missing_story.pop_back();
  std::vector<ZipTestEntry> broken_story = TestPackageEntries({{"u1", story}});
  broken_story.back().contents = story.substr(0, story.size() - 20);
  std::vector<ZipTestEntry> broken_designmap = TestPackageEntries({{"u1", story}});
  broken_designmap[1].contents = "<Document><idPkg:Story src=\"Stories/Story_u1.xml\">";
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"not a zip", "東京へ行く\n", "not a zip archive"},
      {"no designmap", WriteTestZip(no_designmap), "no designmap.xml"},
      {"a story that is not there", WriteTestZip(missing_story),
       "names the story \"Stories/Story_u1.xml\", which the package does not hold"},
      {"a story that is not well-formed", WriteTestZip(broken_story),
       "Stories/Story_u1.xml is not well-formed XML"},
      {"a designmap that is not well-formed", WriteTestZip(broken_designmap),
       "designmap.xml is not well-formed XML"},
  };
  IdmlBridge bridge = Opened(ThreeStories());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      bridge.Open(c.bytes);
      ADD_FAILURE() << "opened";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(bridge.getselectclass(), 4);  // the package open before stays open
  }
}

TEST(IdmlBridgeTest, DesignmapNamesTheStories) {
  const std::string ns = "\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\"";
  const std::string src = " src=\"Stories/Story_u1.xml\"/>";
  std::string deep, undeep;
  for (int k = 0; k < 500; ++k) deep += "<x>";
  for (int k = 0; k < 500; ++k) undeep += "</x>";
  struct Case {
    const char* name;
    std::string designmap;
    int32_t items;
  };
  const Case cases[] = {
      {"idPkg bound to the packaging namespace",
       "<Document xmlns:idPkg=" + ns + "><idPkg:Story" + src + "</Document>", 1},
      {"another prefix bound to it", "<Document xmlns:p=" + ns + "><p:Story" + src + "</Document>",
       1},
      {"idPkg with no declaration in scope", "<Document><idPkg:Story" + src + "</Document>", 1},
      {"idPkg bound to another namespace",
       "<Document xmlns:idPkg=\"urn:other\"><idPkg:Story" + src + "</Document>", 0},
      {"declared on the element itself", "<Document><p:Story xmlns:p=" + ns + src + "</Document>",
       1},
      {"a declaration gone out of scope",
       "<Document><a xmlns:p=" + ns + "/><p:Story" + src + "</Document>", 0},
      {"no prefix", "<Document xmlns=" + ns + "><Story" + src + "</Document>", 0},
      {"a story listed twice",
       "<Document xmlns:idPkg=" + ns + "><idPkg:Story" + src + "<idPkg:Story" + src + "</Document>",
       1},
      {"deep, within the bound",
       "<Document xmlns:idPkg=" + ns + ">" + deep + "<idPkg:Story" + src + undeep + "</Document>",
       1},
  };
  const std::string story = TestStoryXml("u1", Range("<Content>字</Content>"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZipTestEntry> entries = TestPackageEntries({{"u1", story}});
    entries[1].contents = c.designmap;
    IdmlBridge bridge;
    bridge.Open(WriteTestZip(entries));
    EXPECT_EQ(bridge.getselectclass(), c.items);
  }

  // Story references inside each other, deeper than any layout document has: one pass, then
  // a refusal that says so.
  const std::string tag = "<idPkg:Story src=\"Stories/Story_u1.xml\">";
  std::string nested = "<Document xmlns:idPkg=" + ns + ">";
  for (int k = 0; k < 5000; ++k) nested += tag;
  std::vector<ZipTestEntry> entries = TestPackageEntries({{"u1", story}});
  entries[1].contents = nested;
  IdmlBridge bridge;
  try {
    bridge.Open(WriteTestZip(entries));
    ADD_FAILURE() << "opened";
  } catch (const BridgeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "designmap.xml is not well-formed XML: it nests elements too deeply (byte " +
                  std::to_string(nested.find(tag) + 999 * tag.size()) + ")");
  }
}

TEST(IdmlBridgeTest, FilesOnDisk) {
  const fs::path folder =
      fs::temp_directory_path() / ("idml_bridge_test." + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path path = folder / "book.idml";
  const std::string bytes = ThreeStories();
  std::ofstream(path, std::ios::binary) << bytes;
  IdmlBridge bridge;
  bridge.OpenFile(path);
  SetRubyFromLists(bridge, 3, "1,", "1,", "さん,", "m,", "0");
  bridge.Save(path);
  IdmlBridge reread;
  reread.OpenFile(path);
  EXPECT_EQ(reread.Package(), bridge.Package());
  EXPECT_THROW(bridge.Save(folder / "missing" / "book.idml"), BridgeError);
  EXPECT_FALSE(fs::exists(folder / "missing"));

  // A file that cannot be read says why; the package's own bound applies, not a document's.
  IdmlLimits small;
  small.max_package_size = bytes.size() - 1;
  struct Case {
    const char* name;
    fs::path path;
    IdmlLimits limits;
    std::string message;
  };
  const Case cases[] = {
      {"missing",
       folder / "none.idml",
       {},
       "cannot read " + (folder / "none.idml").string() + ": No such file or directory"},
      {"a folder", folder, {}, "cannot read " + folder.string() + ": Is a directory"},
      {"over the bound", path, small,
       "cannot read " + path.string() + ": larger than " + ByteSize(bytes.size() - 1)},
      // The same bound as for a text document, the window's and sorane-ruby's alike.
      {"over a document's bound",
       folder / "huge.idml",
       {},
       "cannot read " + (folder / "huge.idml").string() + ": larger than 256 MiB"},
  };
  {
    std::ofstream huge(folder / "huge.idml", std::ios::binary);
    huge << bytes;
  }
  fs::resize_file(folder / "huge.idml", kMaxDocumentBytes + 1);  // sparse: nothing is written
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      reread.OpenFile(c.path, c.limits);
      ADD_FAILURE() << "opened";
    } catch (const BridgeError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  fs::remove_all(folder);
}

TEST(IdmlBridgeTest, LooksLikePackage) {
  EXPECT_TRUE(LooksLikePackage(ThreeStories()));
  // These four bytes are the signature of the end record, with which a zip archive without entries
  // begins.
  EXPECT_TRUE(LooksLikePackage(std::string("PK\x05\x06", 4)));
  // The two letters alone are not enough, since an ordinary text may begin with them.
  EXPECT_FALSE(LooksLikePackage("PK is a text"));
  EXPECT_FALSE(LooksLikePackage(""));
}

}  // namespace
}  // namespace sorane
