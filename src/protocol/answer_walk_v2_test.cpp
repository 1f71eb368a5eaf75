#include "protocol/answer_walk_v2.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Walk {
  std::string status;
  Pairs pairs;
  std::string problem;
};

Walk WalkOf(int http_status, const std::string& body) {
  const WalkedAnswer answer = WalkV2Answer(http_status, body);
  Walk walk{RequestStatusText(answer.status), {}, answer.problem};
  for (const ReadingPair& pair : answer.pairs) {
    walk.pairs.emplace_back(ToUtf8(pair.surface), ToUtf8(pair.reading));
  }
  return walk;
}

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
  EXPECT_EQ(walk.pairs, (Pairs{{"漢字", "かんじ"},
                               {"を", "を"},
                               {"交", "ま"},
                               {"じり", "じり"},
                               {"東京", "とうきょう"}}));
}

TEST(AnswerWalkV2Test, StatusesAsInV1) {
  struct Case {
    const char* name;
    int http_status;
    std::string body;
    const char* status;
  } cases[] = {
      {"empty body", 200, "", "error"},
      {"no answer at all", 0, "", "error"},
      {"HTTP 403", 403, R"({"error": {"code": 403, "message": "over the limit"}})", "Forbidden"},
      {"error saying Forbidden", 200,
       R"({"id": 1, "jsonrpc": "2.0", "error": {"code": -32000, "message": "Forbidden"}})",
       "Forbidden"},
      {"other error", 400,
       R"({"id": 1, "jsonrpc": "2.0", "error": {"code": -32602, "message": "bad q"}})", "error"},
      {"not JSON", 200, "<html>503</html>", "error"},
      {"neither result nor error", 200, R"({"id": 1, "jsonrpc": "2.0"})", "error"},
      {"a JSON array", 200, "[1, 2]", "error"},
      {"no words", 200, R"({"id": 1, "jsonrpc": "2.0", "result": {}})", "OK"},
      {"empty word list", 200, Result(""), "OK"},
      {"word list not a list", 200, R"({"result": {"word": 5}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walk walk = WalkOf(c.http_status, c.body);
    EXPECT_EQ(walk.status, c.status);
    EXPECT_TRUE(walk.pairs.empty());
  }
}

TEST(AnswerWalkV2Test, AWordWithoutSurfaceEndsTheWalkKeepingWhatCameBefore) {
  const Walk walk = WalkOf(200, Result(R"({"surface": "漢字", "furigana": "かんじ"},
      {"furigana": "よむ"}, {"surface": "東京", "furigana": "とうきょう"})"));
  EXPECT_EQ(walk.status, "");
  EXPECT_EQ(walk.pairs, (Pairs{{"漢字", "かんじ"}}));
}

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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Walk walk = WalkOf(c.http_status, c.body);
    EXPECT_EQ(walk.status, c.status);
    EXPECT_EQ(walk.problem, c.problem);
  }
  const std::string long_message = R"({"error": {"message": ")" + std::string(300, 'x') + R"("}})";
  EXPECT_EQ(WalkOf(500, long_message).problem, "error answer: " + std::string(200, 'x') + "…");
}

}  // namespace
}  // namespace sorane
