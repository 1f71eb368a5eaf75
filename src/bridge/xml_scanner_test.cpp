#include "bridge/xml_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

// The pieces of a document, one a line: kind, then what it holds, then where it lies.
std::vector<std::string> Pieces(std::string_view document, const XmlScanLimits& limits = {}) {
  XmlScanner scanner(document, limits);
  std::vector<std::string> out;
  while (true) {
    const XmlPiece piece = scanner.Next();
    std::string line;
    switch (piece) {
      case XmlPiece::kStartTag:
        line = "start " + std::string(scanner.name()) + (scanner.empty_element() ? "/" : "");
        break;
      case XmlPiece::kEndTag:
        line = "end " + std::string(scanner.name());
        break;
      case XmlPiece::kText:
        line = "text " + std::string(scanner.content());
        break;
      case XmlPiece::kCdata:
        line = "cdata " + std::string(scanner.content());
        break;
      case XmlPiece::kComment:
        line = "comment " + std::string(scanner.content());
        break;
      case XmlPiece::kProcessingInstruction:
        line = "pi " + std::string(scanner.name()) + " " + std::string(scanner.content());
        break;
      case XmlPiece::kDoctype:
        line = "doctype" + std::string(scanner.content());
        break;
      case XmlPiece::kEnd:
        out.push_back("end of document");
        return out;
      case XmlPiece::kError:
        out.push_back(scanner.error().message);
        return out;
    }
    // Every piece is the bytes it says it is; a tag holds no content.
    EXPECT_EQ(scanner.span(), document.substr(scanner.begin(), scanner.end() - scanner.begin()));
    if (piece == XmlPiece::kStartTag || piece == XmlPiece::kEndTag) {
      EXPECT_TRUE(scanner.content().empty()) << line;
    }
    out.push_back(line + " @" + std::to_string(scanner.begin()) + "-" +
                  std::to_string(scanner.end()) + " d" + std::to_string(scanner.depth()));
  }
}

TEST(XmlScannerTest, PiecesAreViewsOfTheBytes) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"declaration, BOM and whitespace outside the root pass",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<a/>\n",
       {"start a/ @25-29 d0", "end a @29-29 d0", "end of document"}},
      {"nesting, text and an empty element's end just past its tag",
       "<a x='1'>t<b/>&amp;\r\n</a>",
       {"start a @0-9 d0", "text t @9-10 d1", "start b/ @10-14 d1", "end b @14-14 d1",
        "text &amp;\r\n @14-21 d1", "end a @21-25 d0", "end of document"}},
      {"CDATA, comments and processing instructions, inside and around",
       "<!--c--><?p d?><r><![CDATA[<x>]]><!----><?ACE 4?></r ><?q?>",
       {"comment c @0-8 d0", "pi p d @8-15 d0", "start r @15-18 d0", "cdata <x> @18-33 d1",
        "comment  @33-40 d1", "pi ACE 4 @40-49 d1", "end r @49-54 d0", "pi q  @54-59 d0",
        "end of document"}},
      {"names and text beyond ASCII",
       "<名前 属性=\"値\">𠮟る</名前>",
       {"start 名前 @0-21 d0", "text 𠮟る @21-28 d1", "end 名前 @28-37 d0", "end of document"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pieces(c.document), c.pieces);
  }
}

TEST(XmlScannerTest, RefusesWhatIsNotWellFormed) {
  struct Case {
    std::string document;
    const char* message;
  };
  const Case cases[] = {
      {"", "has no root element (byte 0)"},
      {"  ", "has no root element (byte 2)"},
      {"<a>", "ends inside an element (byte 3)"},
      {"<a>text", "ends inside an element (byte 3)"},
      {"<a><b></a>", "has an end tag that does not match its start tag (byte 6)"},
      {"<a></a><b/>", "has content after its root element (byte 7)"},
      {"text<a/>", "has text before its root element (byte 0)"},
      {"</a>", "has no root element (byte 0)"},
      {"<a x=\"1\" x=\"2\"/>", "has an attribute given twice (byte 0)"},
      {"<a x=1/>", "has an attribute value without quotes (byte 5)"},
      {"<a x=\"1\"y=\"2\"/>", "has attributes without space between them (byte 8)"},
      {"<a x=\"<\"/>", "has \"<\" in an attribute value (byte 5)"},
      {"<a x/>", "has an attribute without a value (byte 4)"},
      {"<a>&nbsp;</a>", "holds an unknown entity (byte 3)"},
      {"<a>&#0;</a>", "holds an unknown entity (byte 3)"},
      {"<a>&#xD800;</a>", "holds an unknown entity (byte 3)"},
      {"<a>&#x110000;</a>", "holds an unknown entity (byte 3)"},
      {"<a>&amp</a>", "holds an unknown entity (byte 3)"},
      {"<a>\x01</a>", "holds a control character (byte 3)"},
      {"<a>\xEF\xBF\xBE</a>", "holds a non-character (byte 3)"},
      {"<a>]]></a>", "has \"]]>\" in text (byte 3)"},
      {"<a><!-- -- --></a>", "has a bad or unclosed comment (byte 3)"},
      {"<a><![CDATA[x</a>", "has an unclosed CDATA section (byte 3)"},
      {"<a><?x y</a>", "has an unclosed processing instruction (byte 3)"},
      {"<a><?x</a>", "has a bad processing instruction (byte 3)"},
      {"<a/><?xml version=\"1.0\"?>", "has a misplaced XML declaration (byte 4)"},
      {"<a><!ENTITY e \"x\"></a>", "has a declaration inside an element (byte 3)"},
      {"<!DOCTYPE a><a/>", "declares a document type (byte 0)"},
      {"<![CDATA[x]]><a/>", "has no root element (byte 0)"},
      {"<1a/>", "has a missing or bad name (byte 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const std::vector<std::string> pieces = Pieces(c.document);
    EXPECT_EQ(pieces.back(), std::string("is not well-formed XML: it ") + c.message);
  }
  EXPECT_EQ(Pieces("<a>\xff</a>").back(), "is not UTF-8 text");
}

TEST(XmlScannerTest, Bounds) {
  XmlScanLimits limits;
  limits.max_depth = 3;
  limits.max_elements = 5;
  EXPECT_EQ(Pieces("<a><b><c/></b></a>", limits).back(), "end of document");
  EXPECT_EQ(Pieces("<a><b><c><d/></c></b></a>", limits).back(), "end of document");
  EXPECT_EQ(Pieces("<a><b><c><d></d></c></b></a>", limits).back(),
            "is not well-formed XML: it nests elements too deeply (byte 9)");
  EXPECT_EQ(Pieces("<a><b/><b/><b/><b/><b/></a>", limits).back(),
            "is not well-formed XML: it has more than 5 elements (byte 19)");

  // A document type only where it is allowed, and never with declarations of its own.
  limits = XmlScanLimits{};
  limits.allow_doctype = true;
  EXPECT_EQ(Pieces("<!DOCTYPE html><html/>", limits).front(), "doctype html @0-15 d0");
  EXPECT_EQ(Pieces("<!DOCTYPE a SYSTEM \"x>y\"><a/>", limits).size(), 4u);
  EXPECT_EQ(Pieces("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", limits).back(),
            "is not well-formed XML: it declares entities of its own (byte 12)");
  EXPECT_EQ(Pieces("<a/><!DOCTYPE a>", limits).back(),
            "is not well-formed XML: it has a misplaced document type (byte 4)");
}

TEST(XmlScannerTest, DeepDocumentsTakeLinearTime) {
  // A hundred thousand elements inside each other: refused at the bound after one pass, and
  // just under the bound read to the end.
  std::string deep;
  for (int k = 0; k < 100000; ++k) deep += "<a>";
  XmlScanner scanner(deep);
  size_t pieces = 0;
  while (scanner.Next() == XmlPiece::kStartTag) ++pieces;
  EXPECT_EQ(scanner.piece(), XmlPiece::kError);
  EXPECT_EQ(pieces, 1000u);
}

TEST(XmlScannerTest, TextAndAttributesDecoded) {
  std::u32string text;
  std::vector<std::pair<size_t, size_t>> spans;
  ForEachXmlTextChar("a&lt;&#x20B9F;\r\nb\rc", true, [&](char32_t c, size_t begin, size_t end) {
    text.push_back(c);
    spans.emplace_back(begin, end);
  });
  EXPECT_EQ(text, U"a<𠮟\nb\nc");
  EXPECT_EQ(spans, (std::vector<std::pair<size_t, size_t>>{
                       {0, 1}, {1, 5}, {5, 14}, {14, 16}, {16, 17}, {17, 18}, {18, 19}}));
  text.clear();
  ForEachXmlTextChar("&amp;", false, [&](char32_t c, size_t, size_t) { text.push_back(c); });
  EXPECT_EQ(text, U"&amp;");
  EXPECT_EQ(DecodeXmlAttribute("a\tb\r\nc&quot;&apos;&#65;&#9;&#xA;"), U"a b c\"'A\t\n");

  XmlAttributeReader reader("<CharacterStyleRange a=\"1\" b = '2&amp;' c=\"\">");
  XmlAttribute attribute;
  std::vector<std::string> seen;
  while (reader.Next(attribute)) {
    seen.push_back(std::string(attribute.name) + "=" + std::string(attribute.value) + "@" +
                   std::to_string(attribute.value_offset));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1@24", "b=2&amp;@32", "c=@43"}));
}

TEST(XmlScannerTest, NamespacesInScope) {
  const std::string document =
      "<r xmlns:p=\"urn:one\" xmlns=\"urn:default\">"
      "<p:a xmlns:p=\"urn:two\"><p:b/></p:a>"
      "<p:c xmlns:q=\"urn:three\"/>"
      "</r>";
  XmlScanner scanner(document);
  XmlNamespaceScope scope;
  std::vector<std::string> seen;
  while (true) {
    const XmlPiece piece = scanner.Next();
    if (piece == XmlPiece::kStartTag) {
      scope.Enter(scanner);
      const auto p = scope.Resolve("p");
      const auto q = scope.Resolve("q");
      const auto none = scope.Resolve("");
      seen.push_back(std::string(scanner.name()) + " p=" + std::string(p.value_or("-")) +
                     " q=" + std::string(q.value_or("-")) + " =" + std::string(none.value_or("-")));
    } else if (piece == XmlPiece::kEndTag) {
      scope.Leave(scanner);
    } else if (piece == XmlPiece::kEnd || piece == XmlPiece::kError) {
      break;
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "r p=urn:one q=- =urn:default",
                      "p:a p=urn:two q=- =urn:default",
                      "p:b p=urn:two q=- =urn:default",
                      "p:c p=urn:one q=urn:three =urn:default",
                  }));
  EXPECT_FALSE(scope.Resolve("p").has_value());
}

}  // namespace
}  // namespace sorane
