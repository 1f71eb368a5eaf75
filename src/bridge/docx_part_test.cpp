#include "bridge/docx_part.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/docx_testing.h"
#include "reading/text.h"

namespace sorane {
namespace {

std::string Document(const std::string& body) {
  return WordPartXml("w:document", "<w:body>" + body + "</w:body>");
}

std::string P(const std::string& inside) { return "<w:p>" + inside + "</w:p>"; }
std::string R(const std::string& inside) { return "<w:r>" + inside + "</w:r>"; }
std::string T(const std::string& text) { return "<w:t>" + text + "</w:t>"; }
std::string RT(const std::string& text) { return R(T(text)); }

std::vector<std::string> Items(const DocxPart& part) {
  std::vector<std::string> items;
  for (size_t k = 0; k < part.item_count(); ++k) items.push_back(part.Text(k));
  return items;
}

// A text box as Word writes one in a run: a drawing with the text, and a VML copy for readers
// that know no drawings.
std::string TextBox(const std::string& choice, const std::string& fallback) {
  return "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
         "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" +
         choice +
         "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
         "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
         fallback +
         "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
         "</mc:AlternateContent></w:r>";
}

std::string Ruby(const std::string& base, const std::string& reading) {
  return "<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"distributeSpace\"/><w:hps w:val=\"10\"/>"
         "<w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"21\"/><w:lid w:val=\"ja-JP\"/>"
         "</w:rubyPr><w:rt><w:r><w:rPr><w:sz w:val=\"10\"/></w:rPr><w:t>" +
         reading + "</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>" + base +
         "</w:t></w:r></w:rubyBase></w:ruby></w:r>";
}

TEST(DocxPartTest, ItemsAndTheirText) {
  const std::string field = R("<w:fldChar w:fldCharType=\"begin\"/>") +
                            R("<w:instrText xml:space=\"preserve\"> PAGE </w:instrText>") +
                            R("<w:fldChar w:fldCharType=\"separate\"/>") + RT("3") +
                            R("<w:fldChar w:fldCharType=\"end\"/>");
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"paragraphs in order, an empty one too",
       P(RT("東京へ")) + P("") + P("<w:pPr><w:pStyle w:val=\"a\"/></w:pPr>" + RT("行く")),
       {"東京へ", "", "行く"}},
      {"tabs and breaks are one character each",
       P(R(T("一") + "<w:tab/>" + T("二") + "<w:br/>" + T("三") + "<w:cr/>")),
       {"一\t二\u2028三\u2028"}},
      {"references and line ends read as XML reads them",
       P(R("<w:t xml:space=\"preserve\">&lt;&#x6F22;&amp; </w:t>") + RT("一\r\n二\r三")),
       {"<漢& 一\n二\n三"}},
      {"table cells' paragraphs in order",
       P(RT("前")) + "<w:tbl><w:tblPr/><w:tr><w:tc>" + P(RT("左")) + "</w:tc><w:tc>" + P(RT("右")) +
           "</w:tc></w:tr></w:tbl>" + P(RT("後")),
       {"前", "左", "右", "後"}},
      {"hyperlinks, inserted text, content controls, smart tags",
       P("<w:hyperlink r:id=\"rId9\">" + RT("東京") + "</w:hyperlink><w:ins w:id=\"1\">" +
         RT("都") + "</w:ins><w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>" +
         RT("の") + "</w:sdtContent></w:sdt><w:smartTag w:element=\"place\">" + RT("区") +
         "</w:smartTag>"),
       {"東京都の区"}},
      {"deleted text and field codes are no text; a field's result is",
       P(RT("第") + "<w:del w:id=\"2\">" + R("<w:delText>消</w:delText>") + "</w:del>" + field +
         "<w:fldSimple w:instr=\"NUMPAGES\">" + RT("9") + "</w:fldSimple>" + RT("頁")),
       {"第39頁"}},
      {"ruby already there reads as its base",
       P(RT("今日は") + Ruby("漢字", "かんじ") + RT("です")),
       {"今日は漢字です"}},
      {"objects and marks",
       P(RT("注") + R("<w:footnoteReference w:id=\"1\"/>") +
         "<w:bookmarkStart w:id=\"0\" w:name=\"a\"/>" + RT("記") + "<w:bookmarkEnd w:id=\"0\"/>" +
         R("<w:noBreakHyphen/><w:lastRenderedPageBreak/><w:sym w:font=\"Wingdings\" "
           "w:char=\"F04A\"/>") +
         "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>"),
       {"注\uFFFC記\u2011\uFFFC\uFFFC"}},
      {"a text box: one item, after its paragraph, however many copies",
       P(RT("図") + TextBox(P(RT("枠の文")) + P(RT("二行目")), P(RT("枠の文")) + P(RT("二行目"))) +
         RT("の後")) +
           P(RT("次")),
       {"図\uFFFCの後", "枠の文", "二行目", "次"}},
      {"a text box in a text box",
       P(TextBox(P(RT("外") + TextBox(P(RT("内")), P(RT("内")))), P(RT("外") + R("<w:pict/>")))),
       {"\uFFFC", "外\uFFFC", "内"}},
      {"markup inside a w:t", P(R("<w:t>東<!-- c -->京<![CDATA[<都>]]></w:t>")), {"東京<都>"}},
      // An element inside a w:t is no text; its tags used to be taken for the end of a
      // processing instruction that was not there, and the walk began again for ever.
      {"an element inside a w:t", P(R("<w:t>東<w:b a=\">\"/>京<w:i></w:i></w:t>")), {"東京"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocxPart part(Document(c.body));
    EXPECT_EQ(Items(part), c.items);
  }

  // Separator notes are no items; a note's own reference mark is one character.
  DocxPart notes(WordPartXml(
      "w:footnotes", "<w:footnote w:type=\"separator\" w:id=\"-1\">" + P(R("<w:separator/>")) +
                         "</w:footnote><w:footnote w:id=\"1\">" +
                         P(R("<w:footnoteRef/>") + RT("脚注")) + "</w:footnote>"));
  EXPECT_EQ(Items(notes), (std::vector<std::string>{"\uFFFC脚注"}));
}

TEST(DocxPartTest, BadParts) {
  struct Case {
    const char* name;
    std::string xml;
    const char* message;
  };
  const Case cases[] = {
      {"not well-formed", Document(P(RT("東"))).substr(0, 600), "is not well-formed XML"},
      {"a document type", "<!DOCTYPE x [<!ENTITY e \"x\">]><w:document/>", "document type"},
      {"not UTF-8", Document(P(RT("\xff"))), "is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DocxPart part(c.xml);
      ADD_FAILURE() << "read";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  DocxPartLimits limits;
  limits.max_paragraphs = 2;
  EXPECT_THROW(DocxPart(Document(P("") + P("") + P("")), limits), BridgeError);
  limits = DocxPartLimits{};
  limits.max_depth = 4;
  EXPECT_THROW(DocxPart(Document(P(R("<w:rPr><w:b/></w:rPr>"))), limits), BridgeError);
}

struct Wanted {
  size_t begin, end;  // 0-based, end excluded
  std::u32string reading;
  RubyKind kind = RubyKind::kGroup;
};

// Pitfall: the rubies' readings are views into `wanted`, which must outlive them.
std::vector<NewRuby> Rubies(const std::vector<Wanted>& wanted) {
  std::vector<NewRuby> out;
  for (const Wanted& w : wanted) out.push_back({w.begin, w.end, w.reading, w.kind});
  return out;
}

std::vector<std::string> Reasons(const std::vector<DocxSkip>& skips) {
  std::vector<std::string> out;
  for (const DocxSkip& skip : skips) {
    out.push_back(std::to_string(skip.begin) + "-" + std::to_string(skip.end) + " " + skip.reason);
  }
  return out;
}

// The exact markup of a new ruby: the run split at the base's edges, each part with its w:rPr,
// the base a w:r/w:ruby; the rest of the part byte for byte.
TEST(DocxPartTest, NewRubySplitsItsRun) {
  const std::string run =
      "<w:r w:rsidR=\"00A1\"><w:rPr><w:rFonts w:hint=\"eastAsia\"/><w:b/><w:szCs "
      "w:val=\"24\"/></w:rPr><w:t>東京へ行く</w:t></w:r>";
  const std::string xml = Document(P(run) + P(RT("別")));
  DocxPart part(xml);
  const DocxStyles styles;
  EXPECT_TRUE(part.SetRuby(0, Rubies({{0, 2, U"とうきょう"}, {3, 4, U"い", RubyKind::kMono}}),
                           false, styles)
                  .empty());
  const std::string written = part.Render();
  const std::string rpr =
      "<w:rPr><w:rFonts w:hint=\"eastAsia\"/><w:b/><w:szCs w:val=\"24\"/></w:rPr>";
  const std::string rt_rpr =
      "<w:rPr><w:rFonts w:hint=\"eastAsia\"/><w:b/><w:sz w:val=\"10\"/><w:szCs "
      "w:val=\"24\"/></w:rPr>";
  const auto ruby = [&](const std::string& align, const std::string& reading,
                        const std::string& base) {
    return "<w:r w:rsidR=\"00A1\">" + rpr + "<w:ruby><w:rubyPr><w:rubyAlign w:val=\"" + align +
           "\"/><w:hps w:val=\"10\"/><w:hpsRaise w:val=\"18\"/><w:hpsBaseText w:val=\"20\"/>"
           "<w:lid w:val=\"ja-JP\"/></w:rubyPr><w:rt><w:r>" +
           rt_rpr + "<w:t>" + reading + "</w:t></w:r></w:rt><w:rubyBase><w:r>" + rpr + "<w:t>" +
           base + "</w:t></w:r></w:rubyBase></w:ruby></w:r>";
  };
  const std::string expected = ruby("distributeSpace", "とうきょう", "東京") +
                               "<w:r w:rsidR=\"00A1\">" + rpr + "<w:t>へ</w:t></w:r>" +
                               ruby("center", "い", "行") + "<w:r w:rsidR=\"00A1\">" + rpr +
                               "<w:t>く</w:t></w:r>";
  EXPECT_EQ(written, Document(P(expected) + P(RT("別"))));
  EXPECT_EQ(WordText(written), WordText(xml));
  EXPECT_EQ(part.Rubies(0), (std::vector<DocxRuby>{{0, 2, U"とうきょう"}, {3, 4, U"い"}}));
  EXPECT_EQ(Items(part), (std::vector<std::string>{"東京へ行く", "別"}));
}

// A w:t cut where a space is keeps the space: the part that now begins or ends with one says
// xml:space="preserve", which a reader would otherwise take as leave to drop it.
TEST(DocxPartTest, SpacesAtTheCutsArePreserved) {
  DocxPart part(Document(P(R("<w:t>東京 へ 行く</w:t>"))));
  const std::vector<Wanted> rubies = {{0, 2, U"とうきょう"}, {5, 6, U"い"}};
  EXPECT_TRUE(part.SetRuby(0, Rubies(rubies), false, DocxStyles()).empty());
  const std::string written = part.Render();
  EXPECT_NE(written.find("<w:t xml:space=\"preserve\"> へ </w:t>"), std::string::npos) << written;
  EXPECT_NE(written.find("<w:t>く</w:t>"), std::string::npos) << written;
}

// Where a base may go and where it may not; every case checked against a reader apart from the
// bridge: the text as it was, the ruby where it was set.
TEST(DocxPartTest, WhereRubyMayGo) {
  const std::string bold = "<w:rPr><w:b/></w:rPr>";
  struct Case {
    const char* name;
    std::string body;
    std::vector<Wanted> rubies;
    std::vector<std::string> skips;
    std::vector<std::string> rubies_after;
  };
  const Case cases[] = {
      {"across two runs alike",
       P(RT("東") + "<w:proofErr w:type=\"gramStart\"/>" + RT("京都")),
       {{0, 2, U"とうきょう"}},
       {},
       {"東京《とうきょう》"}},
      {"in the first of two styled runs",
       P(RT("図書") + R(bold + T("館"))),
       {{0, 2, U"としょ"}},
       {},
       {"図書《としょ》"}},
      {"a word split across styled runs",
       P(RT("図書") + R(bold + T("館")) + RT("へ")),
       {{0, 3, U"としょかん"}},
       {"0-3 crosses runs with different properties"},
       {}},
      {"inside a hyperlink",
       P(RT("の") + "<w:hyperlink r:id=\"rId9\">" + RT("学校") + "</w:hyperlink>"),
       {{1, 3, U"がっこう"}},
       {},
       {"学校《がっこう》"}},
      {"across a hyperlink's edge",
       P(RT("東") + "<w:hyperlink r:id=\"rId9\">" + RT("京") + "</w:hyperlink>"),
       {{0, 2, U"とうきょう"}},
       {"0-2 crosses a hyperlink's edge"},
       {}},
      {"inside inserted text",
       P("<w:ins w:id=\"1\" w:author=\"A\">" + RT("挿入") + "</w:ins>"),
       {{0, 2, U"そうにゅう"}},
       {},
       {"挿入《そうにゅう》"}},
      {"across a change's edge",
       P(RT("変") + "<w:ins w:id=\"1\">" + RT("更") + "</w:ins>"),
       {{0, 2, U"へんこう"}},
       {"0-2 crosses the edge of a tracked change"},
       {}},
      {"across deleted text",
       P(RT("前") + "<w:del w:id=\"1\">" + R("<w:delText>x</w:delText>") + "</w:del>" + RT("後")),
       {{0, 2, U"ぜんご"}},
       {"0-2 crosses a tracked change"},
       {}},
      {"across a bookmark's edge",
       P(RT("東") + "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + RT("京")),
       {{0, 2, U"とうきょう"}},
       {"0-2 crosses a bookmark's edge"},
       {}},
      {"a bookmark at the edges",
       P("<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + RT("東京") + "<w:bookmarkEnd w:id=\"0\"/>"),
       {{0, 2, U"とうきょう"}},
       {},
       {"東京《とうきょう》"}},
      {"a field's result",
       P(R("<w:fldChar w:fldCharType=\"begin\"/>") + R("<w:instrText>DATE</w:instrText>") +
         R("<w:fldChar w:fldCharType=\"separate\"/>") + RT("令和") +
         R("<w:fldChar w:fldCharType=\"end\"/>")),
       {{0, 2, U"れいわ"}},
       {"0-2 lies in a field"},
       {}},
      {"a simple field's result",
       P("<w:fldSimple w:instr=\"DATE\">" + RT("令和") + "</w:fldSimple>"),
       {{0, 2, U"れいわ"}},
       {"0-2 lies in a field"},
       {}},
      {"a tab inside",
       P(R(T("東") + "<w:tab/>" + T("京"))),
       {{0, 3, U"とうきょう"}},
       {"0-3 holds a tab, a line break or a special character"},
       {}},
      {"two w:t of one run, a page break between",
       P(R(T("東") + "<w:lastRenderedPageBreak/>" + T("京"))),
       {{0, 2, U"とうきょう"}},
       {},
       {"東京《とうきょう》"}},
      {"a comment's reference inside",
       P(R(T("東") + "<w:commentReference w:id=\"1\"/>" + T("京"))),
       {{0, 2, U"とうきょう"}},
       {"0-2 crosses a comment's edge"},
       {}},
      {"a tracked change of formatting",
       P(R("<w:rPr><w:b/><w:rPrChange w:id=\"3\"><w:rPr/></w:rPrChange></w:rPr>" + T("東京"))),
       {{0, 2, U"とうきょう"}},
       {"0-2 lies in a tracked change of formatting"},
       {}},
      {"a content control's edge",
       P(RT("東") + "<w:sdt><w:sdtContent>" + RT("京") + "</w:sdtContent></w:sdt>"),
       {{0, 2, U"とうきょう"}},
       {"0-2 crosses a content control's edge"},
       {}},
      {"per-character ruby, one per character",
       P(RT("タワー")),
       {{0, 1, U"た", RubyKind::kMono},
        {1, 2, U"わ", RubyKind::kMono},
        {2, 3, U"ー", RubyKind::kMono}},
       {},
       {"タ《た》", "ワ《わ》", "ー《ー》"}},
      {"an empty reading sets nothing", P(RT("東京")), {{0, 2, U""}}, {}, {}},
      {"text with references, split",
       P(R("<w:t>&#x6771;京&amp;大阪</w:t>")),
       {{3, 5, U"おおさか"}},
       {},
       {"大阪《おおさか》"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = Document(c.body);
    DocxPart part(xml);
    const std::vector<DocxSkip> skips = part.SetRuby(0, Rubies(c.rubies), false, DocxStyles());
    EXPECT_EQ(Reasons(skips), c.skips);
    const std::string written = part.Render();
    EXPECT_EQ(WordText(written), WordText(xml));
    EXPECT_EQ(WordRubies(written), c.rubies_after);
    if (c.rubies_after.empty()) EXPECT_EQ(written, xml);
    DocxPart reread(written);
    EXPECT_EQ(Items(reread), Items(part));
  }
}

// Ruby the document has: kept, or with overwrite replaced, its base's runs standing as runs
// again where the new ruby covers them otherwise.
TEST(DocxPartTest, RubyAlreadyThere) {
  const std::string body = P(RT("今日は") + Ruby("東京", "とうきょう") + RT("へ"));
  struct Case {
    const char* name;
    std::vector<Wanted> rubies;
    bool overwrite;
    std::vector<std::string> rubies_after;
  };
  const Case cases[] = {
      {"kept without overwrite", {{3, 5, U"ひがしきょう"}}, false, {"東京《とうきょう》"}},
      {"the same ruby changes nothing", {{3, 5, U"とうきょう"}}, true, {"東京《とうきょう》"}},
      {"replaced whole", {{3, 5, U"ひがしきょう"}}, true, {"東京《ひがしきょう》"}},
      {"replaced by per-character ruby",
       {{3, 4, U"とう"}, {4, 5, U"きょう"}},
       true,
       {"東《とう》", "京《きょう》"}},
      {"replaced in part: the rest is plain text", {{3, 4, U"ひがし"}}, true, {"東《ひがし》"}},
      {"a new ruby reaching past it", {{2, 5, U"はとうきょう"}}, true, {"は東京《はとうきょう》"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = Document(body);
    DocxPart part(xml);
    const std::vector<DocxSkip> skips =
        part.SetRuby(0, Rubies(c.rubies), c.overwrite, DocxStyles());
    const std::string written = part.Render();
    EXPECT_EQ(WordText(written), WordText(xml));
    EXPECT_TRUE(skips.empty()) << Reasons(skips)[0];
    EXPECT_EQ(WordRubies(written), c.rubies_after);
    DocxPart reread(written);
    std::vector<std::string> read;
    for (const DocxRuby& ruby : reread.Rubies(0)) {
      read.push_back(ToUtf8(ToU32(reread.Text(0)).substr(ruby.begin, ruby.end - ruby.begin)) +
                     "《" + ToUtf8(ruby.reading) + "》");
    }
    EXPECT_EQ(read, c.rubies_after);
    if (!c.overwrite || std::string(c.name) == "the same ruby changes nothing") {
      EXPECT_EQ(written, xml);
    }
  }
}

// A text box's copies take the same ruby; copies that differ take none, and say so.
TEST(DocxPartTest, TextBoxCopiesTakeTheSameRuby) {
  const std::string same = P(RT("図") + TextBox(P(RT("東京")), P(RT("東京"))));
  DocxPart part(Document(same));
  ASSERT_EQ(Items(part), (std::vector<std::string>{"図\uFFFC", "東京"}));
  EXPECT_TRUE(part.SetRuby(0, Rubies({{0, 1, U"ず"}}), false, DocxStyles()).empty());
  EXPECT_TRUE(part.SetRuby(1, Rubies({{0, 2, U"とうきょう"}}), false, DocxStyles()).empty());
  const std::string written = part.Render();
  EXPECT_EQ(WordRubies(written),
            (std::vector<std::string>{"図《ず》", "東京《とうきょう》", "東京《とうきょう》"}));
  EXPECT_EQ(WordText(written), WordText(Document(same)));

  // In the copy a bookmark splits the word: neither copy takes it.
  const std::string unlike = P(TextBox(
      P(RT("東京")), P(RT("東") + "<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + RT("京"))));
  DocxPart split(Document(unlike));
  EXPECT_EQ(
      Reasons(split.SetRuby(1, Rubies({{0, 2, U"とうきょう"}}), false, DocxStyles())),
      (std::vector<std::string>{"0-2 cannot be set the same way in each copy of its text box"}));
  EXPECT_EQ(split.Render(), Document(unlike));

  const std::string other = P(TextBox(P(RT("東京")), P(RT("大阪"))));
  DocxPart differ(Document(other));
  EXPECT_EQ(
      Reasons(differ.SetRuby(1, Rubies({{0, 2, U"とうきょう"}}), false, DocxStyles())),
      (std::vector<std::string>{"0-2 lies in a text box whose copies in the document differ"}));
}

// A run holding a text box is split for the ruby before it; the text box's own ruby, set before
// or after, stays inside the copy of the drawing.
TEST(DocxPartTest, RubyAroundAndInsideATextBox) {
  const std::string body = "<w:p><w:r>" + T("東京") + "<w:drawing><wps:txbx><w:txbxContent>" +
                           P(RT("大阪")) + "</w:txbxContent></wps:txbx></w:drawing>" + T("都") +
                           "</w:r></w:p>";
  for (const bool inner_first : {true, false}) {
    SCOPED_TRACE(inner_first ? "inside first" : "around first");
    DocxPart part(Document(body));
    ASSERT_EQ(Items(part), (std::vector<std::string>{"東京\uFFFC都", "大阪"}));
    const std::vector<Wanted> inner_rubies = {{0, 2, U"おおさか"}};
    const std::vector<Wanted> outer_rubies = {{0, 2, U"とうきょう"}, {3, 4, U"と"}};
    const std::vector<NewRuby> inner = Rubies(inner_rubies);
    const std::vector<NewRuby> outer = Rubies(outer_rubies);
    if (inner_first) EXPECT_TRUE(part.SetRuby(1, inner, false, DocxStyles()).empty());
    EXPECT_TRUE(part.SetRuby(0, outer, false, DocxStyles()).empty());
    if (!inner_first) EXPECT_TRUE(part.SetRuby(1, inner, false, DocxStyles()).empty());
    const std::string written = part.Render();
    EXPECT_EQ(WordRubies(written),
              (std::vector<std::string>{"東京《とうきょう》", "大阪《おおさか》", "都《と》"}));
    EXPECT_EQ(WordText(written), WordText(Document(body)));
  }
}

// The base's size is its effective size: the run's own, its character style's, its paragraph
// style's, the document defaults', else Word's 10 points.
TEST(DocxPartTest, RubySizeFollowsTheStyles) {
  const std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:rPr><w:sz "
      "w:val=\"24\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Plain\"/>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:basedOn w:val=\"Title\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:rPr><w:sz w:val=\"40\"/></w:rPr>"
      "</w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Em\"><w:basedOn w:val=\"Em2\"/></w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Em2\"><w:rPr><w:sz w:val=\"30\"/></w:rPr>"
      "</w:style>"
      "<w:style w:type=\"character\" w:styleId=\"Loop\"><w:basedOn w:val=\"Loop\"/></w:style>";
  const DocxStyles with_styles(WordPartXml("w:styles", styles), 1000, 100);
  const DocxStyles defaults_only(
      WordPartXml("w:styles",
                  "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/>"
                  "</w:rPr></w:rPrDefault></w:docDefaults>"),
      1000, 100);
  struct Case {
    const char* name;
    std::string paragraph;
    const DocxStyles* styles;
    const char* base_size;
  };
  const Case cases[] = {
      {"the run's own",
       P(R("<w:rPr><w:rStyle w:val=\"Em\"/><w:sz w:val=\"28\"/></w:rPr>" + T("漢"))), &with_styles,
       "28"},
      {"its character style's, based on another",
       P(R("<w:rPr><w:rStyle w:val=\"Em\"/></w:rPr>" + T("漢"))), &with_styles, "30"},
      {"its paragraph style's, based on another",
       P("<w:pPr><w:pStyle w:val=\"Big\"/></w:pPr>" + RT("漢")), &with_styles, "40"},
      {"the default paragraph style's", P(RT("漢")), &with_styles, "24"},
      {"a style in a loop, then the defaults",
       P("<w:pPr><w:pStyle w:val=\"Plain\"/></w:pPr>" +
         R("<w:rPr><w:rStyle w:val=\"Loop\"/></w:rPr>" + T("漢"))),
       &with_styles, "22"},
      {"the document defaults'", P(RT("漢")), &defaults_only, "22"},
      {"Word's own", P(RT("漢")), nullptr, "20"},
      {"in points", P(R("<w:rPr><w:sz w:val=\"10.5pt\"/></w:rPr>" + T("漢"))), nullptr, "21"},
  };
  const DocxStyles none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocxPart part(Document(c.paragraph));
    part.SetRuby(0, Rubies({{0, 1, U"かん"}}), false, c.styles ? *c.styles : none);
    const std::string written = part.Render();
    const std::string base = "<w:hpsBaseText w:val=\"" + std::string(c.base_size) + "\"/>";
    EXPECT_NE(written.find(base), std::string::npos) << written;
    const std::string hps = "<w:hps w:val=\"" + std::to_string(std::stoi(c.base_size) / 2) + "\"/>";
    EXPECT_NE(written.find(hps), std::string::npos) << written;
    EXPECT_NE(written.find("<w:rt><w:r><w:rPr>"), std::string::npos);
  }
}

// A second hand-over to the same paragraph sees the ruby of the first.
TEST(DocxPartTest, RubySetTwice) {
  const std::string xml = Document(P(RT("東京都")));
  DocxPart part(xml);
  part.SetRuby(0, Rubies({{0, 2, U"とうきょう"}}), false, DocxStyles());
  const uint64_t once = part.version();
  part.SetRuby(0, Rubies({{0, 2, U"とうきょう"}}), true, DocxStyles());  // the same: nothing
  EXPECT_EQ(part.version(), once);
  part.SetRuby(0, Rubies({{0, 2, U"ひがしきょう"}, {2, 3, U"と"}}), false, DocxStyles());
  EXPECT_EQ(WordRubies(part.Render()),
            (std::vector<std::string>{"東京《とうきょう》", "都《と》"}));
  part.SetRuby(0, Rubies({{0, 1, U"ひがし"}}), true, DocxStyles());
  EXPECT_EQ(WordRubies(part.Render()), (std::vector<std::string>{"東《ひがし》", "都《と》"}));
  EXPECT_EQ(WordText(part.Render()), WordText(xml));
}

// A part written in pieces, apart from each other, is the part written whole: with text boxes,
// their copies, and old ruby taken apart, one of them around a text box whose paragraph takes
// ruby too (a stretch rewritten inside another), so that a cut falling inside any of them would
// show.
TEST(DocxPartTest, PiecesJoinedAreThePart) {
  const std::string box = TextBox(P(RT("枠")), P(RT("枠")));
  const std::string old_around_box =
      "<w:r><w:ruby><w:rubyPr><w:hps w:val=\"10\"/></w:rubyPr><w:rt><w:r><w:t>かんじ</w:t></w:r>"
      "</w:rt><w:rubyBase><w:r><w:t>漢字</w:t></w:r>" +
      box + "</w:rubyBase></w:ruby></w:r>";
  std::string body;
  for (int k = 0; k < 2500; ++k) {
    body +=
        P(RT("東京都") + (k % 2 == 0 ? Ruby("漢字", "かんじ") + box : old_around_box) + RT("の川"));
  }
  DocxPart part(Document(body));
  ASSERT_EQ(part.item_count(), 5000u);
  for (size_t item = 0; item < part.item_count(); item += 2) {
    EXPECT_TRUE(
        part.SetRuby(
                item,
                Rubies({{0, 2, U"とうきょう"}, {2, 3, U"と"}, {3, 5, U"かんぢ"}, {7, 8, U"かわ"}}),
                true, DocxStyles())
            .empty());
    EXPECT_TRUE(part.SetRuby(item + 1, Rubies({{0, 1, U"わく"}}), false, DocxStyles()).empty());
  }
  const auto pieces = part.RenderPieces();
  EXPECT_GT(pieces.size(), 2u);
  std::string joined;
  for (const auto& piece : pieces) piece([&](std::string_view bytes) { joined += bytes; });
  const std::string whole = part.Render();
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(WordRubies(whole).size(), 2500u * 6);
  EXPECT_EQ(WordText(whole), WordText(part.bytes()));
}

}  // namespace
}  // namespace sorane
