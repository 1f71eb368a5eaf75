// OpenDocument texts with new ruby, judged by LibreOffice where it is installed: a document
// written by hand as a flat file and saved by LibreOffice as a package, rubied here, opened and
// drawn into a PDF whose text shows every reading, then taken through Word's format and back
// still holding each ruby; and the flat file rubied as it is, drawn alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bridge/odt_bridge.h"
#include "bridge/odt_testing.h"
#include "bridge/office_testing.h"
#include "reading/text.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// Every case the bridge must meet in a document people have: a page header, words split across
// styled spans (東京|都 takes ruby over 東京, 大|阪 none), ruby already there, hyperlinks (one
// with a word inside it, one that is one word), a footnote, a table, tracked changes (an
// insertion and a deletion) and a text box in a frame.
constexpr std::string_view kMasterPage = "<style:header><text:p>学校の案内</text:p></style:header>";

constexpr std::string_view kBody =
    "<text:tracked-changes><text:changed-region text:id=\"del\"><text:deletion>"
    "<office:change-info><dc:creator>A</dc:creator><dc:date>2024-01-01T00:00:00</dc:date>"
    "</office:change-info><text:p>削除</text:p></text:deletion></text:changed-region>"
    "<text:changed-region text:id=\"ins\"><text:insertion><office:change-info><dc:creator>A"
    "</dc:creator><dc:date>2024-01-01T00:00:00</dc:date></office:change-info></text:insertion>"
    "</text:changed-region></text:tracked-changes>"
    "<text:p>東京<text:span text:style-name=\"T1\">都</text:span>の地図</text:p>"
    "<text:p>大<text:span text:style-name=\"T1\">阪</text:span>へ</text:p>"
    "<text:p>既存の<text:ruby text:style-name=\"Ru1\"><text:ruby-base>漢字</text:ruby-base>"
    "<text:ruby-text>かんじ</text:ruby-text></text:ruby>と新しい文字</text:p>"
    "<text:p>詳しくは<text:a xlink:type=\"simple\" xlink:href=\"https://example.org/\">この日本語版"
    "</text:a>の説明<text:a xlink:type=\"simple\" xlink:href=\"https://example.org/\">索引</text:a>"
    "</text:p>"
    "<text:p>本文<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1"
    "</text:note-citation><text:note-body><text:p>脚注の言葉</text:p></text:note-body>"
    "</text:note>です</text:p>"
    "<table:table table:name=\"T\"><table:table-column/><table:table-row><table:table-cell>"
    "<text:p>表の中身</text:p></table:table-cell></table:table-row></table:table>"
    "<text:p><text:change-start text:change-id=\"ins\"/>追加<text:change-end "
    "text:change-id=\"ins\"/>した文章<text:change text:change-id=\"del\"/></text:p>"
    "<text:p>枠<draw:frame text:anchor-type=\"as-char\" svg:width=\"40mm\" svg:height=\"12mm\" "
    "draw:z-index=\"0\"><draw:text-box><text:p>箱の単語</text:p></draw:text-box></draw:frame>"
    "</text:p>";

constexpr std::string_view kRubyStyle =
    "<style:style style:name=\"Ru1\" style:family=\"ruby\"><style:ruby-properties "
    "style:ruby-position=\"above\" style:ruby-align=\"center\"/></style:style>";

// The ruby set: each base wherever an item holds it, and its reading; the two last are not set.
const std::vector<std::pair<std::u32string, std::u32string>> kRubies = {
    {U"学校", U"がっこう"},   {U"案内", U"あんない"},
    {U"東京", U"とうきょう"}, {U"文字", U"もじ"},
    {U"日本語", U"にほんご"}, {U"説明", U"せつめい"},
    {U"言葉", U"ことば"},     {U"中身", U"なかみ"},
    {U"追加", U"ついか"},     {U"文章", U"ぶんしょう"},
    {U"単語", U"たんご"},     {U"大阪", U"おおさか"},  // 阪 is in a bold span, 大 is not
    {U"索引", U"さくいん"},                            // a hyperlink's whole text
};

// The flat document as written by hand: its styles name the ruby style of the old ruby.
std::string HandWritten() {
  std::string flat = MakeTestFlatOdt(kBody, kMasterPage);
  const std::string anchor = "</office:automatic-styles>";
  flat.insert(flat.find(anchor), kRubyStyle);
  return flat;
}

// Sets every ruby of kRubies on every item that holds its base, each item's in a hand-over of
// its own, so that rubies over common characters go to different items; returns the pairs set
// and checks that just the two kRubies says are refused, saying why.
std::set<std::pair<std::u32string, std::u32string>> SetRubies(OdtBridge& bridge) {
  std::set<std::pair<std::u32string, std::u32string>> set;
  const int32_t count = bridge.getselectclass();
  for (int32_t item = 1; item <= count; ++item) {
    const std::u32string text = ToU32(bridge.getselectcontents(item));
    for (const auto& [base, reading] : kRubies) {
      const size_t at = text.find(base);
      if (at == std::u32string::npos) continue;
      RubySpans spans;
      spans.Add(at, at + base.size(), reading, RubyKind::kGroup);
      bridge.setruby(item, spans, false);
      set.insert({base, reading});
    }
  }
  std::vector<std::string> refused;
  for (const SkippedRuby& skip : bridge.skipped()) {
    refused.push_back(skip.base + ": " + skip.reason);
    for (auto it = set.begin(); it != set.end();) {
      it = ToUtf8(it->first) == skip.base ? set.erase(it) : std::next(it);
    }
  }
  EXPECT_EQ(refused, (std::vector<std::string>{"大阪: holds text of different styles",
                                               "索引: begins or ends where a hyperlink does"}));
  return set;
}

// Every ruby the document has, as base and reading.
std::set<std::pair<std::u32string, std::u32string>> RubiesOf(OdtBridge& bridge) {
  std::set<std::pair<std::u32string, std::u32string>> found;
  const int32_t count = bridge.getselectclass();
  for (int32_t item = 1; item <= count; ++item) {
    const NotatedLine line = bridge.ItemRuby(item);
    for (const NotatedRuby& ruby : line.rubies) {
      found.insert({line.text.substr(ruby.begin, ruby.end - ruby.begin), ruby.reading});
    }
  }
  return found;
}

class OdtOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sorane-odt-office-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    tools_ = std::make_unique<OfficeTools>(folder_);
    if (!tools_->missing().empty()) GTEST_SKIP() << tools_->missing();
    std::ofstream(folder_ / "hand.fodt", std::ios::binary) << HandWritten();
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Draws the document into a PDF and checks that its text holds every reading set, and none
  // over the deleted word.
  void ExpectReadingsDrawn(const fs::path& document,
                           const std::set<std::pair<std::u32string, std::u32string>>& set) {
    const std::string text = tools_->PdfText(tools_->Convert(document, "pdf", "pdf"));
    for (const auto& [base, reading] : set) {
      EXPECT_NE(text.find(ToUtf8(reading)), std::string::npos) << ToUtf8(reading) << "\n" << text;
    }
    EXPECT_NE(text.find("かんじ"), std::string::npos);  // the ruby the document had
    EXPECT_NE(text.find("削除"), std::string::npos);    // deleted text is shown, struck out
  }

  fs::path folder_;
  std::unique_ptr<OfficeTools> tools_;
};

TEST_F(OdtOfficeTest, PackageLibreOfficeWroteIsRubiedDrawnAndKeepsItsRubyThroughWord) {
  const fs::path package = tools_->Convert(folder_ / "hand.fodt", "odt", "odt");
  OdtBridge bridge;
  bridge.OpenFile(package);
  const std::set<std::pair<std::u32string, std::u32string>> set = SetRubies(bridge);
  EXPECT_EQ(set.size(), kRubies.size() - 2);
  const fs::path rubied = folder_ / "rubied.odt";
  bridge.Save(rubied);
  ExpectReadingsDrawn(rubied, set);

  // Word's format and back, both ways by LibreOffice: every ruby is still there.
  const fs::path docx = tools_->Convert(rubied, "docx:MS Word 2007 XML", "docx");
  const fs::path back = tools_->Convert(docx, "odt", "odt");
  OdtBridge reread;
  reread.OpenFile(back);
  std::set<std::pair<std::u32string, std::u32string>> expected = set;
  expected.insert({U"漢字", U"かんじ"});
  EXPECT_EQ(RubiesOf(reread), expected);
  // LibreOffice saves what it opened as a document it opens again, with the same ruby.
  OdtBridge saved_by_office;
  saved_by_office.OpenFile(tools_->Convert(rubied, "odt", "odt"));
  EXPECT_EQ(RubiesOf(saved_by_office), expected);
}

TEST_F(OdtOfficeTest, FlatDocumentIsRubiedAsItIsAndDrawn) {
  OdtBridge bridge;
  bridge.OpenFile(folder_ / "hand.fodt");
  ASSERT_TRUE(bridge.flat());
  const std::set<std::pair<std::u32string, std::u32string>> set = SetRubies(bridge);
  const fs::path rubied = folder_ / "rubied.fodt";
  bridge.Save(rubied);
  ExpectReadingsDrawn(rubied, set);
  // LibreOffice reads the flat file as a text with the same ruby.
  OdtBridge saved_by_office;
  saved_by_office.OpenFile(tools_->Convert(rubied, "odt", "odt"));
  std::set<std::pair<std::u32string, std::u32string>> expected = set;
  expected.insert({U"漢字", U"かんじ"});
  EXPECT_EQ(RubiesOf(saved_by_office), expected);
}

}  // namespace
}  // namespace sorane
