/*
 * Checks the V2 documents from both ends: requests are written and read back, faulty ones are
 * matched to their error codes, and a V1 answer is converted. Results are mostly parsed again and
 * compared as JSON values, so member order and spacing do not matter to these tests. What does
 * matter is the type: a grade 3 and a grade "3" are different values.
 */
#include "protocol/furigana_v2.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace sorane {
namespace {

using Json = nlohmann::json;

TEST(FuriganaV2Test, EncodesTheRequest) {
  const Json with_grade = Json::parse(EncodeV2Request("7", "漢字\"を\"読む", "3"));
  EXPECT_EQ(with_grade, Json::parse(R"({"id": "7", "jsonrpc": "2.0",
      "method": "jlp.furiganaservice.furigana", "params": {"q": "漢字\"を\"読む", "grade": 3}})"));
  const Json every_kanji = Json::parse(EncodeV2Request("7", "漢字", ""));
  // The member has to be absent, not null or 0, since the reader refuses a grade that is present
  // but outside 1 to 8.
  EXPECT_FALSE(every_kanji["params"].contains("grade"));
  EXPECT_EQ(V2UserAgent("abc-1"), "Yahoo AppID: abc-1");
}

TEST(FuriganaV2Test, ReadsGoodRequestsAndKeepsTheirIds) {
  V2RequestRead read = ReadV2Request(EncodeV2Request("x-1", "漢字", "8"), 100);
  ASSERT_TRUE(read.request);
  EXPECT_EQ(read.request->sentence, "漢字");
  EXPECT_EQ(read.request->grade.index(), 8);
  // The id is kept as JSON text, quotes included. The numeric id below comes back as 12 without
  // quotes, which lets an answer repeat the type the caller used.
  EXPECT_EQ(read.request->id_json, "\"x-1\"");
  read = ReadV2Request(
      R"({"id": 12, "jsonrpc": "2.0", "method": "jlp.furiganaservice.furigana",
          "params": {"q": "a"}})",
      100);
  ASSERT_TRUE(read.request);
  EXPECT_EQ(read.request->id_json, "12");
  // With no grade in the request the default Grade remains, and its index is 0.
  EXPECT_EQ(read.request->grade.index(), 0);
}

// Apart from the first two, each body is a valid request with one thing wrong, so the code can be
// traced to a single check. The id column shows when the id is known: the unfinished body contains
// an id but was never parsed, so it gives "null", while a missing version still gives 1.
TEST(FuriganaV2Test, BadRequestsGetTheirJsonRpcError) {
  const std::string method = R"("method": "jlp.furiganaservice.furigana")";
  struct Case {
    const char* name;
    std::string body;
    int code;
    const char* id_json;
  } cases[] = {
      {"not JSON", "{\"id\": 1,", kJsonRpcParseError, "null"},
      {"a batch", "[]", kJsonRpcInvalidRequest, "null"},
      {"no version", R"({"id": 1, )" + method + R"(, "params": {"q": "a"}})",
       kJsonRpcInvalidRequest, "1"},
      {"no id", R"({"jsonrpc": "2.0", )" + method + R"(, "params": {"q": "a"}})",
       kJsonRpcInvalidRequest, "null"},
      {"object id", R"({"id": {}, "jsonrpc": "2.0", )" + method + R"(, "params": {"q": "a"}})",
       kJsonRpcInvalidRequest, "null"},
      {"other method", R"({"id": 1, "jsonrpc": "2.0", "method": "x", "params": {"q": "a"}})",
       kJsonRpcMethodNotFound, "1"},
      {"no params", R"({"id": 1, "jsonrpc": "2.0", )" + method + "}", kJsonRpcInvalidParams, "1"},
      {"q a number", R"({"id": 1, "jsonrpc": "2.0", )" + method + R"(, "params": {"q": 5}})",
       kJsonRpcInvalidParams, "1"},
      {"q too long",
       R"({"id": 1, "jsonrpc": "2.0", )" + method + R"(, "params": {"q": "abcdefghijk"}})",
       kJsonRpcInvalidParams, "1"},
      {"grade 9",
       R"({"id": 1, "jsonrpc": "2.0", )" + method + R"(, "params": {"q": "a", "grade": 9}})",
       kJsonRpcInvalidParams, "1"},
      {"grade a string",
       R"({"id": 1, "jsonrpc": "2.0", )" + method + R"(, "params": {"q": "a", "grade": "1"}})",
       kJsonRpcInvalidParams, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a limit of 10 bytes, the eleven letters of the long sentence are one too many.
    const V2RequestRead read = ReadV2Request(c.body, 10);
    EXPECT_FALSE(read.request);
    EXPECT_EQ(read.error_code, c.code);
    EXPECT_FALSE(read.error_message.empty());
    EXPECT_EQ(read.id_json, c.id_json);
    // Feeds the failed read straight into the renderer, the way its three error members are meant
    // to be used, and checks that the outcome is parseable JSON.
    const Json error =
        Json::parse(RenderV2Error(read.id_json, read.error_code, read.error_message));
    EXPECT_EQ(error["error"]["code"], c.code);
    EXPECT_EQ(error["jsonrpc"], "2.0");
  }
}

TEST(FuriganaV2Test, CarriesAV1AnswerWordBySubWord) {
  // The second word's surface is written as &#32; because pugixml by default drops text made only
  // of plain white space, which would leave the surface empty. It has no furigana, so surface is
  // its only expected member. The third word has two sub-words, which must appear in order beneath
  // the whole word's own reading.
  const std::string v1 =
      "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>"
      "<Word><Surface>漢字</Surface><Furigana>かんじ</Furigana><Roman>kanzi</Roman></Word>"
      "<Word><Surface>&#32;</Surface></Word>"
      "<Word><Surface>交じり</Surface><Furigana>まじり</Furigana><Roman>maziri</Roman>"
      "<SubWordList><SubWord><Surface>交</Surface><Furigana>ま</Furigana><Roman>ma</Roman>"
      "</SubWord><SubWord><Surface>じり</Surface><Furigana>じり</Furigana><Roman>ziri</Roman>"
      "</SubWord></SubWordList></Word></WordList></Result></ResultSet>";
  const auto answer = RenderV2AnswerFromV1("\"a\"", v1);
  ASSERT_TRUE(answer);
  EXPECT_EQ(Json::parse(*answer), Json::parse(R"({"id": "a", "jsonrpc": "2.0", "result": {"word": [
      {"surface": "漢字", "furigana": "かんじ", "roman": "kanzi"},
      {"surface": " "},
      {"surface": "交じり", "furigana": "まじり", "roman": "maziri", "subword": [
        {"surface": "交", "furigana": "ま", "roman": "ma"},
        {"surface": "じり", "furigana": "じり", "roman": "ziri"}]}]}})"));
  // An Error document still yields an answer, with its message carried over. Only text that cannot
  // be parsed as XML, as in the last check, gives none here.
  const auto error = RenderV2AnswerFromV1("3", "<Error><Message>too long</Message></Error>");
  ASSERT_TRUE(error);
  EXPECT_EQ(Json::parse(*error)["error"]["message"], "too long");
  EXPECT_FALSE(RenderV2AnswerFromV1("3", "not xml"));
}

}  // namespace
}  // namespace sorane
