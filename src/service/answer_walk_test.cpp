/*
 * Runs WalkAnswer and AnswerProblem on literal bodies, with no transfer involved. A table of cases
 * pins the status, whether the receiver was told to clear, and the exact pairs; separate tests
 * cover callbacks that throw or are not set. The last test feeds WalkAnswer's status into
 * AnswerProblem, as the two depend on each other, and compares the line a user would see.
 */
#include "service/answer_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "reading/reading_table.h"

namespace sorane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// What one walk did, seen from the receiver's side; `cleared` stays false unless the clear
// callback ran.
struct Walked {
  std::string status;
  bool cleared = false;
  Pairs pairs;
};

Walked Walk(std::string_view body) {
  Walked walked;
  AnswerReceiver receiver;
  receiver.clear = [&walked] { walked.cleared = true; };
  receiver.pair = [&walked](std::string_view surface, std::string_view reading) {
    // The views point into the document WalkAnswer parses, which is gone once it returns, so the
    // pairs are copied into strings here.
    walked.pairs.emplace_back(surface, reading);
  };
  walked.status = WalkAnswer(body, receiver);
  return walked;
}

// Wraps word entries in the service's answer frame.
std::string Answer(const std::string& words) {
  // The walk checks only the root's name and then takes the first child twice, so Result and
  // WordList count by their position. The words must sit exactly three levels below the document.
  return "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>" + words +
         "</WordList></Result></ResultSet>";
}

// One body and all that WalkAnswer should do with it; `pairs` is what was passed before the walk
// ended, also when the status is empty.
struct WalkCase {
  const char* name;
  std::string body;
  std::string status;
  bool cleared;
  Pairs pairs;
};

// A word of three children or one is an entry itself. With any other count its last child is read
// as the sub-word list, and the word's own pair is passed only when that list yields nothing. So
// Surface + Furigana alone (two children) first tries Furigana as a list, finds just a text node
// there, and falls back to 漢字/かんじ. With four children and two usable sub-words, only 交/ま and じり/じり
// come out.
TEST(AnswerWalkTest, StatusesAndPairs) {
  // A complete entry of three children. Cases put it before a faulty word to show that its pair is
  // kept, and after one to show that the walk does not go on.
  const std::string kanji =
      "<Word><Surface>漢字</Surface><Furigana>かんじ</Furigana>"
      "<Roman>kanzi</Roman></Word>";
  // The groups follow the order of WalkAnswer's own checks. An empty body or "<Error>" is settled
  // by plain text search, so the table is not cleared, even for broken XML. Later failures come
  // after the clear and give the empty status. "cut short" keeps 80 bytes: the frame before the
  // words takes 70 and "<Word>" 6, so the body ends in "<Sur", inside a tag. A new case with its
  // own Surface text needs &lt; for "<", or the text becomes markup.
  const std::vector<WalkCase> cases = {
      // Status rules, before anything is parsed.
      {"empty body", "", "error", false, {}},
      {"error answer", "<Error><Message>bad</Message></Error>", "error", false, {}},
      {"refusal", "<Error><Message>Forbidden: limit</Message></Error>", "Forbidden", false, {}},
      {"error element anywhere, even in broken XML",
       "junk <Error> Forbidden",
       "Forbidden",
       false,
       {}},
      {"searches are case-sensitive",
       Answer("<Word><Surface>&lt;error&gt;</Surface></Word>"),
       "OK",
       true,
       {{"<error>", "<error>"}}},
      {"Forbidden without <Error> is a normal answer",
       Answer("<Word><Surface>Forbidden</Surface></Word>"),
       "OK",
       true,
       {{"Forbidden", "Forbidden"}}},
      // Parse failures: accepted, so the table was emptied, then nothing.
      {"not XML", "Service Unavailable", "", true, {}},
      {"cut short", Answer(kanji).substr(0, 80), "", true, {}},
      {"well-formed, but not a result set", "<html>oops</html>", "", true, {}},
      // Frames without words.
      {"root without children", "<ResultSet/>", "OK", true, {}},
      {"result without children", "<ResultSet><Result/></ResultSet>", "OK", true, {}},
      {"empty word list", Answer(""), "OK", true, {}},
      // Word shapes.
      {"three and one children",
       Answer(kanji + "<Word><Surface>を</Surface></Word>"),
       "OK",
       true,
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"third child is not read, order of children is not either",
       Answer("<Word><Furigana>よ</Furigana><Extra/><Surface>読</Surface></Word>"),
       "OK",
       true,
       {{"読", "よ"}}},
      {"four children: sub-words only",
       Answer("<Word><Surface>交じり</Surface><Furigana>まじり</Furigana><Roman>maziri</Roman>"
              "<SubWordList><SubWord><Surface>交</Surface><Furigana>ま</Furigana>"
              "<Roman>ma</Roman></SubWord><SubWord><Surface>じり</Surface></SubWord>"
              "</SubWordList></Word>"),
       "OK",
       true,
       {{"交", "ま"}, {"じり", "じり"}}},
      {"sub-word entries never descend",
       Answer("<Word><Surface>ab</Surface><SubWordList><SubWord><Surface>a</Surface>"
              "<Furigana>x</Furigana><Roman>r</Roman><SubWordList><SubWord><Surface>z</Surface>"
              "</SubWord></SubWordList></SubWord></SubWordList></Word>"),
       "OK",
       true,
       {{"a", "x"}}},
      // Entries the counts alone would drop keep their surface.
      {"two children: Surface and Furigana",
       Answer("<Word><Surface>漢字</Surface><Furigana>かんじ</Furigana></Word>"
              "<Word><Surface>を</Surface></Word>"),
       "OK",
       true,
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"two children without Furigana",
       Answer("<Word><Surface>ABC</Surface><Roman>abc</Roman></Word>"),
       "OK",
       true,
       {{"ABC", "ABC"}}},
      {"sub-word of two children",
       Answer("<Word><Surface>交じり</Surface><Furigana>まじり</Furigana><Roman>m</Roman>"
              "<SubWordList><SubWord><Surface>交</Surface><Furigana>ま</Furigana></SubWord>"
              "<SubWord><Surface>じり</Surface></SubWord></SubWordList></Word>"),
       "OK",
       true,
       {{"交", "ま"}, {"じり", "じり"}}},
      {"sub-word without Surface covers nothing",
       Answer("<Word><Surface>a</Surface><SubWordList><SubWord/><SubWord><Surface>a</Surface>"
              "</SubWord></SubWordList></Word>"),
       "OK",
       true,
       {{"a", "a"}}},
      {"four children, empty sub-word list",
       Answer("<Word><Surface>漢</Surface><Furigana>かん</Furigana><Roman>kan</Roman>"
              "<SubWordList/></Word>"),
       "OK",
       true,
       {{"漢", "かん"}}},
      // Failures inside the walk keep the pairs passed before.
      {"word without children", Answer(kanji + "<Word/>" + kanji), "", true, {{"漢字", "かんじ"}}},
      {"three children without Furigana",
       Answer(kanji + "<Word><Surface>a</Surface><Roman>a</Roman><X/></Word>" + kanji),
       "",
       true,
       {{"漢字", "かんじ"}}},
      {"one child that is not Surface", Answer("<Word><Roman>a</Roman></Word>"), "", true, {}},
      {"Surface without text", Answer("<Word><Surface/></Word>"), "", true, {}},
      {"Surface holding an element",
       Answer("<Word><Surface><b>x</b></Surface></Word>"),
       "",
       true,
       {}},
      // How the XML is read.
      {"whitespace between elements",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ResultSet>\n  <Result>\n    <WordList>\n"
       "      <Word>\n        <Surface>漢字</Surface>\n        <Furigana>かんじ</Furigana>\n"
       "        <Roman>kanzi</Roman>\n      </Word>\n      <Word>\n        <Surface>を</Surface>\n"
       "      </Word>\n    </WordList>\n  </Result>\n</ResultSet>\n",
       "OK",
       true,
       {{"漢字", "かんじ"}, {"を", "を"}}},
      {"namespace prefix ignored",
       "<y:ResultSet xmlns:y=\"urn:x\"><y:Result><y:WordList><y:Word><y:Surface>字</y:Surface>"
       "<y:Furigana>じ</y:Furigana><y:Roman>zi</y:Roman></y:Word></y:WordList></y:Result>"
       "</y:ResultSet>",
       "OK",
       true,
       {{"字", "じ"}}},
      {"CDATA and entities",
       Answer("<Word><Surface><![CDATA[<&>]]></Surface></Word><Word><Surface>&amp;</Surface>"
              "</Word>"),
       "OK",
       true,
       {{"<&>", "<&>"}, {"&", "&"}}},
      {"comments are not nodes",
       Answer("<Word><!-- c --><Surface>字</Surface><!-- c --></Word>"),
       "OK",
       true,
       {{"字", "字"}}},
      {"the first child of each level below the root, by position",
       "<ResultSet><B><C><Word><Surface>x</Surface></Word></C><D><Word><Surface>y</Surface>"
       "</Word></D></B><E/></ResultSet>",
       "OK",
       true,
       {{"x", "x"}}},
      {"the first Surface wins",
       Answer("<Word><Surface>a</Surface><Surface>b</Surface><Furigana>c</Furigana></Word>"),
       "OK",
       true,
       {{"a", "c"}}},
  };
  for (const WalkCase& c : cases) {
    // Names the case in a failure message; the EXPECT checks let the remaining cases run after one
    // fails.
    SCOPED_TRACE(c.name);
    const Walked walked = Walk(c.body);
    EXPECT_EQ(walked.status, c.status);
    // Tells a body turned away before it was accepted, which leaves the caller's table as it was,
    // from one that fails later, when the table is already emptied.
    EXPECT_EQ(walked.cleared, c.cleared);
    EXPECT_EQ(walked.pairs, c.pairs);
  }
}

TEST(AnswerWalkTest, ReceiverRefusalEndsTheWalkWithPairsKept) {
  Pairs pairs;
  AnswerReceiver receiver;
  receiver.pair = [&pairs](std::string_view surface, std::string_view reading) {
    // Thrown before the pair is stored, so "stop" itself is not kept; "a" came earlier and stays,
    // and "b" is never reached.
    if (surface == "stop") throw KeyTableOutOfRange("key table");
    pairs.emplace_back(surface, reading);
  };
  EXPECT_EQ(WalkAnswer(Answer("<Word><Surface>a</Surface></Word><Word><Surface>stop</Surface>"
                              "</Word><Word><Surface>b</Surface></Word>"),
                       receiver),
            "");
  EXPECT_EQ(pairs, (Pairs{{"a", "a"}}));
}

TEST(AnswerWalkTest, OtherFailuresOfAReceiverPassThrough) {
  AnswerReceiver receiver;
  receiver.pair = [](std::string_view, std::string_view) { throw std::logic_error("a bug"); };
  // The walk turns only its own missing-node signal and KeyTableOutOfRange into the empty status,
  // so a programming error in a callback still reaches the caller.
  EXPECT_THROW(WalkAnswer(Answer("<Word><Surface>a</Surface></Word>"), receiver), std::logic_error);
}

TEST(AnswerWalkTest, MissingCallbacksAreAllowed) {
  // Calling an empty std::function would throw std::bad_function_call, so this holds only while
  // the walk tests each callback before using it.
  EXPECT_EQ(WalkAnswer(Answer("<Word><Surface>a</Surface></Word>"), {}), "OK");
}

// A cut-off word list and one of the wrong shape both walk to the empty status. AnswerProblem
// tells them apart by parsing again: the first does not load and is "not a word list", the second
// loads with a ResultSet root and "could not be read to its end".
TEST(AnswerProblemTest, SaysWhyThereIsNoAnswerInOneSafeLine) {
  struct Case {
    const char* name;
    std::string body;
    std::string problem;
  };
  // In the control character case the escape byte goes but the printable "[2J" stays, newline and
  // tab fold into one space, and U+009B and U+202E vanish, leaving "a[2Jb cde". Its literal is
  // split after \x9b and \xae because a hex escape would otherwise take in the "d" or "e" that
  // follows. The long message has 300 characters, of which 200 are quoted, then "…".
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
    // Only the status matters here, so the walk runs without callbacks.
    EXPECT_EQ(AnswerProblem(c.body, WalkAnswer(c.body, {})), c.problem);
  }
}

}  // namespace
}  // namespace sorane
