#include "protocol/answer_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Walked {
  std::string status;
  Pairs pairs;
  std::string problem;
};

Walked Walk(std::string_view body) {
  const WalkedAnswer answer = WalkAnswer(body);
  Walked walked{RequestStatusText(answer.status), {}, answer.problem};
  for (const ReadingPair& pair : answer.pairs) {
    walked.pairs.emplace_back(ToUtf8(pair.surface), ToUtf8(pair.reading));
  }
  return walked;
}

// Wraps word entries in the service's answer frame.
std::string Answer(const std::string& words) {
  return "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>" + words +
         "</WordList></Result></ResultSet>";
}

struct WalkCase {
  const char* name;
  std::string body;
  std::string status;
  Pairs pairs;
};

TEST(AnswerWalkTest, StatusesAndPairs) {
  const std::string kanji =
      "<Word><Surface>漢字</Surface><Furigana>かんじ</Furigana>"
      "<Roman>kanzi</Roman></Word>";
  const std::vector<WalkCase> cases = {
      // Status rules, before anything is parsed.
      {"empty body", "", "error", {}},
      {"error answer", "<Error><Message>bad</Message></Error>", "error", {}},
      {"refusal", "<Error><Message>Forbidden: limit</Message></Error>", "Forbidden", {}},
      {"error element anywhere, even in broken XML", "junk <Error> Forbidden", "Forbidden", {}},
      {"searches are case-sensitive",
       Answer("<Word><Surface>&lt;error&gt;</Surface></Word>"),
       "OK",
       {{"<error>", "<error>"}}},
      {"Forbidden without <Error> is a normal answer",
       Answer("<Word><Surface>Forbidden</Surface></Word>"),
       "OK",
       {{"Forbidden", "Forbidden"}}},
      // Parse failures: accepted, so the table was emptied, then nothing.
      {"not XML", "Service Unavailable", "", {}},
      {"cut short", Answer(kanji).substr(0, 80), "", {}},
      {"well-formed, but not a result set", "<html>oops</html>", "", {}},
      // Frames without words.
      {"root without children", "<ResultSet/>", "OK", {}},
      {"result without children", "<ResultSet><Result/></ResultSet>", "OK", {}},
      {"empty word list", Answer(""), "OK", {}},
      // Word shapes.
      {"three and one children",
       Answer(kanji + "<Word><Surface>を</Surface></Word>"),
       "OK",
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"third child is not read, order of children is not either",
       Answer("<Word><Furigana>よ</Furigana><Extra/><Surface>読</Surface></Word>"),
       "OK",
       {{"読", "よ"}}},
      {"four children: sub-words only",
       Answer("<Word><Surface>交じり</Surface><Furigana>まじり</Furigana><Roman>maziri</Roman>"
              "<SubWordList><SubWord><Surface>交</Surface><Furigana>ま</Furigana>"
              "<Roman>ma</Roman></SubWord><SubWord><Surface>じり</Surface></SubWord>"
              "</SubWordList></Word>"),
       "OK",
       {{"交", "ま"}, {"じり", "じり"}}},
      {"sub-word entries never descend",
       Answer("<Word><Surface>ab</Surface><SubWordList><SubWord><Surface>a</Surface>"
              "<Furigana>x</Furigana><Roman>r</Roman><SubWordList><SubWord><Surface>z</Surface>"
              "</SubWord></SubWordList></SubWord></SubWordList></Word>"),
       "OK",
       {{"a", "x"}}},
      // Entries the counts alone would drop keep their surface.
      {"two children: Surface and Furigana",
       Answer("<Word><Surface>漢字</Surface><Furigana>かんじ</Furigana></Word>"
              "<Word><Surface>を</Surface></Word>"),
       "OK",
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"two children without Furigana",
       Answer("<Word><Surface>ABC</Surface><Roman>abc</Roman></Word>"),
       "OK",
       {{"ABC", "ABC"}}},
      {"sub-word of two children",
       Answer("<Word><Surface>交じり</Surface><Furigana>まじり</Furigana><Roman>m</Roman>"
              "<SubWordList><SubWord><Surface>交</Surface><Furigana>ま</Furigana></SubWord>"
              "<SubWord><Surface>じり</Surface></SubWord></SubWordList></Word>"),
       "OK",
       {{"交", "ま"}, {"じり", "じり"}}},
      {"sub-word without Surface covers nothing",
       Answer("<Word><Surface>a</Surface><SubWordList><SubWord/><SubWord><Surface>a</Surface>"
              "</SubWord></SubWordList></Word>"),
       "OK",
       {{"a", "a"}}},
      {"four children, empty sub-word list",
       Answer("<Word><Surface>漢</Surface><Furigana>かん</Furigana><Roman>kan</Roman>"
              "<SubWordList/></Word>"),
       "OK",
       {{"漢", "かん"}}},
      // Failures inside the walk keep the pairs passed before.
      {"word without children", Answer(kanji + "<Word/>" + kanji), "", {{"漢字", "かんじ"}}},
      {"three children without Furigana",
       Answer(kanji + "<Word><Surface>a</Surface><Roman>a</Roman><X/></Word>" + kanji),
       "",
       {{"漢字", "かんじ"}}},
      {"one child that is not Surface", Answer("<Word><Roman>a</Roman></Word>"), "", {}},
      {"Surface without text", Answer("<Word><Surface/></Word>"), "", {}},
      {"Surface holding an element", Answer("<Word><Surface><b>x</b></Surface></Word>"), "", {}},
      // How the XML is read.
      {"whitespace between elements",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultSet>\n  <Result>\n    <WordList>\n"
       "      <Word>\n        <Surface>漢字</Surface>\n        <Furigana>かんじ</Furigana>\n"
       "        <Roman>kanzi</Roman>\n      </Word>\n      <Word>\n        <Surface>を</Surface>\n"
       "      </Word>\n    </WordList>\n  </Result>\n</ResultSet>\n",
       "OK",
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"namespace prefix ignored",
       "<y:ResultSet xmlns:y=\"urn:x\"><y:Result><y:WordList><y:Word><y:Surface>字</y:Surface>"
       "<y:Furigana>じ</y:Furigana><y:Roman>zi</y:Roman></y:Word></y:WordList></y:Result>"
       "</y:ResultSet>",
       "OK",
       {{"字", "じ"}}},
      {"CDATA and entities",
       Answer("<Word><Surface><![CDATA[<&>]]></Surface></Word><Word><Surface>&amp;</Surface>"
              "</Word>"),
       "OK",
       {{"<&>", "<&>"}, {"&", "&"}}},
      {"comments are not nodes",
       Answer("<Word><!-- c --><Surface>字</Surface><!-- c --></Word>"),
       "OK",
       {{"字", "字"}}},
      {"the first child of each level below the root, by position",
       "<ResultSet><B><C><Word><Surface>x</Surface></Word></C><D><Word><Surface>y</Surface>"
       "</Word></D></B><E/></ResultSet>",
       "OK",
       {{"x", "x"}}},
      {"the first Surface wins",
       Answer("<Word><Surface>a</Surface><Surface>b</Surface><Furigana>c</Furigana></Word>"),
       "OK",
       {{"a", "c"}}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Walked walked = Walk(c.body);
    EXPECT_EQ(walked.status, c.status);
    EXPECT_EQ(walked.pairs, c.pairs);
    EXPECT_EQ(walked.problem.empty(), c.status == "OK") << walked.problem;
  }
}

TEST(AnswerProblemTest, SaysWhyThereIsNoAnswerInOneSafeLine) {
  struct Case {
    const char* name;
    std::string body;
    std::string problem;
  };
  const Case cases[] = {
      {"a word list", "<ResultSet><Result><WordList/></Result></ResultSet>", ""},
      {"nothing", "", "no answer (no connection, a time limit passed, or an answer too large)"},
      {"an error answer",
       "<Error><Message>the sentence is longer than 1048576 bytes</Message></Error>",
       "error answer: the sentence is longer than 1048576 bytes"},
      {"a refusal",
       "<?xml version=\"1.0\"?><Error><Message>Your Request was Forbidden</Message>"
       "</Error>",
       "refused: Your Request was Forbidden"},
      {"an error answer without a message", "<Error></Error>", "error answer"},
      {"an error answer that is no XML", "<Error>busy", "error answer"},
      {"an HTML page", "<html><head><title>500</title></head><body>Internal</body></html>",
       "the answer is not a word list"},
      {"plain text", "Service Temporarily Unavailable", "the answer is not a word list"},
      {"a word list cut short", "<ResultSet><Result><WordList><Word><Surface>途切",
       "the answer is not a word list"},
      {"a word list of the wrong shape",
       "<ResultSet><Result><WordList><Word/></WordList></Result>"
       "</ResultSet>",
       "the answer's word list could not be read to its end"},
      // What a service says goes to a terminal: no escape sequences, one line, a bounded length.
      {"control characters",
       "<Error><Message>a\x1b[2Jb\n\tc\xc2\x9b"
       "d\xe2\x80\xae"
       "e</Message></Error>",
       "error answer: a[2Jb cde"},
      {"a long message", "<Error><Message>" + std::string(300, 'x') + "</Message></Error>",
       "error answer: " + std::string(200, 'x') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WalkAnswer(c.body).problem, c.problem);
  }
}

// An answer that walked is checked against the sentence it answers: surfaces that spell
// another text, or only part of it, and readings that are no kana give no pairs.
TEST(CheckAnswerAgainstTest, SurfacesSpellTheSentenceAndReadingsAreKana) {
  auto word = [](const std::string& surface, const std::string& reading = "") {
    return "<Word><Surface>" + surface + "</Surface>" +
           (reading.empty() ? "" : "<Furigana>" + reading + "</Furigana><Roman>r</Roman>") +
           "</Word>";
  };
  struct Case {
    const char* name;
    std::string sentence;
    std::string words;
    const char* problem;  // "" for an answer that stands
  } cases[] = {
      {"the sentence", "東京へ", word("東京", "とうきょう") + word("へ"), ""},
      {"another text", "東京へ", word("大阪", "おおさか") + word("へ"),
       "the answer's words spell another text than the one sent"},
      {"part of the text", "東京へ行く", word("東京", "とうきょう") + word("へ"),
       "the answer's words spell only part of the text sent"},
      {"more than the text", "東京", word("東京", "とうきょう") + word("へ"),
       "the answer's words spell another text than the one sent"},
      {"a reading that is no character", "東京", word("東京", "&#xFFFD;"),
       "a reading in the answer is not kana"},
      {"a reading in kanji", "東京", word("東京", "東きょう"),
       "a reading in the answer is not kana"},
      {"katakana, long vowels and the surface's own digits", "3月のタワー",
       word("3月", "3がつ") + word("の") + word("タワー", "たわー"), ""},
      {"a NUL of the sentence as U+FFFD", std::string("a\0b", 3),
       word("a\xEF\xBF\xBD"
            "b"),
       ""},
      {"an empty sentence", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkedAnswer answer = WalkAnswer(Answer(c.words));
    ASSERT_EQ(answer.status, RequestStatus::kOK);
    CheckAnswerAgainst(c.sentence, answer);
    EXPECT_EQ(answer.problem, c.problem);
    EXPECT_EQ(answer.status, *c.problem ? RequestStatus::kUnfinished : RequestStatus::kOK);
    if (*c.problem) {
      EXPECT_TRUE(answer.pairs.empty());
    }
  }
}

}  // namespace
}  // namespace sorane
