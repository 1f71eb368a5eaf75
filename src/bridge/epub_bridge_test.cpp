#include "bridge/epub_bridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bridge/bridge.h"
#include "bridge/epub_testing.h"
#include "reading/text.h"
#include "store/temp_folder_testing.h"

namespace sorane {
namespace {

RubySpans Spans(std::initializer_list<std::tuple<size_t, size_t, const char32_t*, RubyKind>> list) {
  RubySpans spans;
  for (const auto& [begin, end, reading, kind] : list) spans.Add(begin, end, reading, kind);
  return spans;
}

constexpr RubyKind kGroup = RubyKind::kGroup;

std::string Book() { return MakeTestEpub(TestBookChapters(), {.vertical = true}); }

std::vector<std::string> Texts(EpubBridge& bridge) {
  std::vector<std::string> out;
  const int count = bridge.getselectclass();
  for (int item = 1; item <= count; ++item) out.push_back(bridge.getselectcontents(item));
  return out;
}

TEST(EpubBridgeTest, ItemsAreTheSpinesBlocks) {
  EpubBridge bridge;
  EXPECT_FALSE(bridge.Activate());
  bridge.Open(Book());
  EXPECT_TRUE(bridge.Activate());
  EXPECT_EQ(bridge.frontAppli(), kToolName);
  EXPECT_EQ(Texts(bridge),
            (std::vector<std::string>{"第一章", "東京へ行く。", "漢字を読む。", "日本の文字。",
                                      "注の文。", "項目", "内容", "一つ目の項目", "入れ子の項目",
                                      "生の文字を書く。"}));
  EXPECT_EQ(bridge.DocumentNames(),
            (std::vector<std::string>{"OEBPS/テキスト/第一章.xhtml", "OEBPS/テキスト/注.xhtml",
                                      "OEBPS/テキスト/第二章.xhtml"}));
  EXPECT_EQ(bridge.PartOf(4), 0u);
  EXPECT_EQ(bridge.PartOf(5), 1u);
  EXPECT_EQ(bridge.PartOf(10), 2u);
  EXPECT_THROW(bridge.getselectcontents(0), BridgeError);
  EXPECT_THROW(bridge.getselectcontents(11), BridgeError);
  const NotatedLine line = bridge.ItemRuby(3);
  EXPECT_EQ(line.text, U"漢字を読む。");
  ASSERT_EQ(line.rubies.size(), 1u);
  EXPECT_EQ(line.rubies[0], (NotatedRuby{0, 2, U"かんじ", false}));
  EXPECT_EQ(bridge.ItemRuby(4).rubies,
            (std::vector<NotatedRuby>{{0, 2, U"にほん", false}, {3, 5, U"もじ", false}}));
}

TEST(EpubBridgeTest, NoNewRubyGivesThePublicationByteForByte) {
  const std::string book = Book();
  EpubBridge bridge;
  bridge.Open(book);
  // A ruby the structure does not allow is no change; nor is the ruby already there.
  bridge.setruby(2, Spans({{2, 4, U"へい", kGroup}}), false);
  bridge.setruby(3, Spans({{0, 2, U"かんじ", kGroup}}), true);
  EXPECT_FALSE(bridge.changed());
  EXPECT_EQ(bridge.Package(), book);
  ASSERT_EQ(bridge.skipped().size(), 1u);
  EXPECT_EQ(DescribeSkippedRuby(bridge.skipped()[0]),
            "item 2, characters 3-4 (へ行): ruby not set: the base crosses the edge of <em>");
}

// `out` holds the entries of `in` under the same names, byte for byte, with the same flags (the
// one that says a name is UTF-8 set or not, as it was), "mimetype" first and stored, and the
// same compressed bytes for every entry but `changed`.
void ExpectOneEntryChanged(const std::string& in, const std::string& out,
                           const std::string& changed) {
  const std::vector<StoredZipEntry> before = StoredZipEntries(in);
  const std::vector<StoredZipEntry> after = StoredZipEntries(out);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].name, "mimetype");
  EXPECT_EQ(after[0].method, 0) << "mimetype stays stored";
  for (size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(before[k].name);
    EXPECT_EQ(after[k].name, before[k].name);
    EXPECT_TRUE(after[k].local_name_matches);
    EXPECT_EQ(after[k].flags & 0x0800, before[k].flags & 0x0800);
    if (before[k].name == changed) {
      EXPECT_NE(after[k].compressed, before[k].compressed);
    } else {
      EXPECT_EQ(after[k].compressed, before[k].compressed);
      EXPECT_EQ(after[k].crc, before[k].crc);
      EXPECT_EQ(after[k].flags, before[k].flags);
    }
  }
}

TEST(EpubBridgeTest, NamesAreKeptWhateverWroteThem) {
  // Info-ZIP's zip writes UTF-8 names without the flag that says so; libzip (as other tools)
  // with it.
  const std::vector<ZipTestEntry> entries = TestEpubEntries(TestBookChapters());
  for (const std::string& book : {WriteInfoZipTestZip(entries), WriteTestZip(entries)}) {
    EpubBridge bridge;
    bridge.Open(book);
    bridge.setruby(7, Spans({{0, 2, U"ないよう", kGroup}}), false);
    const std::string out = bridge.Package();
    ExpectOneEntryChanged(book, out, "OEBPS/テキスト/第二章.xhtml");
  }
  const std::vector<StoredZipEntry> flagged = StoredZipEntries(WriteTestZip(entries));
  EXPECT_NE(flagged.back().flags & 0x0800, 0) << "the case shows nothing: no name was flagged";
}

TEST(EpubBridgeTest, NewRubyChangesOneEntryAndKeepsEveryOtherAsStored) {
  const std::string book = Book();
  EpubBridge bridge;
  bridge.Open(book);
  bridge.setruby(2, Spans({{0, 2, U"とうきょう", kGroup}, {3, 4, U"い", kGroup}}), false);
  EXPECT_TRUE(bridge.changed());
  const std::string out = bridge.Package();

  ExpectOneEntryChanged(book, out, "OEBPS/テキスト/第一章.xhtml");
  EpubPackage package(out);  // "mimetype" first in the bytes, stored, as a reader wants it
  const std::string chapter = package.Read("OEBPS/テキスト/第一章.xhtml");
  EXPECT_NE(chapter.find("<p><ruby>東京<rp>（</rp><rt>とうきょう</rt><rp>）</rp></ruby>へ<em>"
                         "<ruby>行<rp>（</rp><rt>い</rt><rp>）</rp></ruby>く</em>。</p>"),
            std::string::npos)
      << chapter;
  // Vertical writing needs nothing from the bridge and is untouched.
  EXPECT_NE(package.Read("OEBPS/style.css").find("writing-mode: vertical-rl"), std::string::npos);
  EXPECT_NE(package.Read("OEBPS/content.opf").find("page-progression-direction=\"rtl\""),
            std::string::npos);

  // Read again, the publication has the same items and the ruby set.
  EpubBridge again;
  again.Open(out);
  EXPECT_EQ(Texts(again)[1], "東京へ行く。");
  const NotatedLine line = again.ItemRuby(2);
  ASSERT_EQ(line.rubies.size(), 2u);
  EXPECT_EQ(line.rubies[0], (NotatedRuby{0, 2, U"とうきょう", false}));
  EXPECT_EQ(line.rubies[1], (NotatedRuby{3, 4, U"い", false}));
}

// Documents are written back side by side: each to its own entry, whatever thread made it.
TEST(EpubBridgeTest, EveryDocumentChangedGoesToItsOwnEntry) {
  std::vector<TestChapter> chapters;
  for (int k = 0; k < 40; ++k) {
    chapters.push_back({"c" + std::to_string(k) + ".xhtml",
                        TestXhtml("c", "<p>第" + std::to_string(k) + "章</p><p>字</p>")});
  }
  const std::string book = MakeTestEpub(chapters);
  EpubBridge bridge;
  bridge.Open(book);
  ASSERT_EQ(bridge.getselectclass(), 80);
  for (int32_t item = 1; item <= 80; item += 2) {
    const std::u32string reading = ToU32("よみ" + std::to_string(item));
    RubySpans spans;
    spans.Add(0, 1, reading, kGroup);
    bridge.setruby(item, spans, false);
  }
  EpubBridge again;
  again.Open(bridge.Package());
  for (int32_t item = 1; item <= 80; ++item) {
    SCOPED_TRACE(item);
    const NotatedLine line = again.ItemRuby(item);
    if (item % 2 == 0) {
      EXPECT_TRUE(line.rubies.empty());
    } else {
      ASSERT_EQ(line.rubies.size(), 1u);
      EXPECT_EQ(line.rubies[0].reading, ToU32("よみ" + std::to_string(item)));
    }
  }
}

TEST(EpubBridgeTest, BadHandOversAreRefusedAndChangeNothing) {
  EpubBridge bridge;
  bridge.Open(Book());
  EXPECT_THROW(bridge.setruby(2, Spans({{4, 9, U"x", kGroup}}), false), BridgeError);
  EXPECT_THROW(bridge.setruby(2, Spans({{0, 2, U"a", kGroup}, {1, 3, U"b", kGroup}}), false),
               BridgeError);
  EXPECT_THROW(bridge.setruby(2, Spans({{0, 2, U"a\nb", kGroup}}), false), BridgeError);
  EXPECT_THROW(bridge.setruby(99, Spans({{0, 1, U"a", kGroup}}), false), BridgeError);
  EXPECT_FALSE(bridge.changed());
}

TEST(EpubBridgeTest, SaveWritesThePublicationAndKeepsItOpen) {
  testing::TempFolder folder("epub-bridge");
  const std::filesystem::path path = folder.path() / "本.epub";
  EpubBridge bridge;
  bridge.Open(Book());
  bridge.setruby(1, Spans({{1, 2, U"いち", kGroup}}), false);
  bridge.Save(path);
  EXPECT_FALSE(bridge.changed());
  bridge.setruby(7, Spans({{0, 2, U"ないよう", kGroup}}), false);
  EXPECT_TRUE(bridge.changed());
  bridge.Save(path);
  EpubBridge read;
  read.OpenFile(path);
  EXPECT_EQ(read.ItemRuby(1).rubies.size(), 1u);
  EXPECT_EQ(read.ItemRuby(7).rubies.size(), 1u);
  EXPECT_EQ(read.Package(), bridge.Package());

  // A publication that cannot be read leaves the one open as it was.
  const std::filesystem::path bad = folder.path() / "bad.epub";
  std::ofstream(bad, std::ios::binary) << "PK\x03\x04 not really";
  EXPECT_THROW(read.OpenFile(bad), BridgeError);
  EXPECT_EQ(read.getselectclass(), 10);
  try {
    read.OpenFile(folder.path() / "none.epub");
    ADD_FAILURE();
  } catch (const BridgeError& error) {
    EXPECT_NE(std::string(error.what()).find("none.epub"), std::string::npos) << error.what();
  }
}

TEST(EpubBridgeTest, ADocumentThatIsNotXhtmlIsNamed) {
  std::vector<TestChapter> chapters = TestBookChapters();
  chapters[2].xhtml = TestXhtml("二", "<p>&nbsp;</p>");
  EpubBridge bridge;
  try {
    bridge.Open(MakeTestEpub(chapters));
    ADD_FAILURE();
  } catch (const BridgeError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("OEBPS/テキスト/第二章.xhtml is not well-formed XML: it holds an unknown "
                        "entity"),
              std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(bridge.is_open());
}

}  // namespace
}  // namespace sorane
