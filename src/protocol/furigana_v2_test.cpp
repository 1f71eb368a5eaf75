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

TEST(FuriganaV2Test, RendersWordsWithTheirRunsAndReadings) {
  const std::vector<FuriganaWord> words = {
      {U"漢字", U"かんじ", {}},
      {U" ", U"", {}},
      {U"交じり", U"まじり", {{U"交", U"ま"}, {U"じり", U""}}},
      {U"\x01\"", U"", {}},
  };
  EXPECT_EQ(Json::parse(RenderV2Answer("\"a\"", words)),
            Json::parse(R"({"id": "a", "jsonrpc": "2.0", "result": {"word": [
      {"surface": "漢字", "furigana": "かんじ", "roman": "kanzi"},
      {"surface": " "},
      {"surface": "交じり", "furigana": "まじり", "roman": "maziri", "subword": [
        {"surface": "交", "furigana": "ま", "roman": "ma"},
        {"surface": "じり"}]},
      {"surface": "\u0001\""}]}})"));
  EXPECT_EQ(RenderV2Answer("7", {}), R"({"id":7,"jsonrpc":"2.0","result":{"word":[]}})");
}

// A number id used to come back as a double: 123456789012345678901234567890 as
// 1.2345678901234568e+29. Every id comes back as it was written.
TEST(FuriganaV2Test, IdsComeBackAsTheyWereWritten) {
  const std::string rest = R"(, "jsonrpc": "2.0", "method": "jlp.furiganaservice.furigana",
      "params": {"q": "a"}})";
  struct Case {
    const char* name;
    std::string body;
    const char* id_json;
  } cases[] = {
      {"a big integer", R"({"id": 123456789012345678901234567890)" + rest,
       "123456789012345678901234567890"},
      {"a negative big integer", R"({"id": -98765432109876543210987654321)" + rest,
       "-98765432109876543210987654321"},
      {"a long fraction", R"({"id": 0.10000000000000000555111512312578270211815834)" + rest,
       "0.10000000000000000555111512312578270211815834"},
      {"an exponent", R"({"id": 15E-4)" + rest, "15E-4"},
      {"an integer", R"({"id": 18446744073709551615)" + rest, "18446744073709551615"},
      {"a string", R"({"id": "\u00e9-1")" + rest, "\"é-1\""},
      {"the last of two ids",
       R"({"id": 1.50, "x": {"id": 2.5}, "id": 33333333333333333333333)" + rest,
       "33333333333333333333333"},
      {"a float id before an integer one", R"({"id": 1.25, "id": 7)" + rest, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const V2RequestRead read = ReadV2Request(c.body, 10);
    ASSERT_TRUE(read.request) << read.error_message;
    EXPECT_EQ(read.request->id_json, c.id_json);
    const std::string answer = RenderV2Answer(read.id_json, {});
    EXPECT_EQ(answer.substr(0, answer.find(",\"jsonrpc\"")), std::string("{\"id\":") + c.id_json);
    const std::string error = RenderV2Error(read.id_json, kJsonRpcInternalError, "x");
    EXPECT_EQ(error.substr(0, error.find(",\"jsonrpc\"")), std::string("{\"id\":") + c.id_json);
    EXPECT_FALSE(Json::parse(error, nullptr, false).is_discarded()) << error;
  }
  // An error refused before the request is read has no id; what is no id is never written.
  EXPECT_EQ(RenderV2Error("{\"a\":1}", kJsonRpcParseError, "x").substr(0, 10), "{\"id\":null");
}

}  // namespace
}  // namespace sorane
