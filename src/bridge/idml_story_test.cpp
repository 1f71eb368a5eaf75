#include "bridge/idml_story.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/idml_testing.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr RubyKind kMono = RubyKind::kMono;
constexpr RubyKind kGroup = RubyKind::kGroup;

// Ranges as the layout application writes them, with the Properties child it often has.
constexpr const char* kPlainRange =
    "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character style]\">";
// A second style, so that a paragraph can run over two ranges that differ in more than position.
constexpr const char* kBoldRange =
    "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/強調\">";

std::string Para(const std::string& ranges) {
  return "<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/本文\">" + ranges +
         "</ParagraphStyleRange>";
}

std::string Plain(const std::string& inside) {
  return kPlainRange + inside + "</CharacterStyleRange>";
}

std::string Bold(const std::string& inside) {
  return kBoldRange + inside + "</CharacterStyleRange>";
}

// The text goes in as raw XML, so callers write entities and processing instructions themselves:
// `&amp;` here is one character of the story's text.
std::string Content(const std::string& text) { return "<Content>" + text + "</Content>"; }

// A plain range turned into a ruby range.
std::string Ruby(const std::string& reading, const char* type, const std::string& inside) {
  // The ruby attributes come after the existing one, in the order RubyFlag, RubyType, RubyString,
  // because the rendered story is compared byte for byte. `reading` is pasted unescaped, so a case
  // whose reading holds `&` or a quote passes the escaped form.
  return "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character style]\" "
         "RubyFlag=\"1\" RubyType=\"" +
         std::string(type) + "\" RubyString=\"" + reading + "\">" + inside +
         "</CharacterStyleRange>";
}

std::vector<std::string> Texts(const IdmlStory& story) {
  std::vector<std::string> out;
  for (size_t p = 0; p < story.paragraph_count(); ++p) out.push_back(story.Text(p));
  return out;
}

// ---- Paragraphs ----

TEST(IdmlStoryTest, Paragraphs) {
  // `texts` lists each expected paragraph in story order, so a case checks count, order and text
  // at once.
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"two paragraphs in one range",
       Para(Plain(Content("東京へ") + "<Br/>" + Content("行く"))),
       {"東京へ", "行く"}},
      {"a paragraph across two ranges",
       Para(Plain(Content("東京")) + Bold(Content("タワー") + "<Br/>")) +
           Para(Plain(Content("次"))),
       {"東京タワー", "次"}},
      {"empty paragraphs are no items",
       Para(Plain("<Br/><Br/>" + Content("字") + "<Br/>")),
       {"字"}},
      {"a table cell is a paragraph of its own, after the one holding the table",
       Para(Plain(Content("前") +
                  "<Table Self=\"t1\"><Row Self=\"t1r0\"/><Column Self=\"t1c0\"/>"
                  "<Cell Self=\"t1i0\" Name=\"0:0\">" +
                  Para(Plain(Content("一"))) + "</Cell><Cell Self=\"t1i1\" Name=\"0:1\">" +
                  Para(Plain(Content("二") + "<Br/>" + Content("三"))) + "</Cell></Table>" +
                  Content("後"))),
       {"前\uFFFC後", "一", "二", "三"}},
      {"a footnote with its number",
       Para(Plain(Content("本文") + "<Footnote>" + Para(Plain(Content("<?ACE 4?>注"))) +
                  "</Footnote>" + Content("続き"))),
       {"本文\uFFFC続き", "\uFFFC注"}},
      {"tracked changes are text, notes and hidden text are not",
       Para(Plain(Content("前") + "<Change ChangeType=\"InsertedText\">" + Content("挿入") +
                  "</Change><Note>" + Para(Plain(Content("メモ"))) + "</Note>" + Content("後"))),
       {"前挿入\uFFFC後"}},
      {"entities, tabs and forced line breaks",
       Para(Plain(Content("一&#x2028;二\t三 &amp; &lt;&#x9;"))),
       {"一\u2028二\t三 & <\t"}},
      {"XML elements hold text; their attributes and Properties do not",
       "<XMLElement Self=\"di2\" MarkupTag=\"XMLTag/p\"><XMLAttribute Name=\"id\" Value=\"x\"/>" +
           Para(Plain("<Properties><AppliedFont type=\"string\">小塚明朝</AppliedFont>"
                      "</Properties>" +
                      Content("タグ"))) +
           "</XMLElement>",
       {"タグ"}},
      {"a hyperlink's text",
       Para(Plain(Content("詳しくは") + "<HyperlinkTextSource Self=\"h1\" Name=\"l\">" +
                  Content("東京都") + "</HyperlinkTextSource>")),
       {"詳しくは東京都"}},
      {"characters outside the basic plane", Para(Plain(Content("𠮟る"))), {"𠮟る"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IdmlStory story(TestStoryXml("u1", c.body));
    EXPECT_EQ(Texts(story), c.texts);
  }
}

// Paragraph 0 is 今日東京都, so the first ruby covers [2, 4) and the second starts at 都, [4, 5). The
// second range goes on past its `<Br/>`, so the same reading shows up again in paragraph 1, over 区
// at [0, 1) counted from that paragraph's start. 無 has a RubyString but RubyFlag="0", so it yields
// no ruby. The reading comes back with its entity decoded, as a&b.
TEST(IdmlStoryTest, ExistingRuby) {
  const IdmlStory story(
      TestStoryXml("u1", Para(Plain(Content("今日")) +
                              "<CharacterStyleRange RubyFlag=\"1\" RubyString=\"とうきょう\">" +
                              Content("東京") + "</CharacterStyleRange>" +
                              "<CharacterStyleRange RubyFlag=\"true\" RubyString=\"a&amp;b\">" +
                              Content("都") + "<Br/>" + Content("区") + "</CharacterStyleRange>" +
                              "<CharacterStyleRange RubyFlag=\"0\" RubyString=\"x\">" +
                              Content("無") + "</CharacterStyleRange>")));
  // An assertion that stops the test, since text() and the checks below index paragraphs without a
  // bounds check.
  ASSERT_EQ(story.paragraph_count(), 2u);
  EXPECT_EQ(story.Rubies(0), (std::vector<IdmlRuby>{{2, 4, U"とうきょう"}, {4, 5, U"a&b"}}));
  EXPECT_EQ(story.Rubies(1), (std::vector<IdmlRuby>{{0, 1, U"a&b"}}));
}

TEST(IdmlStoryTest, BadStories) {
  // Most of these break XML itself: unclosed or mismatched tags, a repeated or unquoted attribute,
  // two roots, text outside the root, a control character, or `&nbsp;`, which XML does not
  // predefine. The byte 0xff can't occur in UTF-8. `<Other/>` is well-formed and fails only for
  // want of a `Story` element.
  const char* const cases[] = {
      "",
      "<Story>",
      "<Story><Content>a</Story>",
      "<Story a=\"1\" a=\"2\"/>",
      "<Story a=1/>",
      "</Story>",
      "<![CDATA[x]]>",
      "<Story>&nbsp;</Story>",
      "<Story>\x01</Story>",
      "<!DOCTYPE x [<!ENTITY e \"x\">]><Story>&e;</Story>",
      "<Story/><Story/>",
      "<Story>\xff</Story>",
      "text<Story/>",
      "<Other/>",
  };
  for (const char* bytes : cases) {
    SCOPED_TRACE(bytes);
    // The braces matter: `IdmlStory(bytes);` as a statement would declare a new variable named
    // `bytes` instead of building a story from it.
    EXPECT_THROW(IdmlStory{bytes}, BridgeError);
  }
  // Two thousand nested start tags with no end tag must end in a BridgeError, not in a crash from
  // deep nesting.
  std::string deep;
  for (int k = 0; k < 2000; ++k) deep += "<XMLElement>";
  EXPECT_THROW(IdmlStory{"<Story>" + deep}, BridgeError);
}

TEST(IdmlStoryTest, Bounds) {
  const std::string three = TestStoryXml(
      "u1", Para(Plain(Content("一") + "<Br/>" + Content("二") + "<Br/>" + Content("三"))));
  IdmlStoryLimits limits;
  limits.max_paragraphs = 3;
  EXPECT_EQ(IdmlStory(three, limits).paragraph_count(), 3u);
  limits.max_paragraphs = 2;
  try {
    IdmlStory story(three, limits);
    ADD_FAILURE() << "read";
  } catch (const BridgeError& error) {
    EXPECT_EQ(std::string(error.what()),
              "has more than 2 paragraphs (byte " + std::to_string(three.find("三")) + ")");
  }
  // Paragraphs without text are no items, and do not count.
  limits.max_paragraphs = 1;
  EXPECT_EQ(
      IdmlStory(TestStoryXml("u1", Para(Plain("<Br/><Br/><Note/><Br/>" + Content("字")))), limits)
          .paragraph_count(),
      1u);

  limits = IdmlStoryLimits{};
  limits.max_elements = 9;  // the test story's own 4, and the body's 5
  const std::string body = Para(Plain(Content("a") + "<Br/>" + Content("b")));
  EXPECT_EQ(IdmlStory(TestStoryXml("u1", body), limits).paragraph_count(), 2u);
  EXPECT_THROW(IdmlStory(TestStoryXml("u1", body + "<x/>"), limits), BridgeError);
}

// ---- Setting ruby ----

struct SetCase {
  const char* name;
  std::string body;
  size_t paragraph;
  // Each is begin, end, reading and kind, with positions counted in characters of the chosen
  // paragraph, not in bytes.
  std::vector<NewRuby> rubies;
  bool overwrite;
  std::string expected;  // the body written back
  // Reasons in the order SetRuby returns them. A new ruby dropped in favour of an old one, or one
  // with an empty reading, adds nothing here.
  std::vector<std::string> skipped;
};

void RunSetCases(const std::vector<SetCase>& cases) {
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = TestStoryXml("u1", c.body);
    IdmlStory story(xml);
    const std::string text = story.Text(c.paragraph);
    std::vector<std::string> reasons;
    for (const IdmlSkip& skip : story.SetRuby(c.paragraph, c.rubies, c.overwrite)) {
      reasons.push_back(skip.reason);
    }
    EXPECT_EQ(reasons, c.skipped);
    const std::string rendered = story.Render();
    EXPECT_EQ(rendered, TestStoryXml("u1", c.expected));
    EXPECT_EQ(ConcatenatedContent(rendered), ConcatenatedContent(xml));
    // What was written reads back as the same text with the ruby set.
    const IdmlStory reread(rendered);
    ASSERT_EQ(reread.paragraph_count(), story.paragraph_count());
    EXPECT_EQ(reread.Text(c.paragraph), text);
    EXPECT_EQ(reread.Rubies(c.paragraph), story.Rubies(c.paragraph));
  }
}

TEST(IdmlStoryTest, SplitsRanges) {
  const std::string indented =
      "\t\t<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/本文\">\n"
      "\t\t\t<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character "
      "style]\" PointSize=\"12\">\n"
      "\t\t\t\t<Properties>\n"
      "\t\t\t\t\t<AppliedFont type=\"string\">小塚明朝 Pr6N</AppliedFont>\n"
      "\t\t\t\t</Properties>\n"
      "\t\t\t\t<Content>今日は東京へ</Content>\n"
      "\t\t\t</CharacterStyleRange>\n"
      "\t\t</ParagraphStyleRange>";
  const std::string start =
      "\t\t\t<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character "
      "style]\" PointSize=\"12\"";
  const std::string properties =
      ">\n\t\t\t\t<Properties>\n"
      "\t\t\t\t\t<AppliedFont type=\"string\">小塚明朝 Pr6N</AppliedFont>\n"
      "\t\t\t\t</Properties>\n";
  const std::string end = "\n\t\t\t</CharacterStyleRange>\n";
  RunSetCases({
      {"a ruby in the middle of a range, with its Properties and layout kept",
       indented,
       0,
       {{3, 5, U"とうきょう", kGroup}},
       false,
       "\t\t<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/本文\">\n" + start +
           properties + "\t\t\t\t<Content>今日は</Content>" + end + start +
           " RubyFlag=\"1\" RubyType=\"GroupRuby\" RubyString=\"とうきょう\"" + properties +
           "\t\t\t\t<Content>東京</Content>" + end + start + properties +
           "\t\t\t\t<Content>へ</Content>" + end + "\t\t</ParagraphStyleRange>",
       {}},
      {"the second of two paragraphs in one range",
       Para(Plain(Content("東京へ") + "<Br/>" + Content("行く"))),
       1,
       {{0, 1, U"い", kMono}},
       false,
       Para(Plain(Content("東京へ") + "<Br/>") + Ruby("い", "PerCharacterRuby", Content("行")) +
            Plain(Content("く"))),
       {}},
      {"a whole range takes the ruby on itself",
       Para(Plain(Content("東京")) + Bold(Content("へ"))),
       0,
       {{0, 2, U"とうきょう", kGroup}},
       false,
       Para(Ruby("とうきょう", "GroupRuby", Content("東京")) + Bold(Content("へ"))),
       {}},
      {"a range without attributes",
       Para("<CharacterStyleRange>" + Content("字") + "</CharacterStyleRange>"),
       0,
       {{0, 1, U"じ", kMono}},
       false,
       Para("<CharacterStyleRange RubyFlag=\"1\" RubyType=\"PerCharacterRuby\" RubyString=\"じ\">" +
            Content("字") + "</CharacterStyleRange>"),
       {}},
      {"several rubies, entities kept and readings escaped",
       Para(Plain(Content("A&amp;東京&lt;都"))),
       0,
       {{2, 4, U"と&\"う'", kGroup}, {5, 6, U"と", kMono}, {0, 1, U"", kMono}},
       false,
       Para(Plain(Content("A&amp;")) + Ruby("と&amp;&quot;う&#39;", "GroupRuby", Content("東京")) +
            Plain(Content("&lt;")) + Ruby("と", "PerCharacterRuby", Content("都"))),
       {}},
      {"a paragraph across two ranges: a base over both is not set",
       Para(Plain(Content("東京")) + Bold(Content("タワー"))),
       0,
       {{1, 3, U"きょうた", kGroup}, {3, 4, U"わ", kMono}},
       false,
       Para(Plain(Content("東京")) + kBoldRange + Content("タ") +
            "</CharacterStyleRange><CharacterStyleRange "
            "AppliedCharacterStyle=\"CharacterStyle/強調\" "
            "RubyFlag=\"1\" RubyType=\"PerCharacterRuby\" RubyString=\"わ\">" +
            Content("ワ") + "</CharacterStyleRange>" + kBoldRange + Content("ー") +
            "</CharacterStyleRange>"),
       {"crosses two character ranges"}},
      {"a ruby next to a footnote's number",
       Para(Plain(Content("注") + "<Footnote>" + Para(Plain(Content("<?ACE 4?>脚注"))) +
                  "</Footnote>")),
       1,
       {{0, 1, U"x", kMono}, {1, 3, U"きゃくちゅう", kGroup}},
       false,
       Para(Plain(
           Content("注") + "<Footnote>" +
           Para(Plain(Content("<?ACE 4?>")) + Ruby("きゃくちゅう", "GroupRuby", Content("脚注"))) +
           "</Footnote>")),
       {"holds a tab, a line break or a special character"}},
      {"rubies inside a table cell and around the table in one range",
       Para(Plain(Content("前") + "<Table Self=\"t1\"><Cell Self=\"c\" Name=\"0:0\">" +
                  Para(Plain(Content("表内"))) + "</Cell></Table>" + Content("後"))),
       0,
       {{0, 1, U"まえ", kMono}, {1, 2, U"x", kMono}},
       false,
       Para(Ruby("まえ", "PerCharacterRuby", Content("前")) +
            Plain("<Table Self=\"t1\"><Cell Self=\"c\" Name=\"0:0\">" +
                  Para(Plain(Content("表内"))) + "</Cell></Table>" + Content("後"))),
       {"holds a table, footnote, note or anchored object"}},
      {"a hyperlink: a base inside it is not set, one over all of it is",
       Para(Plain(Content("詳しくは") + "<HyperlinkTextSource Self=\"h1\" Name=\"l\">" +
                  Content("東京都") + "</HyperlinkTextSource>" + Content("へ"))),
       0,
       {{4, 6, U"とうきょう", kGroup}},
       false,
       Para(Plain(Content("詳しくは") + "<HyperlinkTextSource Self=\"h1\" Name=\"l\">" +
                  Content("東京都") + "</HyperlinkTextSource>" + Content("へ"))),
       {"crosses a hyperlink"}},
      {"a hyperlink covered whole",
       Para(Plain(Content("詳しくは") + "<HyperlinkTextSource Self=\"h1\" Name=\"l\">" +
                  Content("東京都") + "</HyperlinkTextSource>" + Content("へ"))),
       0,
       {{4, 7, U"とうきょうと", kGroup}},
       false,
       Para(Plain(Content("詳しくは")) +
            Ruby("とうきょうと", "GroupRuby",
                 "<HyperlinkTextSource Self=\"h1\" Name=\"l\">" + Content("東京都") +
                     "</HyperlinkTextSource>") +
            Plain(Content("へ"))),
       {}},
      {"character ranges inside each other: neither takes ruby",
       Para(kBoldRange + Content("東京") + Plain(Content("大阪")) + "</CharacterStyleRange>"),
       0,
       {{0, 2, U"とうきょう", kGroup}, {2, 4, U"おおさか", kGroup}},
       false,
       Para(kBoldRange + Content("東京") + Plain(Content("大阪")) + "</CharacterStyleRange>"),
       {"lies in character ranges inside each other",
        "lies in character ranges inside each other"}},
      {"tracked changes, tabs, forced line breaks and XML elements are left alone",
       Para(Plain(Content("前") + "<Change ChangeType=\"InsertedText\">" + Content("挿入") +
                  "</Change>" + Content("一\t二&#x2028;三") +
                  "<XMLElement Self=\"x\" MarkupTag=\"XMLTag/em\">" + Content("強調") +
                  "</XMLElement>")),
       0,
       {{1, 3, U"そうにゅう", kGroup},
        {3, 6, U"x", kGroup},
        {6, 8, U"y", kGroup},
        {8, 9, U"きょう", kMono}},
       false,
       Para(Plain(Content("前") + "<Change ChangeType=\"InsertedText\">" + Content("挿入") +
                  "</Change>" + Content("一\t二&#x2028;三") +
                  "<XMLElement Self=\"x\" MarkupTag=\"XMLTag/em\">" + Content("強調") +
                  "</XMLElement>")),
       {"lies in a tracked change", "holds a tab, a line break or a special character",
        "holds a tab, a line break or a special character", "crosses an XML element"}},
  });
}

TEST(IdmlStoryTest, ExistingRubyKeptOrReplaced) {
  const std::string old = Para(
      Plain(Content("今日")) +
      "<CharacterStyleRange RubyFlag=\"1\" RubyType=\"GroupRuby\" RubyString=\"ひがしきょう\">" +
      Content("東京") + "</CharacterStyleRange>");
  RunSetCases({
      {"overwrite 0 keeps the old ruby and drops the new one",
       old,
       0,
       {{2, 4, U"とうきょう", kGroup}, {0, 1, U"きょう", kMono}},
       false,
       Para(Ruby("きょう", "PerCharacterRuby", Content("今")) + Plain(Content("日")) +
            "<CharacterStyleRange RubyFlag=\"1\" RubyType=\"GroupRuby\" "
            "RubyString=\"ひがしきょう\">" +
            Content("東京") + "</CharacterStyleRange>"),
       {}},
      {"overwrite 1 replaces it",
       old,
       0,
       {{2, 4, U"とうきょう", kGroup}},
       true,
       Para(
           Plain(Content("今日")) +
           "<CharacterStyleRange RubyFlag=\"1\" RubyType=\"GroupRuby\" RubyString=\"とうきょう\">" +
           Content("東京") + "</CharacterStyleRange>"),
       {}},
      {"overwrite 1 over part of it turns the rest off",
       old,
       0,
       {{3, 4, U"きょう", kMono}},
       true,
       Para(Plain(Content("今日")) +
            "<CharacterStyleRange RubyFlag=\"0\" RubyType=\"GroupRuby\" "
            "RubyString=\"ひがしきょう\">" +
            Content("東") +
            "</CharacterStyleRange><CharacterStyleRange RubyFlag=\"1\" "
            "RubyType=\"PerCharacterRuby\" RubyString=\"きょう\">" +
            Content("京") + "</CharacterStyleRange>"),
       {}},
      {"the same ruby again changes nothing",
       old,
       0,
       {{2, 4, U"ひがしきょう", kGroup}},
       true,
       old,
       {}},
  });
}

TEST(IdmlStoryTest, LaterHandOversSeeEarlierOnes) {
  const std::string xml =
      TestStoryXml("u1", Para(Plain(Content("東京") + "<Br/>" + Content("東京"))));
  IdmlStory story(xml);
  EXPECT_FALSE(story.changed());
  EXPECT_EQ(story.Render(), xml);
  story.SetRuby(0, {{0, 2, U"とうきょう", kGroup}}, false);
  story.SetRuby(1, {{0, 1, U"ひがし", kMono}}, false);
  EXPECT_EQ(story.Rubies(0), (std::vector<IdmlRuby>{{0, 2, U"とうきょう"}}));
  // The second paragraph's ruby is replaced by one over both characters; the first stays.
  story.SetRuby(1, {{0, 2, U"とうきょう", kGroup}}, false);
  EXPECT_EQ(story.Rubies(1), (std::vector<IdmlRuby>{{0, 1, U"ひがし"}}));
  story.SetRuby(1, {{0, 2, U"とうきょう", kGroup}}, true);
  EXPECT_EQ(story.Rubies(1), (std::vector<IdmlRuby>{{0, 2, U"とうきょう"}}));
  EXPECT_EQ(
      story.Render(),
      TestStoryXml("u1", Para(Ruby("とうきょう", "GroupRuby", Content("東京")) + Plain("<Br/>") +
                              Ruby("とうきょう", "GroupRuby", Content("東京")))));
  EXPECT_TRUE(story.changed());
}

}  // namespace
}  // namespace sorane
