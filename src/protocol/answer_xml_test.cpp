#include "protocol/answer_xml.h"

#include <gtest/gtest.h>

#include "protocol/answer_walk.h"
#include "reading/text.h"

namespace sorane {
namespace {

TEST(AnswerXmlTest, RendersTheDocumentedShape) {
  const std::vector<FuriganaWord> words = {
      {U"漢字", U"かんじ", {}},
      {U"を", {}, {}},
      {U"交じり", U"まじり", {{U"交", U"ま"}, {U"じり", U"じり"}}},
  };
  EXPECT_EQ(RenderAnswer(words),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>"
            "<Word><Surface>漢字</Surface><Furigana>かんじ</Furigana><Roman>kanzi</Roman></Word>"
            "<Word><Surface>を</Surface></Word>"
            "<Word><Surface>交じり</Surface><Furigana>まじり</Furigana><Roman>maziri</Roman>"
            "<SubWordList>"
            "<SubWord><Surface>交</Surface><Furigana>ま</Furigana><Roman>ma</Roman></SubWord>"
            "<SubWord><Surface>じり</Surface><Furigana>じり</Furigana><Roman>ziri</Roman>"
            "</SubWord></SubWordList></Word>"
            "</WordList></Result></ResultSet>\n");
}

// Every character a surface may hold comes back from the walk as it was.
TEST(AnswerXmlTest, SurfacesSurviveTheWalksParser) {
  struct Case {
    const char* name;
    std::u32string surface;
  } cases[] = {
      {"space", U" "},
      {"tab", U"\t"},
      {"line feed", U"\n"},
      {"carriage return", U"\r"},
      {"CR LF", U"\r\n"},
      {"spaces", U"  \u3000 "},
      {"markup", U"<&>\"'"},
      {"entity text", U"&amp;&#32;"},
      {"controls", U"\u0001\u0008\u000B\u000C\u001F\u007F\u0085"},
      {"non-characters", U"\uFFFE\uFFFF"},
      {"outside the BMP", U"\U00020B9F😀"},
      {"combining", U"e\u0301"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FuriganaWord> words = {{c.surface, {}, {}}};
    const WalkedAnswer walked = WalkAnswer(RenderAnswer(words));
    ASSERT_EQ(walked.status, RequestStatus::kOK);
    ASSERT_EQ(walked.pairs.size(), 1u);
    EXPECT_EQ(walked.pairs[0].surface, c.surface);
  }
}

TEST(AnswerXmlTest, NulBecomesReplacementCharacter) {
  std::string out;
  AppendXmlText(std::u32string(1, U'\0'), out);
  EXPECT_EQ(out, "\uFFFD");
}

TEST(AnswerXmlTest, ErrorAnswer) {
  EXPECT_EQ(RenderError("bad <grade> & more"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Error><Message>bad &lt;grade&gt; &amp; more</Message></Error>\n");
}

}  // namespace
}  // namespace sorane
