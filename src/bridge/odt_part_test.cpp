#include "bridge/odt_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/odt_testing.h"
#include "reading/text.h"

namespace sorane {
namespace {

using odt::ParagraphGroup;
using odt::PartKind;

OdtPart Content(std::string_view body) { return OdtPart(TestContentXml(body), PartKind::kContent); }

std::vector<std::string> Texts(const OdtPart& part, ParagraphGroup group = ParagraphGroup::kBody) {
  std::vector<std::string> texts;
  for (const uint32_t p : part.Items(group)) texts.push_back(part.Text(p));
  return texts;
}

// ---- Items and their text ----

TEST(OdtPartTest, ItemsAreWhatAReaderSees) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"paragraphs and headings in order",
       "<text:h text:outline-level=\"1\">見出し</text:h><text:p>本文</text:p>",
       {"見出し", "本文"}},
      {"empty paragraphs are no items",
       "<text:p/><text:p></text:p><text:p>一</text:p><text:p> </text:p>",
       {"一"}},
      // White space as LibreOffice reads it: a run is one space, none at the start, one at the end.
      {"white space collapses",
       "<text:p>\n    漢字  と\t\n 仮名   \n  </text:p>",
       {"漢字 と 仮名 "}},
      {"white space collapses across spans",
       "<text:p>a <text:span text:style-name=\"T1\">  b</text:span></text:p>",
       {"a b"}},
      {"text:s is spaces of its own, c of them",
       "<text:p>a<text:s text:c=\"3\"/>b<text:s/>c</text:p>",
       {"a   b c"}},
      {"a space after text:s stays", "<text:p>a<text:s/> b</text:p>", {"a  b"}},
      {"text:tab and text:line-break are one character each",
       "<text:p>a<text:tab/> b<text:line-break/> c</text:p>",
       {"a\t b\u2028 c"}},
      {"references and CDATA", "<text:p>&lt;&amp;&#x6F22;<![CDATA[<字>]]></text:p>", {"<&漢<字>"}},
      {"a note's citation is not text; its body is an item after its paragraph",
       "<text:p>注記<text:note text:id=\"n1\" text:note-class=\"footnote\"><text:note-citation>1"
       "</text:note-citation><text:note-body><text:p>脚注の本文</text:p></text:note-body>"
       "</text:note>あり</text:p><text:p>次</text:p>",
       {"注記あり", "脚注の本文", "次"}},
      {"table cells and lists",
       "<table:table table:name=\"T\"><table:table-column/><table:table-row><table:table-cell>"
       "<text:p>左</text:p></table:table-cell><table:table-cell><text:list><text:list-item>"
       "<text:p>右</text:p></text:list-item></text:list></table:table-cell></table:table-row>"
       "</table:table>",
       {"左", "右"}},
      {"a frame's text box is an item of its own",
       "<text:p>枠<draw:frame text:anchor-type=\"as-char\" svg:width=\"3cm\" svg:height=\"1cm\">"
       "<draw:text-box><text:p>箱の文字</text:p></draw:text-box></draw:frame>後</text:p>",
       {"枠後", "箱の文字"}},
      {"comments are left alone",
       "<text:p>本<office:annotation><dc:creator>A</dc:creator><text:p>注釈</text:p>"
       "</office:annotation>文</text:p>",
       {"本文"}},
      {"a ruby shows its base; its reading is no text",
       "<text:p>既存の<text:ruby text:style-name=\"Ru1\"><text:ruby-base>漢字</text:ruby-base>"
       "<text:ruby-text>かんじ</text:ruby-text></text:ruby>です</text:p>",
       {"既存の漢字です"}},
      {"fields show their text",
       "<text:p>日付<text:date>2024年</text:date>と<text:page-number>3</text:page-number></text:p>",
       {"日付2024年と3"}},
      {"deleted text is none; inserted text is",
       "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion>"
       "<office:change-info><dc:creator>A</dc:creator><dc:date>2024-01-01T00:00:00</dc:date>"
       "</office:change-info><text:p>削除</text:p></text:deletion></text:changed-region>"
       "</text:tracked-changes><text:p>前<text:change text:change-id=\"c1\"/>後<text:change-start "
       "text:change-id=\"c2\"/>挿入<text:change-end text:change-id=\"c2\"/></text:p>",
       {"前後挿入"}},
      {"a bookmark is no text, and leaves white space as it is",
       "<text:p>a <text:bookmark text:name=\"b\"/> b</text:p>",
       {"a b"}},
      {"a character outside the BMP is one", "<text:p>𠮟る</text:p>", {"𠮟る"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Texts(Content(c.body)), c.items);
  }
}

TEST(OdtPartTest, HeadersAndFootersOfMasterPages) {
  const OdtPart styles(
      TestStylesXml("<style:header><text:p>頭</text:p></style:header><style:footer-left>"
                    "<text:p>足</text:p></style:footer-left><style:header-first><text:p>初</text:p>"
                    "</style:header-first>"),
      PartKind::kStyles);
  EXPECT_EQ(Texts(styles, ParagraphGroup::kMasterPage),
            (std::vector<std::string>{"頭", "足", "初"}));
  EXPECT_TRUE(Texts(styles, ParagraphGroup::kBody).empty());
  // A flat document holds both; its master pages come before its body in the bytes.
  const OdtPart flat(
      MakeTestFlatOdt("<text:p>本文</text:p>", "<style:header><text:p>頭</text:p></style:header>"),
      PartKind::kFlat);
  EXPECT_EQ(Texts(flat), (std::vector<std::string>{"本文"}));
  EXPECT_EQ(Texts(flat, ParagraphGroup::kMasterPage), (std::vector<std::string>{"頭"}));
}

TEST(OdtPartTest, ElementsAreKnownByNamespaceNotPrefix) {
  const std::string content =
      "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:text=\"urn:example:not-odf\"><o:body><o:text><t:p>本<t:s t:c=\"2\"/>文"
      "<text:p>ではない</text:p></t:p></o:text></o:body></o:document-content>";
  const OdtPart part(content, PartKind::kContent);
  // text:p of another namespace is an unknown element: its text is shown, never ruby.
  EXPECT_EQ(Texts(part), (std::vector<std::string>{"本  文ではない"}));
}

TEST(OdtPartTest, RefusesWhatIsNoPartOfAnOpenDocumentText) {
  struct Case {
    const char* name;
    std::string bytes;
    PartKind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"another root", TestStylesXml(), PartKind::kContent,
       "is not an OpenDocument content part: its root element is <office:document-styles>"},
      {"not well-formed", "<office:document-content" + std::string(OdfNamespaces()) + "><a>",
       PartKind::kContent, "is not well-formed XML: it ends inside an element (byte "},
      {"a document type", "<!DOCTYPE x><x/>", PartKind::kContent,
       "is not well-formed XML: it declares a document type (byte 0)"},
      {"spaces past the bound", TestContentXml("<text:p><text:s text:c=\"99999999999\"/></text:p>"),
       PartKind::kContent, "asks for more spaces (text:s) than "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      OdtPart part(c.bytes, c.kind);
      ADD_FAILURE() << "not refused";
    } catch (const BridgeError& error) {
      EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message);
    }
  }
  odt::PartLimits limits;
  limits.max_paragraphs = 2;
  EXPECT_THROW(OdtPart(TestContentXml("<text:p>1</text:p><text:p/><text:p>3</text:p>"),
                       PartKind::kContent, limits),
               BridgeError);
}

// ---- Ruby ----

struct Ruby {
  size_t begin, end;
  std::u32string reading;
};

std::vector<NewRuby> Rubies(const std::vector<Ruby>& rubies) {
  std::vector<NewRuby> out;
  for (const Ruby& ruby : rubies)
    out.push_back({ruby.begin, ruby.end, ruby.reading, RubyKind::kGroup});
  return out;
}

std::string R(std::string_view base, std::string_view reading) {
  return "<text:ruby text:style-name=\"SoraneRuby\"><text:ruby-base>" + std::string(base) +
         "</text:ruby-base><text:ruby-text>" + std::string(reading) +
         "</text:ruby-text></text:ruby>";
}

constexpr std::string_view kB = "<text:span text:style-name=\"T1\">";  // a bold span
constexpr std::string_view kEnd = "</text:span>";

std::string S(std::string_view inside) {
  return std::string(kB) + std::string(inside) + std::string(kEnd);
}

TEST(OdtPartTest, NewRubyAroundItsBase) {
  struct Case {
    const char* name;
    std::string paragraph;  // the inside of one text:p
    std::vector<Ruby> rubies;
    std::string written;  // the inside of that text:p afterwards
  };
  const std::vector<Case> cases = {
      {"plain text",
       "漢字を書く",
       {{0, 2, U"かんじ"}, {3, 4, U"か"}},
       R("漢字", "かんじ") + "を" + R("書", "か") + "く"},
      {"inside a span", S("東京都"), {{0, 2, U"とうきょう"}}, S(R("東京", "とうきょう") + "都")},
      {"two rubies in one span",
       S("東京大阪"),
       {{0, 2, U"とうきょう"}, {2, 4, U"おおさか"}},
       S(R("東京", "とうきょう") + R("大阪", "おおさか"))},
      {"spans the base begins and ends inside are cut there",
       S("x東") + S("京都"),
       {{1, 3, U"とうきょう"}},
       S("x") + R(S("東") + S("京"), "とうきょう") + S("都")},
      {"a span of no style is no other style",
       "東<text:span>京</text:span>",
       {{0, 2, U"とうきょう"}},
       R("東<text:span>京</text:span>", "とうきょう")},
      {"a span cut at both ends, ruby after ruby",
       S("x東") + S("京大") + S("阪y"),
       {{1, 3, U"とうきょう"}, {3, 5, U"おおさか"}},
       S("x") + R(S("東") + S("京"), "とうきょう") + R(S("大") + S("阪"), "おおさか") + S("y")},
      {"spans the base holds whole stay whole",
       S("東") + S("京"),
       {{0, 2, U"とうきょう"}},
       R(S("東") + S("京"), "とうきょう")},
      {"a span inside a span",
       S("x" + S("東京") + "y"),
       {{1, 3, U"とうきょう"}},
       S("x" + S(R("東京", "とうきょう")) + "y")},
      {"inside a hyperlink",
       "<text:a xlink:href=\"https://example.org/\">この東京へ</text:a>",
       {{2, 4, U"とうきょう"}},
       "<text:a xlink:href=\"https://example.org/\">この" + R("東京", "とうきょう") +
           "へ</text:a>"},
      {"a reading is escaped", "漢", {{0, 1, U"<&>"}}, R("漢", "&lt;&amp;&gt;")},
      {"white space read as one space stays in the base as written",
       "東  京",
       {{0, 3, U"とう きょう"}},
       R("東  京", "とう きょう")},
      {"an empty reading sets nothing", "漢字", {{0, 2, U""}}, "漢字"},
      {"a soft page break may lie in the base",
       "東<text:soft-page-break/>京",
       {{0, 2, U"とうきょう"}},
       R("東<text:soft-page-break/>京", "とうきょう")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdtPart part = Content("<text:p>" + c.paragraph + "</text:p>");
    const std::vector<OdtSkip> skipped =
        part.SetRuby(part.Items(ParagraphGroup::kBody)[0], Rubies(c.rubies), false);
    EXPECT_TRUE(skipped.empty()) << skipped.front().reason;
    EXPECT_EQ(BodyOf(part.Render("SoraneRuby")), "<text:p>" + c.written + "</text:p>");
  }
}

TEST(OdtPartTest, BasesTheStructureDoesNotAllowAreNamed) {
  struct Case {
    const char* name;
    std::string paragraph;
    Ruby ruby;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"across a hyperlink's edge",
       "東<text:a xlink:href=\"x\">京</text:a>",
       {0, 2, U"とうきょう"},
       "crosses a hyperlink"},
      {"around a whole hyperlink",
       "<text:a xlink:href=\"x\">東京</text:a>都",
       {0, 3, U"とうきょうと"},
       "crosses a hyperlink"},
      {"at the start of a hyperlink",
       "<text:a xlink:href=\"x\">東京へ</text:a>",
       {0, 2, U"とうきょう"},
       "begins or ends where a hyperlink does"},
      {"a hyperlink's whole text, white space read as none",
       "に <text:a xlink:href=\"x\"> 東京</text:a>",
       {2, 4, U"とうきょう"},
       "begins or ends where a hyperlink does"},
      {"at the end of a text:meta",
       "<text:meta xml:id=\"m\">の東京</text:meta>",
       {1, 3, U"とうきょう"},
       "begins or ends where a text:meta element does"},
      {"across spans of different styles",
       "東" + S("京"),
       {0, 2, U"とうきょう"},
       "holds text of different styles"},
      {"over a ruby of two bases",
       "<text:ruby><text:ruby-base>東</text:ruby-base><text:ruby-base>京</text:ruby-base>"
       "<text:ruby-text>x</text:ruby-text></text:ruby>",
       {0, 2, U"とうきょう"},
       "would replace a ruby whose markup this tool does not take apart"},
      {"across a text:meta",
       "東<text:meta xml:id=\"m\">京</text:meta>",
       {0, 2, U"とうきょう"},
       "crosses a text:meta element"},
      {"over text:s",
       "東<text:s/>京",
       {0, 3, U"とう きょう"},
       "holds a space, a tab or a line break of its own (text:s, text:tab, text:line-break)"},
      {"over a tab",
       "東<text:tab/>京",
       {0, 3, U"とうきょう"},
       "holds a space, a tab or a line break of its own (text:s, text:tab, text:line-break)"},
      {"in a field", "<text:title>東京</text:title>", {0, 2, U"とうきょう"}, "lies in a field"},
      {"over a note",
       "東<text:note text:id=\"n\" text:note-class=\"footnote\"><text:note-citation>1"
       "</text:note-citation><text:note-body><text:p>注</text:p></text:note-body></text:note>京",
       {0, 2, U"とうきょう"},
       "holds a note"},
      {"over a comment",
       "東<office:annotation><text:p>c</text:p></office:annotation>京",
       {0, 2, U"とうきょう"},
       "holds a comment"},
      {"over a frame",
       "東<draw:frame text:anchor-type=\"char\"><draw:text-box><text:p>f</text:p></draw:text-box>"
       "</draw:frame>京",
       {0, 2, U"とうきょう"},
       "holds a frame or a drawing"},
      {"over a bookmark",
       "東<text:bookmark text:name=\"b\"/>京",
       {0, 2, U"とうきょう"},
       "holds a bookmark, a reference mark or an index mark"},
      {"where a tracked insertion begins",
       "東<text:change-start text:change-id=\"c\"/>京",
       {0, 2, U"とうきょう"},
       "crosses a tracked change"},
      {"where text was deleted",
       "東<text:change text:change-id=\"c\"/>京",
       {0, 2, U"とうきょう"},
       "crosses a tracked change"},
      {"over an empty field", "東<text:page-count/>京", {0, 2, U"とうきょう"}, "lies in a field"},
      {"over an element of another vocabulary",
       "東<x:y xmlns:x=\"urn:x\"/>京",
       {0, 2, U"とうきょう"},
       "holds an element this tool does not know"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdtPart part = Content("<text:p>" + c.paragraph + "</text:p>");
    const std::string before = part.Render("SoraneRuby");
    const std::vector<OdtSkip> skipped =
        part.SetRuby(part.Items(ParagraphGroup::kBody)[0], Rubies({c.ruby}), true);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].begin, c.ruby.begin);
    EXPECT_EQ(skipped[0].end, c.ruby.end);
    EXPECT_EQ(skipped[0].reason, c.reason);
    EXPECT_EQ(part.version(), 0u);
    EXPECT_EQ(part.Render("SoraneRuby"), before);
  }
}

TEST(OdtPartTest, RubyTheDocumentHas) {
  const std::string old =
      "<text:ruby text:style-name=\"Ru1\"><text:ruby-base>東京都</text:ruby-base>"
      "<text:ruby-text>とうきょうと</text:ruby-text></text:ruby>";
  struct Case {
    const char* name;
    Ruby ruby;
    bool overwrite;
    std::string written;  // empty: unchanged
  };
  const std::vector<Case> cases = {
      {"the same ruby changes nothing", {0, 3, U"とうきょうと"}, true, ""},
      {"kept without overwrite", {0, 2, U"とうきょう"}, false, ""},
      {"replaced whole with overwrite",
       {0, 2, U"とうきょう"},
       true,
       R("東京", "とうきょう") + "都に"},
      {"a new ruby over more than the old one",
       {0, 4, U"とうきょうとに"},
       true,
       R("東京都に", "とうきょうとに")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdtPart part = Content("<text:p>" + old + "に</text:p>");
    const uint32_t paragraph = part.Items(ParagraphGroup::kBody)[0];
    EXPECT_EQ(part.Rubies(paragraph).rubies,
              (std::vector<NotatedRuby>{{0, 3, U"とうきょうと", false}}));
    EXPECT_TRUE(part.SetRuby(paragraph, Rubies({c.ruby}), c.overwrite).empty());
    EXPECT_EQ(BodyOf(part.Render("SoraneRuby")),
              "<text:p>" + (c.written.empty() ? old + "に" : c.written) + "</text:p>");
    EXPECT_EQ(part.version(), c.written.empty() ? 0u : 1u);
  }
}

TEST(OdtPartTest, OldRubyReplacedInsideASpan) {
  OdtPart part = Content("<text:p>" +
                         S("<text:ruby><text:ruby-base>東京</text:ruby-base><text:ruby-text>x"
                           "</text:ruby-text></text:ruby>都") +
                         "</text:p>");
  const uint32_t paragraph = part.Items(ParagraphGroup::kBody)[0];
  EXPECT_TRUE(part.SetRuby(paragraph, Rubies({{0, 3, U"とうきょうと"}}), true).empty());
  EXPECT_EQ(BodyOf(part.Render("SoraneRuby")),
            "<text:p>" + S(R("東京都", "とうきょうと")) + "</text:p>");
  // Set again over what it set: replaced, and read back as the ruby there.
  EXPECT_TRUE(part.SetRuby(paragraph, Rubies({{0, 1, U"ひがし"}}), true).empty());
  EXPECT_EQ(part.Rubies(paragraph).rubies, (std::vector<NotatedRuby>{{0, 1, U"ひがし", false}}));
  EXPECT_EQ(BodyOf(part.Render("SoraneRuby")),
            "<text:p>" + S(R("東", "ひがし") + "京都") + "</text:p>");
}

TEST(OdtPartTest, RubyStyleAddedOnce) {
  const std::string style =
      "<style:style style:name=\"SoraneRuby\" style:family=\"ruby\"><style:ruby-properties "
      "style:ruby-position=\"above\" style:ruby-align=\"center\"/></style:style>";
  struct Case {
    const char* name;
    std::string part;
    std::string written_around;  // where the style is, with "@" for it
  };
  const std::string body =
      "<office:body><office:text><text:p>漢字と漢字</text:p></office:text></office:body>";
  const std::string root = "<office:document-content" + std::string(OdfNamespaces()) + ">";
  const std::vector<Case> cases = {
      {"last of the automatic styles",
       root +
           "<office:automatic-styles><style:style style:name=\"T1\" style:family=\"text\"/>"
           "</office:automatic-styles>" +
           body + "</office:document-content>",
       "<style:style style:name=\"T1\" style:family=\"text\"/>@</office:automatic-styles>"},
      {"in an empty element made whole",
       root + "<office:automatic-styles/>" + body + "</office:document-content>",
       "<office:automatic-styles>@</office:automatic-styles><office:body>"},
      {"in automatic styles made before the body", root + body + "</office:document-content>",
       ">"
       "<office:automatic-styles>@</office:automatic-styles><office:body>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdtPart part(c.part, PartKind::kContent);
    const uint32_t paragraph = part.Items(ParagraphGroup::kBody)[0];
    ASSERT_TRUE(
        part.SetRuby(paragraph, Rubies({{0, 2, U"かんじ"}, {3, 5, U"かんじ"}}), false).empty());
    const std::string written = part.Render("SoraneRuby");
    std::string around = c.written_around;
    around.replace(around.find('@'), 1, style);
    EXPECT_NE(written.find(around), std::string::npos) << written;
    EXPECT_EQ(written.find(style), written.rfind(style));
    OdtPart reread(written, PartKind::kContent);  // still well-formed, and reads the same
    EXPECT_EQ(Texts(reread), (std::vector<std::string>{"漢字と漢字"}));
    EXPECT_EQ(reread.Rubies(reread.Items(ParagraphGroup::kBody)[0]).rubies.size(), 2u);
  }
}

TEST(OdtPartTest, OtherPrefixesAreWrittenAsTheDocumentBindsThem) {
  const std::string content =
      "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:s=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><o:automatic-styles/>"
      "<o:body><o:text><t:p>漢字</t:p><p xmlns=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
      "漢字</p></o:text></o:body></o:document-content>";
  OdtPart part(content, PartKind::kContent);
  const std::vector<uint32_t> items = part.Items(ParagraphGroup::kBody);
  ASSERT_EQ(items.size(), 2u);
  part.SetRuby(items[0], Rubies({{0, 2, U"かんじ"}}), false);
  part.SetRuby(items[1], Rubies({{0, 2, U"かんじ"}}), false);
  const std::string written = part.Render("SoraneRuby");
  EXPECT_NE(written.find("<o:automatic-styles><s:style s:name=\"SoraneRuby\" s:family=\"ruby\">"),
            std::string::npos);
  EXPECT_NE(written.find("<t:p><t:ruby t:style-name=\"SoraneRuby\"><t:ruby-base>漢字</t:ruby-base>"
                         "<t:ruby-text>かんじ</t:ruby-text></t:ruby></t:p>"),
            std::string::npos);
  EXPECT_NE(
      written.find("<ruby xmlns:sorane-text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                   " sorane-text:style-name=\"SoraneRuby\"><ruby-base>漢字</ruby-base>"),
      std::string::npos);
  OdtPart reread(written, PartKind::kContent);
  for (const uint32_t p : reread.Items(ParagraphGroup::kBody)) {
    EXPECT_EQ(reread.Rubies(p).rubies, (std::vector<NotatedRuby>{{0, 2, U"かんじ", false}}));
  }
}

TEST(OdtPartTest, UnchangedPartIsWrittenByteForByte) {
  const std::string bytes = TestContentXml(
      "<text:p>漢字<text:span "
      "text:style-name=\"T1\">東京</text:span></text:p>\r\n<text:p>x</text:p>");
  OdtPart part(bytes, PartKind::kContent);
  EXPECT_EQ(part.Render("SoraneRuby"), bytes);
  part.SetRuby(part.Items(ParagraphGroup::kBody)[0], Rubies({{2, 3, U""}}), false);
  EXPECT_EQ(part.Render("SoraneRuby"), bytes);  // an empty reading sets nothing
}

}  // namespace
}  // namespace sorane
