#include "bridge/epub_xhtml.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "bridge/bridge.h"
#include "bridge/epub_testing.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr RubyKind kMono = RubyKind::kMono;
constexpr RubyKind kGroup = RubyKind::kGroup;

// A content document as a publication holds it, around `body`.
std::string Doc(const std::string& body) { return TestXhtml("章", body); }

std::vector<std::string> Texts(const XhtmlDocument& document) {
  std::vector<std::string> out;
  for (size_t k = 0; k < document.item_count(); ++k) out.push_back(document.Text(k));
  return out;
}

// The new ruby of a case: characters [begin, end) and the reading.
struct Given {
  size_t begin, end;
  const char* reading;
  RubyKind kind = kGroup;
};

std::vector<NewRuby> Rubies(const std::vector<Given>& given, std::vector<std::u32string>& keep) {
  keep.clear();
  keep.reserve(given.size());
  std::vector<NewRuby> out;
  for (const Given& g : given) {
    keep.push_back(ToU32(g.reading));
    out.push_back({g.begin, g.end, keep.back(), g.kind});
  }
  return out;
}

// The text a reader shows of a rendered document, readings left out: it must never change.
std::string ShownText(const std::string& xhtml) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(xhtml.data(), xhtml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  if (!parsed) return std::string("not well-formed: ") + parsed.description();
  std::string out;
  struct Walker : pugi::xml_tree_walker {
    std::string* out;
    bool for_each(pugi::xml_node& node) override {
      for (pugi::xml_node up = node.parent(); up; up = up.parent()) {
        const std::string name = up.name();
        const std::string local = name.substr(name.find(':') + 1);
        if (local == "rt" || local == "rp" || local == "rtc" || local == "head") return true;
      }
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        *out += node.value();
      }
      return true;
    }
  } walker;
  walker.out = &out;
  document.traverse(walker);
  return out;
}

constexpr const char* kRp = "<rp>（</rp><rt>";
constexpr const char* kEnd = "</rt><rp>）</rp></ruby>";

std::string NewRubyXml(const std::string& base, const std::string& reading) {
  return "<ruby>" + base + kRp + reading + kEnd;
}

// ---- Items and their text ----

TEST(XhtmlDocumentTest, ItemsAndText) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"blocks in document order",
       "<h1>見出し</h1><p>本文</p><h6>小</h6>",
       {"見出し", "本文", "小"}},
      {"nested inline elements are the item's text",
       "<p>漢<em>字<strong>の</strong></em><a href=\"#x\">本</a></p>",
       {"漢字の本"}},
      {"white space collapses as a browser shows it",
       "<p>\n    東京\n    へ  <span> 行く</span>\n  </p>",
       {"東京 へ 行く"}},
      {"a nested list is its own item and a mark in its parent's text",
       "<ul><li>一<ul><li>二</li></ul>三</li><li>四</li></ul>",
       {"一\uFFFC三", "二", "四"}},
      {"a table's caption and cells; a cell holding only a paragraph is no item of its own",
       "<table><caption>表</caption><tr><th>見</th><td><p>段落</p></td></tr></table>",
       {"表", "見", "段落"}},
      {"definition lists and figure captions",
       "<dl><dt>語</dt><dd>意味</dd></dl><figure><img src=\"a.png\" alt=\"絵\"/>"
       "<figcaption>図</figcaption></figure>",
       {"語", "意味", "図"}},
      {"a div with text of its own is an item; one holding blocks only is not",
       "<div>直接<span>文</span></div><div> <p>中</p> </div>",
       {"直接文", "中"}},
      {"no text in script, style or rt and rp",
       "<p>前<script>var x = '字';</script><style>p{}</style>後</p>",
       {"前後"}},
      {"references are decoded, CDATA is text",
       "<p>&#x6F22;&#23383;&amp;<![CDATA[<字>]]></p>",
       {"漢字&<字>"}},
      {"a line break and an image stand as one character each",
       "<p>一<br/>二<img src=\"gaiji.png\" alt=\"\"/>三</p>",
       {"一\u2028二\uFFFC三"}},
      {"breaks at the ends of an item are no characters", "<p><br/>字<br/></p>", {"字"}},
      {"SVG and MathML stand as one character",
       "<p>式<math xmlns=\"http://www.w3.org/1998/Math/MathML\"><mi>x</mi></math>と"
       "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>絵</text></svg>図</p>",
       {"式\uFFFCと\uFFFC図"}},
      {"the base of ruby the document has is text, its reading is not",
       "<p><ruby>漢字<rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>を<ruby><rb>読</rb><rt>よ</rt>"
       "</ruby>む</p>",
       {"漢字を読む"}},
      {"items without text are none",
       "<p> </p><p>&#32;&#x0A;</p><p><img src=\"a.png\" alt=\"\"/></p><p>&#x3000;</p><p>字</p>",
       {"\u3000", "字"}},
      {"a section, a blockquote or the body with text of its own is an item, as a div is",
       "<section>地の文<p>段落</p></section><blockquote>引用<p>文</p>続き</blockquote>後",
       {"後", "地の文", "段落", "引用\uFFFC続き", "文"}},
      {"text in a list or a table outside its items is no item's",
       "<ul>x<li>項</li></ul><table>y<tr><td>欄</td></tr></table>",
       {"項", "欄"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XhtmlDocument document(Doc(c.body));
    EXPECT_EQ(Texts(document), c.texts);
    for (size_t k = 0; k < document.item_count(); ++k) {
      EXPECT_EQ(document.Length(k), CodePointCount(c.texts[k]));
    }
  }
}

TEST(XhtmlDocumentTest, ElementsWithAPrefixAndDocumentsWithoutANamespace) {
  const XhtmlDocument prefixed(
      "<?xml version=\"1.0\"?><h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:body>"
      "<h:p>漢字</h:p><p xmlns=\"urn:other\">他の名前空間</p></h:body></h:html>");
  EXPECT_EQ(Texts(prefixed), std::vector<std::string>{"漢字"});
  const XhtmlDocument bare("<html><body><p>字</p></body></html>");
  EXPECT_EQ(Texts(bare), std::vector<std::string>{"字"});
}

TEST(XhtmlDocumentTest, RubyTheDocumentHas) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<XhtmlRuby> rubies;
  };
  const Case cases[] = {
      {"group ruby with rp",
       "<p>前<ruby>漢字<rp>（</rp><rt>かんじ</rt><rp>）</rp></ruby></p>",
       {{1, 3, U"かんじ"}}},
      {"one ruby per character in one element reads as one word",
       "<p><ruby>漢<rt>かん</rt>字<rt>じ</rt></ruby></p>",
       {{0, 2, U"かんじ"}}},
      {"rb elements",
       "<p><ruby><rb>東</rb><rb>京</rb><rt>とう</rt><rt>きょう</rt></ruby></p>",
       {{0, 2, U"とうきょう"}}},
      {"an rtc's reading when there is no rt of its own",
       "<p><ruby>字<rtc><rt>じ</rt></rtc></ruby></p>",
       {{0, 1, U"じ"}}},
      {"white space collapses in the reading and is no part of the base",
       "<p>前<ruby>\n  字\n  <rt>\n  じ  </rt></ruby>後</p>",
       {{2, 3, U"じ"}}},
      {"two rubies side by side",
       "<p><ruby>日<rt>に</rt></ruby><ruby>本<rt>ほん</rt></ruby></p>",
       {{0, 1, U"に"}, {1, 2, U"ほん"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XhtmlDocument document(Doc(c.body));
    ASSERT_EQ(document.item_count(), 1u);
    EXPECT_EQ(document.Rubies(0), c.rubies);
  }
}

// ---- New ruby ----

TEST(XhtmlDocumentTest, NewRubyIsSplicedIntoTheBytes) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<Given> rubies;
    bool overwrite;
    std::string expected;  // the body after
    std::vector<std::string> skipped = {};
  };
  const std::string gaiji = "<img src=\"g.png\" alt=\"\"/>";
  const Case cases[] = {
      {"group ruby over text",
       "<p>東京へ行く</p>",
       {{0, 2, "とうきょう"}, {3, 4, "い"}},
       false,
       "<p>" + NewRubyXml("東京", "とうきょう") + "へ" + NewRubyXml("行", "い") + "く</p>"},
      {"per-character ruby is one element a character",
       "<p>日本</p>",
       {{0, 1, "に", kMono}, {1, 2, "ほん", kMono}},
       false,
       "<p>" + NewRubyXml("日", "に") + NewRubyXml("本", "ほん") + "</p>"},
      {"inside an inline element",
       "<p><em>漢字</em>を</p>",
       {{0, 2, "かんじ"}},
       false,
       "<p><em>" + NewRubyXml("漢字", "かんじ") + "</em>を</p>"},
      {"around whole inline elements",
       "<p>漢<em>字</em><b><i>書</i></b>を</p>",
       {{0, 3, "かんじしょ"}},
       false,
       "<p>" + NewRubyXml("漢<em>字</em><b><i>書</i></b>", "かんじしょ") + "を</p>"},
      {"a base across an element's edge is not set",
       "<p>漢<em>字を</em></p>",
       {{0, 2, "かんじ"}, {2, 3, "を"}},
       false,
       "<p>漢<em>字" + NewRubyXml("を", "を") + "</em></p>",
       {"crosses the edge of <em>"}},
      {"references and comments are kept",
       "<p>&#x6F22;<!-- 注 -->字&amp;</p>",
       {{0, 2, "かんじ"}},
       false,
       "<p>" + NewRubyXml("&#x6F22;<!-- 注 -->字", "かんじ") + "&amp;</p>"},
      {"a whole CDATA section goes inside",
       "<p><![CDATA[漢字]]>を</p>",
       {{0, 2, "かんじ"}},
       false,
       "<p>" + NewRubyXml("<![CDATA[漢字]]>", "かんじ") + "を</p>"},
      {"a CDATA section is never cut",
       "<p><![CDATA[漢字]]></p>",
       {{0, 1, "かん"}},
       false,
       "<p><![CDATA[漢字]]></p>",
       {"cuts a CDATA section"}},
      {"never in code or pre",
       "<p><code>漢字</code><pre>字</pre></p>",
       {{0, 2, "かんじ"}, {2, 3, "じ"}},
       false,
       "<p><code>漢字</code><pre>字</pre></p>",
       {"lies in code or preformatted text", "lies in code or preformatted text"}},
      {"never over a break, an image or a nested list",
       "<li>一<br/>二" + gaiji + "三<ul><li>x</li></ul>四</li>",
       {{0, 3, "a"}, {2, 5, "b"}, {4, 7, "c"}},
       false,
       "<li>一<br/>二" + gaiji + "三<ul><li>x</li></ul>四</li>",
       {"holds a line break", "holds an image, a drawing or a formula",
        "crosses a list, a table or a block"}},
      {"the reading is escaped",
       "<p>字</p>",
       {{0, 1, "a<&b"}},
       false,
       "<p>" + NewRubyXml("字", "a&lt;&amp;b") + "</p>"},
      {"ruby the document has stays without overwrite",
       "<p><ruby>漢字<rt>かんじ</rt></ruby>を</p>",
       {{0, 2, "おとこ"}},
       false,
       "<p><ruby>漢字<rt>かんじ</rt></ruby>を</p>"},
      {"overwrite replaces it",
       "<p><ruby>漢字<rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>を</p>",
       {{0, 2, "おとこ"}},
       true,
       "<p>" + NewRubyXml("漢字", "おとこ") + "を</p>"},
      {"overwrite with the same reading changes nothing",
       "<p><ruby><rb>漢</rb><rb>字</rb><rt>かん</rt><rt>じ</rt></ruby></p>",
       {{0, 2, "かんじ"}},
       true,
       "<p><ruby><rb>漢</rb><rb>字</rb><rt>かん</rt><rt>じ</rt></ruby></p>"},
      {"overwrite over a part of it: the rest stays as text",
       "<p>東<ruby>京<rt>きょう</rt></ruby>都<ruby>庁<rt>ちょう</rt></ruby></p>",
       {{0, 2, "とうきょう"}, {2, 3, "と"}},
       true,
       "<p>" + NewRubyXml("東京", "とうきょう") + NewRubyXml("都", "と") +
           "<ruby>庁<rt>ちょう</rt></ruby></p>"},
      {"overwrite of rb elements keeps the elements inside them",
       "<p><ruby><rb><span>漢</span></rb><rb>字</rb><rt>かん</rt><rt>じ</rt></ruby>を</p>",
       {{0, 3, "かんじを"}},
       true,
       "<p>" + NewRubyXml("<span>漢</span>字を", "かんじを") + "</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Doc(c.body);
    XhtmlDocument document(before);
    std::vector<std::u32string> keep;
    const std::vector<NewRuby> rubies = Rubies(c.rubies, keep);
    std::vector<std::string> reasons;
    for (const XhtmlSkip& skip : document.SetRuby(0, rubies, c.overwrite)) {
      reasons.push_back(skip.reason);
    }
    EXPECT_EQ(reasons, c.skipped);
    const std::string after = document.Render();
    EXPECT_EQ(after, Doc(c.expected));
    EXPECT_EQ(document.version() == 0, after == before);
    // What a reader shows apart from the readings never changes.
    EXPECT_EQ(ShownText(after), ShownText(before));
  }
}

TEST(XhtmlDocumentTest, NewRubyTakesThePrefixOfItsElement) {
  XhtmlDocument document(
      "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:body><h:p>漢字</h:p></h:body>"
      "</h:html>");
  std::vector<std::u32string> keep;
  EXPECT_TRUE(document.SetRuby(0, Rubies({{0, 2, "かんじ"}}, keep), false).empty());
  EXPECT_EQ(document.Render(),
            "<h:html xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:body><h:p><h:ruby>漢字<h:rp>（"
            "</h:rp><h:rt>かんじ</h:rt><h:rp>）</h:rp></h:ruby></h:p></h:body></h:html>");
}

TEST(XhtmlDocumentTest, LaterHandOversSeeTheRubySetBefore) {
  XhtmlDocument document(Doc("<p>東京都</p>"));
  std::vector<std::u32string> keep;
  document.SetRuby(0, Rubies({{0, 2, "とうきょう"}}, keep), false);
  EXPECT_EQ(document.Rubies(0), (std::vector<XhtmlRuby>{{0, 2, U"とうきょう"}}));
  // Without overwrite the ruby set stays; with it, it gives way.
  document.SetRuby(0, Rubies({{1, 3, "きょうと"}}, keep), false);
  EXPECT_EQ(document.Render(), Doc("<p>" + NewRubyXml("東京", "とうきょう") + "都</p>"));
  const uint64_t version = document.version();
  document.SetRuby(0, Rubies({{0, 2, "とうきょう"}}, keep), true);
  EXPECT_EQ(document.version(), version) << "the same ruby again changes nothing";
  document.SetRuby(0, Rubies({{1, 3, "きょうと"}}, keep), true);
  EXPECT_EQ(document.Render(), Doc("<p>東" + NewRubyXml("京都", "きょうと") + "</p>"));
  EXPECT_EQ(document.Rubies(0), (std::vector<XhtmlRuby>{{1, 3, U"きょうと"}}));
}

TEST(XhtmlDocumentTest, RefusesWhatIsNoXhtmlItCanRead) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"an entity XML does not define", Doc("<p>&nbsp;</p>"), "unknown entity"},
      {"a document type with declarations of its own", "<!DOCTYPE html [<!ENTITY x \"y\">]><html/>",
       "entities of its own"},
      {"not UTF-8", "<html><body><p>\xff</p></body></html>", "not UTF-8"},
      {"not well-formed", Doc("<p>字</span>"), "does not match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      XhtmlDocument document(c.bytes);
      ADD_FAILURE() << "read";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  XhtmlLimits limits;
  limits.max_items = 2;
  EXPECT_THROW(XhtmlDocument(Doc("<p>1</p><p>2</p><p>3</p>"), limits), BridgeError);
  EXPECT_NO_THROW(XhtmlDocument(Doc("<p>1</p><p> </p><p>2</p>"), limits));
}

}  // namespace
}  // namespace sorane
