#include "engine/engine_http_client.h"

#include <gtest/gtest.h>

#include "engine/engine_testing.h"

namespace sorane {
namespace {

std::shared_ptr<const FuriganaEngine> Engine() { return sorane::testing::SharedEngine(); }

TEST(EngineHttpClientTest, AnswersTheFormLikeTheService) {
  EngineHttpClient client(Engine());
  FormFields form = {{"appid", "any"}, {"sentence", "漢字"}, {"grade", "3"}};
  EXPECT_EQ(client.PostForm("http://ignored/", form, std::chrono::seconds(30)),
            Engine()->Answer("漢字", "3"));
}

TEST(EngineHttpClientTest, BadFormsGetErrorAnswers) {
  EngineHttpClient client(Engine());
  struct Case {
    const char* name;
    FormFields form;
  } cases[] = {
      {"no sentence", {{"appid", "x"}, {"grade", ""}}},
      {"bad grade", {{"sentence", "漢字"}, {"grade", "9"}}},
      {"too long", {{"sentence", std::string(kLocalMaxSentenceBytes + 1, 'a')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = client.PostForm("", c.form, std::chrono::seconds(30));
    EXPECT_NE(body.find("<Error><Message>"), std::string::npos) << body;
  }
}

TEST(EngineHttpClientTest, DictionaryWordsBecomeFixedReadingsByCharacter) {
  const UserReadings readings = UserReadings::Parse("葉蔵\tヨウゾウ\n一美\tかずみ\n");
  // An invalid byte is one character (U+FFFD) of the sentence the engine reads.
  EXPECT_EQ(FixedReadingsOf(readings, "\xFF葉蔵と統一美術"),
            (std::vector<FixedReading>{{1, 3, U"ようぞう"}, {5, 7, U"かずみ"}}));
  EXPECT_TRUE(FixedReadingsOf(UserReadings(), "葉蔵").empty());
}

TEST(EngineHttpClientTest, DictionaryWordsAreFixedInTheAnalysis) {
  EngineHttpClient client(Engine());
  const UserReadings readings = UserReadings::Parse("一美\tかずみ\n");
  const FormFields form = {{"sentence", "統一美術"}, {"grade", ""}};
  EXPECT_EQ(client.PostForm("", form, std::chrono::seconds(30)), Engine()->Answer("統一美術", ""));
  const std::string fixed =
      client.PostFormWithReadings("", form, std::chrono::seconds(30), readings);
  EXPECT_EQ(fixed, Engine()->Answer("統一美術", "", FixedReadingsOf(readings, "統一美術")));
  EXPECT_NE(fixed, Engine()->Answer("統一美術", ""));
}

TEST(EngineHttpClientTest, ReviewLeavesTheUsersWordsOut) {
  EngineHttpClient client(Engine());
  client.set_review(ReviewSettings{});
  // 髙橋 is read through its variant's standard form, which the review notes, unless the user
  // settled the word.
  const FormFields form = {{"sentence", "髙橋さん"}};
  client.PostForm("", form, std::chrono::seconds(30));
  ASSERT_FALSE(client.last_review().empty());
  const UserReadings readings = UserReadings::Parse("髙橋\tたかはし\n");
  client.PostFormWithReadings("", form, std::chrono::seconds(30), readings);
  EXPECT_TRUE(client.last_review().empty());
}

TEST(EngineHttpClientTest, WithoutEngineSaysWhy) {
  EngineHttpClient client(nullptr, "no MeCab dictionary found");
  std::string body = client.PostForm("", {{"sentence", "漢字"}}, std::chrono::seconds(30));
  EXPECT_NE(body.find("<Error><Message>no MeCab dictionary found</Message></Error>"),
            std::string::npos);
}

}  // namespace
}  // namespace sorane
