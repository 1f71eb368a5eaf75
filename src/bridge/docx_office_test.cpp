// Word documents with new ruby as a word processor reads them: LibreOffice opens each output
// and draws it into a PDF whose text shows the readings, and a round trip through OpenDocument
// and back keeps them. The documents come from this project's own helpers and from LibreOffice
// itself (a flat OpenDocument file written here, converted). Runs where LibreOffice and
// pdftotext are installed; skipped, saying so, elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "bridge/docx_bridge.h"
#include "bridge/docx_testing.h"
#include "bridge/office_testing.h"
#include "reading/text.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// A flat OpenDocument text with what people's documents hold: a page header, existing ruby, a
// footnote, a word split across styled spans, a hyperlink, tracked changes (a deletion and an
// insertion), a table and a text box.
constexpr const char* kFlatOdt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="IPAGothic" svg:font-family="IPAGothic"/>
 </office:font-face-decls>
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph">
   <style:text-properties style:font-name-asian="IPAGothic" fo:font-size="12pt"
    style:font-size-asian="12pt"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="T1" style:family="text"><style:text-properties
   fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="Ru1" style:family="ruby"><style:ruby-properties
   style:ruby-position="above" style:ruby-align="center"/></style:style>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="14.8cm"
   fo:page-height="10.5cm" fo:margin="1cm"/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1">
   <style:header><text:p>学級通信</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:tracked-changes>
    <text:changed-region text:id="ct1"><text:deletion><office:change-info><dc:creator>A</dc:creator>
     <dc:date>2024-01-01T00:00:00</dc:date></office:change-info><text:p>削除文</text:p>
    </text:deletion></text:changed-region>
    <text:changed-region text:id="ct2"><text:insertion><office:change-info><dc:creator>A</dc:creator>
     <dc:date>2024-01-01T00:00:00</dc:date></office:change-info></text:insertion></text:changed-region>
   </text:tracked-changes>
   <text:p>明日は<text:ruby text:style-name="Ru1"><text:ruby-base>遠足</text:ruby-base><text:ruby-text>えんそく</text:ruby-text></text:ruby>の日です<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>雨天中止</text:p></text:note-body></text:note></text:p>
   <text:p>図書<text:span text:style-name="T1">館</text:span>で<text:a xlink:type="simple" xlink:href="https://example.com/">学校</text:a>の先生</text:p>
   <text:p>変更<text:change text:change-id="ct1"/>前<text:change-start text:change-id="ct2"/>挿入<text:change-end text:change-id="ct2"/>後</text:p>
   <table:table table:name="T"><table:table-column table:number-columns-repeated="2"/>
    <table:table-row><table:table-cell><text:p>国語</text:p></table:table-cell>
     <table:table-cell><text:p>算数</text:p></table:table-cell></table:table-row></table:table>
   <text:p>持ち物<draw:frame draw:name="F1" text:anchor-type="as-char" svg:width="5cm"
    svg:height="1.5cm"><draw:text-box><text:p>水筒と弁当</text:p></draw:text-box></draw:frame></text:p>
  </office:text>
 </office:body>
</office:document>
)";

// The readings the tests set: each base, wherever an item holds it (first place only).
const std::map<std::string, std::string>& Readings() {
  static const std::map<std::string, std::string> readings = {{"学級通信", "がっきゅうつうしん"},
                                                              {"明日", "あした"},
                                                              {"遠足", "ひがえり"},
                                                              {"雨天中止", "うてんちゅうし"},
                                                              {"図書", "としょ"},
                                                              {"学校", "がっこう"},
                                                              {"先生", "せんせい"},
                                                              {"挿入", "そうにゅう"},
                                                              {"国語", "こくご"},
                                                              {"算数", "さんすう"},
                                                              {"持", "も"},
                                                              {"水筒", "すいとう"},
                                                              {"弁当", "べんとう"},
                                                              {"図書館", "としょかん"},
                                                              {"本文", "ほんぶん"},
                                                              {"注釈", "ちゅうしゃく"},
                                                              {"後注", "こうちゅう"}};
  return readings;
}

class DocxOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sorane-docx-office-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    tools_ = std::make_unique<OfficeTools>(folder_);
    if (!tools_->missing().empty()) GTEST_SKIP() << "skipped: " << tools_->missing();
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  fs::path Write(const std::string& name, const std::string& contents) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Sets the readings of Readings() on every item (with overwrite, so that the ruby already
  // there is replaced) and returns the readings set, in order.
  static std::vector<std::string> SetReadings(DocxBridge& bridge) {
    std::vector<std::string> set;
    const int32_t count = std::stoi(bridge.getselectclass());
    for (int32_t item = 1; item <= count; ++item) {
      const std::u32string text = ToU32(bridge.getselectcontents(item));
      RubySpans spans;
      std::vector<std::pair<size_t, size_t>> taken;
      // Longest bases first, so that 図書館 wins over 図書.
      std::vector<std::pair<std::u32string, std::u32string>> table;
      for (const auto& [base, reading] : Readings()) table.push_back({ToU32(base), ToU32(reading)});
      std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) {
        return a.first.size() > b.first.size();
      });
      for (const auto& [base, reading] : table) {
        const size_t at = text.find(base);
        if (at == std::u32string::npos) continue;
        const size_t end = at + base.size();
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const auto& t) {
          return at < t.second && t.first < end;
        });
        if (!free) continue;
        taken.push_back({at, at + base.size()});
        spans.Add(at, at + base.size(), reading, RubyKind::kGroup);
      }
      if (spans.empty()) continue;
      const size_t skipped = bridge.skipped().size();
      bridge.setruby(item, spans, true);
      for (size_t k = 0; k < spans.size(); ++k) {
        const bool not_set = std::any_of(
            bridge.skipped().begin() + static_cast<std::ptrdiff_t>(skipped), bridge.skipped().end(),
            [&](const SkippedRuby& s) { return s.begin == spans.begin(k); });
        if (!not_set) set.push_back(ToUtf8(spans.reading(k)));
      }
    }
    return set;
  }

  // Checks a Word document with new ruby through LibreOffice: it draws it into a PDF that
  // shows every reading, and converted to OpenDocument and back to Word the ruby is still
  // there, each base with its reading.
  void CheckInLibreOffice(const fs::path& docx, const std::vector<std::string>& readings,
                          const std::vector<std::string>& rubies) {
    const std::string pdf_text = tools_->PdfText(tools_->Convert(docx, "pdf", "pdf"));
    std::string squeezed;
    for (const char c : pdf_text) {
      if (c != ' ' && c != '\n' && c != '\f') squeezed += c;
    }
    for (const std::string& reading : readings) {
      EXPECT_NE(squeezed.find(reading), std::string::npos) << reading << " in\n" << pdf_text;
    }
    const fs::path odt = tools_->Convert(docx, "odt", "odt");
    const fs::path back = tools_->Convert(odt, "docx:MS Word 2007 XML", "docx");
    std::vector<std::string> round_trip;
    const std::map<std::string, std::string> entries = PackageEntries(Read(back));
    for (const char* part : {"word/header1.xml", "word/document.xml", "word/footnotes.xml"}) {
      if (!entries.count(part)) continue;
      for (const std::string& ruby : WordRubies(entries.at(part))) round_trip.push_back(ruby);
    }
    for (const std::string& ruby : rubies) {
      EXPECT_NE(std::find(round_trip.begin(), round_trip.end(), ruby), round_trip.end())
          << ruby << " after the round trip";
    }
  }

  fs::path folder_;
  std::unique_ptr<OfficeTools> tools_;
};

// LibreOffice's own Word document: made from the flat OpenDocument file, rubied here, read back.
TEST_F(DocxOfficeTest, LibreOfficesOwnDocumentTakesRubyItReadsBack) {
  const fs::path made =
      tools_->Convert(Write("letter.fodt", kFlatOdt), "docx:MS Word 2007 XML", "docx");
  const std::string original = Read(made);
  DocxBridge bridge;
  bridge.Open(original);
  std::vector<std::string> items;
  for (int32_t item = 1; item <= std::stoi(bridge.getselectclass()); ++item) {
    items.push_back(bridge.getselectcontents(item));
  }
  // What LibreOffice writes: the text box in a drawing with a VML copy (one item), the
  // footnote's mark, the deleted text left out, the header and the note after the body.
  for (const char* text : {"明日は遠足の日です\uFFFC", "図書館で学校の先生", "変更前挿入後", "国語",
                           "算数", "水筒と弁当", "学級通信", "\uFFFC\t雨天中止"}) {
    EXPECT_NE(std::find(items.begin(), items.end(), text), items.end()) << text;
  }
  const std::vector<std::string> readings = SetReadings(bridge);
  // 図書館 crosses into the bold 館; the rest goes in.
  ASSERT_EQ(bridge.skipped().size(), 1u);
  EXPECT_EQ(bridge.skipped()[0].base, "図書館");
  EXPECT_EQ(bridge.skipped()[0].reason, "crosses runs with different properties");
  const fs::path rubied = Write("letter-ruby.docx", bridge.Package());
  CheckInLibreOffice(rubied, readings,
                     {"明日《あした》", "遠足《ひがえり》", "学校《がっこう》", "先生《せんせい》",
                      "挿入《そうにゅう》", "国語《こくご》", "水筒《すいとう》",
                      "学級通信《がっきゅうつうしん》", "雨天中止《うてんちゅうし》"});
}

std::string P(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
std::string R(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

// A document of this project's own helpers, shaped as Word writes one: ruby already there, a
// text box with its VML copy, a table, a hyperlink, tracked changes, a field, a bookmark, a
// header, a footnote, an endnote and a comment.
TEST_F(DocxOfficeTest, OwnDocumentTakesRubyLibreOfficeReadsBack) {
  const std::string text_box =
      "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:inline><wp:extent "
      "cx=\"1800000\" cy=\"540000\"/><wp:docPr id=\"1\" name=\"box\"/><a:graphic "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
      "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
      "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1800000\" "
      "cy=\"540000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr>"
      "<wps:txbx><w:txbxContent>" +
      P(R("水筒と弁当")) +
      "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect "
      "style=\"width:141.75pt;height:42.5pt\"><v:textbox><w:txbxContent>" +
      P(R("水筒と弁当")) +
      "</w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback>"
      "</mc:AlternateContent></w:r>";
  const std::string ruby =
      "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/>"
      "<w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/>"
      "</w:rubyPr><w:rt><w:r><w:rPr><w:sz w:val=\"10\"/></w:rPr><w:t>えんそく</w:t></w:r></w:rt>"
      "<w:rubyBase><w:r><w:t>遠足</w:t></w:r></w:rubyBase></w:ruby></w:r>";
  TestDocx docx;
  docx.body =
      P(R("明日は") + ruby + R("の日です") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" +
        "<w:r><w:endnoteReference w:id=\"1\"/></w:r>") +
      P(R("図書") + "<w:r><w:rPr><w:b/></w:rPr><w:t>館</w:t></w:r>" + R("で") +
        "<w:hyperlink w:history=\"1\"><w:r><w:rPr><w:rStyle w:val=\"a3\"/></w:rPr><w:t>学校</w:t>"
        "</w:r></w:hyperlink>" +
        "<w:commentRangeStart w:id=\"0\"/>" + R("の先生") +
        "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>") +
      P(R("変更") +
        "<w:del w:id=\"1\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r>"
        "<w:delText>削除文</w:delText></w:r></w:del>" +
        R("前") + "<w:ins w:id=\"2\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\">" + R("挿入") +
        "</w:ins>" + R("後")) +
      "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
      "w:w=\"4000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW "
      "w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      P(R("国語")) + "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" +
      P(R("算数")) + "</w:tc></w:tr></w:tbl>" +
      P("<w:bookmarkStart w:id=\"0\" w:name=\"x\"/>" + R("持ち物") + "<w:bookmarkEnd w:id=\"0\"/>" +
        text_box) +
      P(R("第") + "<w:fldSimple w:instr=\" PAGE \">" + R("1") + "</w:fldSimple>" + R("本文"));
  docx.headers = {P(R("学級通信"))};
  docx.footnotes = "<w:footnote w:id=\"1\">" + P(R("雨天中止")) + "</w:footnote>";
  docx.endnotes = "<w:endnote w:type=\"separator\" w:id=\"-1\">" + P("<w:r><w:separator/></w:r>") +
                  "</w:endnote><w:endnote w:id=\"1\">" + P(R("後注")) + "</w:endnote>";
  docx.comments = "<w:comment w:id=\"0\" w:author=\"A\">" + P(R("メモ")) + "</w:comment>";
  const fs::path original = Write("own.docx", MakeTestDocx(docx));
  // LibreOffice reads the document as it was made, before any ruby is set.
  EXPECT_NE(tools_->PdfText(tools_->Convert(original, "pdf", "pdf")).find("学級通信"),
            std::string::npos);

  DocxBridge bridge;
  bridge.Open(Read(original));
  EXPECT_EQ(bridge.getselectcontents(6), "持ち物\uFFFC");
  EXPECT_EQ(bridge.getselectcontents(7), "水筒と弁当");
  const std::vector<std::string> readings = SetReadings(bridge);
  ASSERT_EQ(bridge.skipped().size(), 1u);
  EXPECT_EQ(bridge.skipped()[0].base, "図書館");
  const std::string written = bridge.Package();
  // Eleven in the body, and the text box's two once more in its VML copy.
  EXPECT_EQ(WordRubies(PackageEntries(written).at("word/document.xml")).size(), 13u);
  CheckInLibreOffice(
      Write("own-ruby.docx", written), readings,
      {"明日《あした》", "遠足《ひがえり》", "学校《がっこう》", "先生《せんせい》",
       "挿入《そうにゅう》", "算数《さんすう》", "水筒《すいとう》", "本文《ほんぶん》",
       "学級通信《がっきゅうつうしん》", "雨天中止《うてんちゅうし》"});
}

}  // namespace
}  // namespace sorane
