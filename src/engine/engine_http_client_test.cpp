#include "engine/engine_http_client.h"

#include <gtest/gtest.h>

#include "engine/engine_testing.h"
#include "reading/reading_table.h"
#include "service/furigana_client.h"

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

// Both roads from the engine to the tables, the answer document walked and the words taken
// directly, must fill the same tables with the same statuses, mono ruby on and off.
TEST(EngineAnswersTest, DirectWordsFillTheTablesAsTheWalkedAnswerDoes) {
  EngineHttpClient http(Engine());
  EngineAnswers direct(Engine());
  const std::string sentences[] = {
      "漢字を交じえて書いた文章を読む。",
      "東京タワーへ行く途中で、友達に会いました。",
      "金曜日に富士山へ登る予定です",
      "一本の鉛筆と三百円、二人で十三日間",
      "ABCとＡＢＣ、123と１２３、ﾊﾟｿｺﾝとﾃﾞｰﾀ",
      "昨日は\t雨、 今日は  晴れ\r。",
      "a & b < c > d \"引用\" '単' 𠮟る",
      "言葉\x01の\x7f間\xc2\x85と\xef\xbf\xbe",
      "壊れた\xff\xfe文字\xe6\xbc",
      std::string("ぬ\0る", 7),
      "/漢/字/読",
      "",
      "ーー々〆〇ヶ月",
  };
  const int grades[] = {0, 3, 8};
  // The user's words go with the request on both roads.
  const UserReadings dictionary = UserReadings::Parse("富士山\tふじやま\n交じえて\tまじえて\n");
  for (const std::string& sentence : sentences) {
    for (const int index : grades) {
      for (const UserReadings* readings : {static_cast<const UserReadings*>(nullptr), &dictionary})
        for (const bool mono : {false, true}) {
          SCOPED_TRACE(::testing::Message()
                       << "\"" << sentence << "\" grade " << index << (mono ? " mono" : "")
                       << (readings ? " readings" : ""));
          const Grade grade = *Grade::FromIndex(index);
          ReadingTable walked_table, direct_table;
          int walked_count = 0, direct_count = 0;
          FuriganaClient walked(http, ServiceConfig(), walked_table, [&] { ++walked_count; });
          FuriganaClient directly(direct, direct_table, [&] { ++direct_count; });
          if (mono) {
            EXPECT_EQ(directly.DownRubyMonoKey(sentence, grade),
                      walked.DownRubyMonoKey(sentence, grade));
            EXPECT_EQ(directly.last_problem(), walked.last_problem());
          }
          EXPECT_EQ(directly.DownRuby(sentence, grade, mono, readings),
                    walked.DownRuby(sentence, grade, mono, readings));
          EXPECT_EQ(directly.last_problem(), walked.last_problem());
          EXPECT_EQ(direct_table.tKanji(), walked_table.tKanji());
          EXPECT_EQ(direct_table.tFurigana(), walked_table.tFurigana());
          EXPECT_EQ(direct_table.tKanjiKey(), walked_table.tKanjiKey());
          EXPECT_EQ(direct_table.tFuriganaKey(), walked_table.tFuriganaKey());
          EXPECT_EQ(direct_table.tKeyNum(), walked_table.tKeyNum());
          EXPECT_EQ(direct_count, walked_count);
        }
    }
  }
}

TEST(EngineAnswersTest, ErrorsAsTheServiceAnswersThem) {
  EngineHttpClient http(Engine());
  EngineHttpClient http_without(nullptr);
  EngineAnswers direct(Engine());
  EngineAnswers direct_without(nullptr);
  struct Case {
    const char* name;
    bool engine;
    std::string sentence;
  } cases[] = {
      {"no engine", false, "漢字"},
      {"too long", true, std::string(kLocalMaxSentenceBytes + 1, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadingTable walked_table, direct_table;
    FuriganaClient walked(c.engine ? http : http_without, ServiceConfig(), walked_table, {});
    FuriganaClient directly(c.engine ? direct : direct_without, direct_table, {});
    ASSERT_EQ(walked.DownRuby("山", Grade(), false, nullptr), c.engine ? kStatusOK : kStatusError);
    ASSERT_EQ(directly.DownRuby("山", Grade(), false, nullptr),
              c.engine ? kStatusOK : kStatusError);
    EXPECT_EQ(directly.DownRuby(c.sentence, Grade(), false, nullptr), kStatusError);
    EXPECT_EQ(walked.DownRuby(c.sentence, Grade(), false, nullptr), kStatusError);
    EXPECT_EQ(directly.last_problem(), walked.last_problem());
    EXPECT_NE(directly.last_problem(), "");
    EXPECT_EQ(direct_table.tKanji(), walked_table.tKanji());  // kept on "error"
  }
}

}  // namespace
}  // namespace sorane
