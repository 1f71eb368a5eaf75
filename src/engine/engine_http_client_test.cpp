#include "engine/engine_http_client.h"

#include <gtest/gtest.h>

#include "engine/engine_testing.h"
#include "reading/reading_table.h"
#include "reading/text.h"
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
  // 髙橋 is read through its variant's standard form, which the review notes, unless the user
  // settled the word.
  ASSERT_FALSE(ReviewNotesOf(*Engine(), "髙橋さん", ReviewSettings{}, nullptr).empty());
  const UserReadings readings = UserReadings::Parse("髙橋\tたかはし\n");
  EXPECT_TRUE(ReviewNotesOf(*Engine(), "髙橋さん", ReviewSettings{}, &readings).empty());
}

TEST(EngineHttpClientTest, WithoutEngineSaysWhy) {
  EngineHttpClient client(nullptr, "no MeCab dictionary found");
  std::string body = client.PostForm("", {{"sentence", "漢字"}}, std::chrono::seconds(30));
  EXPECT_NE(body.find("<Error><Message>no MeCab dictionary found</Message></Error>"),
            std::string::npos);
}

// Both roads from the engine to the tables, the answer document walked and the words taken
// directly, must fill the same tables with the same statuses. With mono ruby the per-kanji keys
// differ on purpose: the walk gets them from the per-kanji sentence (the kanji alone, run
// together), the direct road from the item's own words (table below). So the key tables hold
// the same characters and the words the same readings, but a word may be cut otherwise.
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
      std::string("漢\0字", 7),
      "/漢/字/読",
      "a/b/漢/字",
      "",
      "ーー々〆〇ヶ月",
  };
  const int grades[] = {0, 3, 8};
  // The user's words go with the request on both roads.
  const UserReadings dictionary = UserReadings::Parse("富士山\tふじやま\n交じえて\tまじえて\n");
  auto joined = [](const std::vector<std::u32string>& texts) {
    std::u32string all;
    for (const std::u32string& text : texts) all += text;
    return all;
  };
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
            EXPECT_EQ(directly.DownRubyMonoKey(sentence, grade, readings),
                      walked.DownRubyMonoKey(sentence, grade, readings));
            EXPECT_EQ(directly.last_problem(), walked.last_problem());
            EXPECT_EQ(direct_table.tKanjiKey(), walked_table.tKanjiKey());
          }
          EXPECT_EQ(directly.DownRuby(sentence, grade, mono, readings),
                    walked.DownRuby(sentence, grade, mono, readings));
          EXPECT_EQ(directly.last_problem(), walked.last_problem());
          EXPECT_EQ(direct_count, walked_count);
          if (mono) {
            EXPECT_EQ(joined(direct_table.tKanji()), joined(walked_table.tKanji()));
            EXPECT_EQ(joined(direct_table.tFurigana()), joined(walked_table.tFurigana()));
            continue;
          }
          EXPECT_EQ(direct_table.tKanji(), walked_table.tKanji());
          EXPECT_EQ(direct_table.tFurigana(), walked_table.tFurigana());
        }
    }
  }
}

// The reading table as ruby: each entry "base《reading》", or its text where it has no reading.
std::string Ruby(const ReadingTable& table) {
  std::string ruby;
  for (size_t i = 0; i < table.tKanji().size(); ++i) {
    ruby += ToUtf8(table.tKanji()[i]);
    if (table.tFurigana()[i] != table.tKanji()[i])
      ruby += "《" + ToUtf8(table.tFurigana()[i]) + "》";
  }
  return ruby;
}

// Where the two roads part under mono ruby, and why: the walk keys each kanji by the per-kanji
// sentence, its kanji run together without their kana or the user's words; the direct road by
// the word the kanji has in the item.
TEST(EngineAnswersTest, PerKanjiKeysComeFromTheItemsOwnWords) {
  EngineHttpClient http(Engine());
  EngineAnswers direct(Engine());
  const UserReadings dictionary = UserReadings::Parse("富士山\tふじやま\n");
  struct Case {
    const char* why;
    const char* text;
    bool readings;
    const char* directly;
    const char* walked;
  };
  const Case cases[] = {
      {"run together, 開 and 場 make 開場 (かいじょう), so 場 is keyed じょう", "これを開く場合は",
       false, "これを開《ひら》く場《ば》合《あい》は", "これを開《ひら》く場合《ばあい》は"},
      {"without its okurigana 上書 is read じょうしょ", "上書きする", false,
       "上《うわ》書《が》きする", "上書《うわが》きする"},
      {"without its okurigana 時間切 still cuts as 時間 + 切: the compound reads as the short "
       "words do with their voicing, so they stay",
       "時間切れです", false, "時《じ》間《かん》切《ぎ》れです",
       "時《じ》間《かん》切《ぎ》れです"},
      {"the per-kanji sentence goes without the user's words: 富士山 there is ふじさん",
       "富士山へ登る", true, "富《ふ》士《じ》山《やま》へ登《のぼ》る",
       "富士山《ふじやま》へ登《のぼ》る"},
      {"a word read as a whole has no true split either way", "今日は大人と二人で", false,
       "今日《きょう》は大人《おとな》と二人《ふたり》で",
       "今日《きょう》は大人《おとな》と二人《ふたり》で"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const UserReadings* readings = c.readings ? &dictionary : nullptr;
    ReadingTable walked_table, direct_table;
    FuriganaClient walked(http, ServiceConfig(), walked_table, {});
    FuriganaClient directly(direct, direct_table, {});
    for (FuriganaClient* client : {&walked, &directly}) {
      ASSERT_EQ(client->DownRubyMonoKey(c.text, Grade(), readings), kStatusOK);
      ASSERT_EQ(client->DownRuby(c.text, Grade(), /*mono=*/true, readings), kStatusOK);
    }
    EXPECT_EQ(Ruby(direct_table), c.directly);
    EXPECT_EQ(Ruby(walked_table), c.walked);
  }
}

// The analysis kept from an item's keys serves the lookup of that same item alone: another
// text, another grade, or other user's words (even in the same object) are analysed anew.
TEST(EngineAnswersTest, KeptAnalysisServesTheSameItemOnly) {
  EngineAnswers direct(Engine());
  UserReadings dictionary = UserReadings::Parse("一美\tかずみ\n");
  const UserReadings none;
  struct Case {
    const char* name;
    const char* keyed;
    int keyed_grade;
    const UserReadings* keyed_readings;
    const char* looked_up;
    int grade;
  } cases[] = {
      {"another text", "東京へ行く", 0, nullptr, "大阪へ行く", 0},
      {"another grade", "漢字を読む", 0, nullptr, "漢字を読む", 8},
      {"user's words, then none", "統一美術", 0, &dictionary, "統一美術", 0},
      {"no user's words, then some", "統一美術", 0, nullptr, "統一美術", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Grade grade = *Grade::FromIndex(c.grade);
    const UserReadings* readings = c.keyed_readings == &dictionary ? &none : &dictionary;
    ReadingTable kept_table, fresh_table;
    FuriganaClient kept(direct, kept_table, {});
    FuriganaClient fresh(direct, fresh_table, {});
    ASSERT_EQ(kept.DownRubyMonoKey(c.keyed, *Grade::FromIndex(c.keyed_grade), c.keyed_readings),
              kStatusOK);
    ASSERT_EQ(kept.DownRuby(c.looked_up, grade, false, readings), kStatusOK);
    ASSERT_EQ(fresh.DownRuby(c.looked_up, grade, false, readings), kStatusOK);
    EXPECT_EQ(Ruby(kept_table), Ruby(fresh_table));
  }
  // The same object given other words between the two lookups of an item.
  ReadingTable table;
  FuriganaClient client(direct, table, {});
  ASSERT_EQ(client.DownRubyMonoKey("統一美術", Grade(), &dictionary), kStatusOK);
  dictionary = UserReadings::Parse("美術\tびじゅつ\n");
  ASSERT_EQ(client.DownRuby("統一美術", Grade(), false, &dictionary), kStatusOK);
  EXPECT_EQ(Ruby(table), "統一《とういつ》美術《びじゅつ》");
}

// The per-kanji keys are answered as the per-kanji sentence would be where the item's words
// cannot be had: no engine, a per-kanji sentence over the limit (an error), an item over it
// whose per-kanji sentence is within (its kanji keyed alone).
TEST(EngineAnswersTest, PerKanjiKeysAtTheLimitsAsThePerKanjiSentence) {
  EngineHttpClient http(Engine());
  EngineHttpClient http_without(nullptr);
  EngineAnswers direct(Engine());
  EngineAnswers direct_without(nullptr);
  std::string kanji;
  while (kanji.size() + 3 <= kLocalMaxSentenceBytes) kanji += "漢";
  struct Case {
    const char* name;
    bool engine;
    std::string text;
    const char* status;
  } cases[] = {
      {"no engine", false, "漢字", kStatusError},
      {"a per-kanji sentence over the limit", true, kanji, kStatusError},
      {"an item over the limit", true, std::string(kLocalMaxSentenceBytes, 'a') + "漢字",
       kStatusOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadingTable walked_table, direct_table;
    FuriganaClient walked(c.engine ? http : http_without, ServiceConfig(), walked_table, {});
    FuriganaClient directly(c.engine ? direct : direct_without, direct_table, {});
    EXPECT_EQ(directly.DownRubyMonoKey(c.text, Grade(), nullptr), c.status);
    EXPECT_EQ(walked.DownRubyMonoKey(c.text, Grade(), nullptr), c.status);
    EXPECT_EQ(directly.last_problem(), walked.last_problem());
    EXPECT_EQ(direct_table.tKanjiKey(), walked_table.tKanjiKey());
    EXPECT_EQ(direct_table.tFuriganaKey(), walked_table.tFuriganaKey());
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
