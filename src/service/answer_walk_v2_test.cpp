/*
 * Feeds hand-written JSON-RPC bodies straight to WalkV2Answer and V2AnswerProblem, so no server
 * takes part. WalkOf runs one walk and records its status, whether clear was called and the pairs
 * in order; Result wraps a list of words in a complete answer around them. The tests cover the
 * pairs taken from words and sub-words, the status for each kind of body, and a walk cut short by
 * a bad word or by the receiver. The last one runs a body through both functions in turn, since
 * the problem text depends on the status the walk gave.
 */
#include "service/answer_walk_v2.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "reading/reading_table.h"

namespace sorane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// What one walk left behind; cleared stays false unless the walk reached a result, which tells an
// answer without words from an error.
struct Walk {
  std::string status;
  bool cleared = false;
  Pairs pairs;
};

// The callbacks write into the local Walk by reference, so the receiver must not be used after
// this returns. The views are copied into strings as they arrive, so the pairs do not depend on
// the walk's own buffers.
Walk WalkOf(int http_status, const std::string& body) {
  Walk walk;
  AnswerReceiver receiver;
  receiver.clear = [&] { walk.cleared = true; };
  receiver.pair = [&](std::string_view surface, std::string_view reading) {
    walk.pairs.emplace_back(surface, reading);
  };
  walk.status = WalkV2Answer(http_status, body, receiver);
  return walk;
}

// The caller supplies the commas between words; an empty argument gives an empty list, which is
// still a result.
std::string Result(const std::string& words) {
  return R"({"id": "sorane", "jsonrpc": "2.0", "result": {"word": [)" + words + "]}}";
}

TEST(AnswerWalkV2Test, WordsSubWordsAndWordsWithoutReading) {
  const Walk walk = WalkOf(200, Result(R"(
      {"surface": "漢字", "furigana": "かんじ", "roman": "kanzi"},
      {"surface": "を"},
      {"surface": "交じり", "furigana": "まじり", "roman": "maziri", "subword": [
        {"surface": "交", "furigana": "ま", "roman": "ma"},
        {"surface": "じり", "furigana": "じり", "roman": "ziri"}]},
      {"surface": "東京", "furigana": "とうきょう", "subword": []})"));
  EXPECT_EQ(walk.status, "OK");
  EXPECT_TRUE(walk.cleared);
  // The third word yields 交/ま and じり/じり, and its own reading まじり does not appear. を has no reading
  // and stands for itself, while the empty sub-word list of 東京 counts as none, so the word's own
  // reading is used.
  EXPECT_EQ(walk.pairs, (Pairs{{"漢字", "かんじ"},
                               {"を", "を"},
                               {"交", "ま"},
                               {"じり", "じり"},
                               {"東京", "とうきょう"}}));
}

// The HTTP 403 case has no "Forbidden" in its message, so the status code alone decides there; the
// next case arrives with HTTP 200, so the message alone decides. In the last case the word list is
// the number 5: the body is a result, so clear has run, yet the walk ends with the empty status.
TEST(AnswerWalkV2Test, StatusesAsInV1) {
  struct Case {
    const char* name;
    int http_status;
    std::string body;
    const char* status;
    bool cleared;
  } cases[] = {
      {"empty body", 200, "", "error", false},
      {"no answer at all", 0, "", "error", false},
      {"HTTP 403", 403, R"({"error": {"code": 403, "message": "over the limit"}})", "Forbidden",
       false},
      {"error saying Forbidden", 200,
       R"({"id": 1, "jsonrpc": "2.0", "error": {"code": -32000, "message": "Forbidden"}})",
       "Forbidden", false},
      {"other error", 400,
       R"({"id": 1, "jsonrpc": "2.0", "error": {"code": -32602, "message": "bad q"}})", "error",
       false},
      {"not JSON", 200, "<html>503</html>", "error", false},
      {"neither result nor error", 200, R"({"id": 1, "jsonrpc": "2.0"})", "error", false},
      {"a JSON array", 200, "[1, 2]", "error", false},
      {"no words", 200, R"({"id": 1, "jsonrpc": "2.0", "result": {}})", "OK", true},
      {"empty word list", 200, Result(""), "OK", true},
      {"word list not a list", 200, R"({"result": {"word": 5}})", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk walk = WalkOf(c.http_status, c.body);
    EXPECT_EQ(walk.status, c.status);
    EXPECT_EQ(walk.cleared, c.cleared);
    // No case holds a readable word, so a pair here would come from an error body or a malformed
    // list.
    EXPECT_TRUE(walk.pairs.empty());
  }
}

// The second word has a reading but no surface. The third is well formed and still must not be
// passed on, because the walk stops at the first word it cannot read.
TEST(AnswerWalkV2Test, AWordWithoutSurfaceEndsTheWalkKeepingWhatCameBefore) {
  const Walk walk = WalkOf(200, Result(R"({"surface": "漢字", "furigana": "かんじ"},
      {"furigana": "よむ"}, {"surface": "東京", "furigana": "とうきょう"})"));
  EXPECT_EQ(walk.status, "");
  EXPECT_EQ(walk.pairs, (Pairs{{"漢字", "かんじ"}}));
}

TEST(AnswerWalkV2Test, AReceiverThatRefusesEndsTheWalk) {
  // No clear callback is set, so the walk also has to cope with a receiver that lacks one.
  AnswerReceiver receiver;
  receiver.pair = [](std::string_view, std::string_view) { throw KeyTableOutOfRange("key"); };
  EXPECT_EQ(WalkV2Answer(200, Result(R"({"surface": "a"})"), receiver), "");
  // Anything else passes through, as in V1: a fault of the program is no status.
  receiver.pair = [](std::string_view, std::string_view) { throw std::logic_error("a bug"); };
  EXPECT_THROW(WalkV2Answer(200, Result(R"({"surface": "a"})"), receiver), std::logic_error);
}

}  // namespace
}  // namespace sorane

namespace sorane {
namespace {

TEST(AnswerWalkV2Test, ProblemsSayWhatWentWrong) {
  struct Case {
    int http_status;
    const char* body;
    const char* status;
    const char* problem;
  } cases[] = {
      {200, R"({"result": {}})", "OK", ""},
      {0, "", "error", "no answer (no connection, a time limit passed, or an answer too large)"},
      {403, "", "Forbidden", "refused (HTTP 403)"},
      {200, R"({"error": {"code": -32000, "message": "Forbidden: over the limit"}})", "Forbidden",
       "refused: Forbidden: over the limit"},
      {400, R"({"error": {"code": -32602, "message": "bad q"}})", "error", "error answer: bad q"},
      {200, "<html>", "error", "the answer is not a JSON-RPC answer"},
      {200, R"({"result": {"word": [{}]}})", "",
       "the answer's word list could not be read to its end"},
      // What a service says goes to a terminal: no escape sequences, one line, a bounded length.
      {400, R"({"error": {"message": "a\u001b[2Jb\n\tc\u009bd\u202ee"}})", "error",
       "error answer: a[2Jb cde"},
  };
  // The walk is checked first, so that the status written in the table is one the body really
  // produces before the problem text is built from it. The empty receiver is enough, as no body
  // here yields a pair.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(WalkV2Answer(c.http_status, c.body, {}), c.status);
    EXPECT_EQ(V2AnswerProblem(c.http_status, c.body, c.status), c.problem);
  }
  // The service's message of 300 characters is cut to its first 200 and an ellipsis is added; the
  // prefix does not count towards the 200.
  const std::string long_message = R"({"error": {"message": ")" + std::string(300, 'x') + R"("}})";
  EXPECT_EQ(V2AnswerProblem(500, long_message, "error"),
            "error answer: " + std::string(200, 'x') + "…");
}

}  // namespace
}  // namespace sorane
