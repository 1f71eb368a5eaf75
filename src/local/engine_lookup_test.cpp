#include "local/engine_lookup.h"

#include <gtest/gtest.h>

#include "engine/engine_testing.h"
#include "local/engine_http_testing.h"
#include "reading/reading_table.h"
#include "reading/text.h"
#include "service/furigana_client.h"

namespace sorane {
namespace {

using sorane::testing::EngineHttpClient;

std::shared_ptr<const FuriganaEngine> Engine() { return sorane::testing::SharedEngine(); }

// The pairs as "surface《reading》", or the surface alone where the reading is the surface.
std::string Ruby(const std::vector<ReadingPair>& pairs) {
  std::string ruby;
  for (const ReadingPair& pair : pairs) {
    ruby += ToUtf8(pair.surface);
    if (pair.reading != pair.surface) ruby += "《" + ToUtf8(pair.reading) + "》";
  }
  return ruby;
}

// The surfaces of the keys, without the per-kanji sentence's "/".
std::u32string KeyCharacters(const std::vector<ReadingPair>& keys) {
  std::u32string characters;
  for (const ReadingPair& key : keys) {
    if (key.surface != U"/") characters += key.surface;
  }
  return characters;
}

TEST(FixedReadingsOfTest, DictionaryWordsBecomeFixedReadingsByCharacter) {
  const UserReadings readings = UserReadings::Parse("葉蔵\tヨウゾウ\n一美\tかずみ\n");
  // An invalid byte is one character (U+FFFD) of the sentence the engine reads.
  EXPECT_EQ(FixedReadingsOf(readings, "\xFF葉蔵と統一美術"),
            (std::vector<FixedReading>{{1, 3, U"ようぞう"}, {5, 7, U"かずみ"}}));
  EXPECT_TRUE(FixedReadingsOf(UserReadings(), "葉蔵").empty());
}

// Both roads from the engine to a lookup's result, the answer document posted and walked and
// the words taken in the process, give the same result: the same statuses, problems, requests
// counted and words. The per-kanji keys differ on purpose: the walk gets them from the
// per-kanji sentence (the kanji alone, run together), the process from the item's own words
// (next test); they key the same characters.
TEST(EngineLookupTest, GivesWhatTheWalkOfTheEnginesAnswerGives) {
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
  // The user's words go to both: a server with the dictionary fixes them as the process does.
  const UserReadings dictionary = UserReadings::Parse("富士山\tふじやま\n交じえて\tまじえて\n");
  for (const UserReadings* readings : {static_cast<const UserReadings*>(nullptr), &dictionary}) {
    EngineHttpClient http(Engine(), readings);
    int walked_count = 0, direct_count = 0;
    FuriganaClient walked(http, ServiceConfig(), [&] { ++walked_count; });
    EngineLookup direct(Engine(), {}, [&] { ++direct_count; });
    for (const std::string& sentence : sentences) {
      for (const int index : grades) {
        for (const bool mono : {false, true}) {
          SCOPED_TRACE(::testing::Message()
                       << "\"" << sentence << "\" grade " << index << (mono ? " mono" : "")
                       << (readings ? " readings" : ""));
          const LookupRequest request{sentence, *Grade::FromIndex(index), mono, readings};
          const LookupResult by_walk = walked.Lookup(request);
          const LookupResult in_process = direct.Lookup(request);
          EXPECT_EQ(in_process.status, by_walk.status);
          EXPECT_EQ(in_process.failures, by_walk.failures);
          EXPECT_EQ(direct_count, walked_count);
          EXPECT_EQ(in_process.words, by_walk.words);
          EXPECT_EQ(KeyCharacters(in_process.keys), KeyCharacters(by_walk.keys));
        }
      }
    }
  }
}

// The ruby of a result with mono on: the key table from its keys, its words split through it.
std::string MonoRuby(const LookupResult& result) {
  ReadingTable table;
  for (const ReadingPair& key : result.keys) table.SetKanjiKeyAry(key.surface, key.reading);
  std::vector<ReadingPair> entries;
  for (const ReadingPair& word : result.words) {
    table.SetKanjiAry(word.surface, word.reading, /*mono=*/true);
  }
  for (size_t i = 0; i < table.tKanji().size(); ++i) {
    entries.push_back({table.tKanji()[i], table.tFurigana()[i]});
  }
  return Ruby(entries);
}

// Where the two roads part under mono ruby, and why: the walk keys each kanji by the per-kanji
// sentence, its kanji run together without their kana or the user's words; the process by the
// word the kanji has in the item.
TEST(EngineLookupTest, PerKanjiKeysComeFromTheItemsOwnWords) {
  const UserReadings dictionary = UserReadings::Parse("富士山\tふじやま\n");
  struct Case {
    const char* why;
    const char* text;
    bool readings;
    const char* in_process;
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
    EngineHttpClient http(Engine(), readings);
    FuriganaClient walked(http, ServiceConfig(), {});
    EngineLookup direct(Engine());
    const LookupRequest request{c.text, Grade(), /*mono=*/true, readings};
    const LookupResult by_walk = walked.Lookup(request);
    const LookupResult in_process = direct.Lookup(request);
    ASSERT_EQ(by_walk.status, RequestStatus::kOK);
    ASSERT_EQ(in_process.status, RequestStatus::kOK);
    EXPECT_EQ(MonoRuby(in_process), c.in_process);
    EXPECT_EQ(MonoRuby(by_walk), c.walked);
  }
}

// The limits, as a service with the same limit answers them: no engine and a text over the
// limit are error answers; the per-kanji keys of a text within the limit come from its words,
// however long its per-kanji sentence would be, so that mono ruby takes every text the
// readings take.
TEST(EngineLookupTest, LimitsAsAServiceAnswersThem) {
  std::string kanji;  // within the limit, with a per-kanji sentence a third longer
  while (kanji.size() + 3 <= kLocalMaxSentenceBytes) kanji += "漢";
  struct Case {
    const char* name;
    bool engine;
    std::string text;
    bool mono;
    RequestStatus status;
  } cases[] = {
      {"no engine", false, "漢字", false, RequestStatus::kError},
      {"no engine, mono", false, "漢字", true, RequestStatus::kError},
      {"a text over the limit", true, std::string(kLocalMaxSentenceBytes + 1, 'a'), false,
       RequestStatus::kError},
      {"a text of kanji within the limit, mono", true, kanji, true, RequestStatus::kOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineLookup direct(c.engine ? Engine() : nullptr);
    const LookupResult result = direct.Lookup({c.text, Grade(), c.mono});
    EXPECT_EQ(result.status, c.status);
    ASSERT_EQ(result.failures.empty(), c.status == RequestStatus::kOK);
    if (c.status == RequestStatus::kOK) {
      EXPECT_EQ(KeyCharacters(result.keys), ToU32(c.text));
      continue;
    }
    EXPECT_EQ(result.failures[0].per_kanji, c.mono);
    EXPECT_NE(result.failures[0].problem.find("error answer: "), std::string::npos)
        << result.failures[0].problem;
  }
}

// The review is of the analysis that made the words, the user's words included: they are never
// noted, but where one cuts across what the engine reads without it, the words beside it are.
TEST(EngineLookupTest, ReviewIsOfTheAnalysisThatMadeTheWords) {
  EngineLookup direct(Engine());
  // 髙橋 is read through its variant's standard form, which the review notes, unless the user
  // settled the word.
  const LookupResult plain = direct.Lookup({"髙橋さん", Grade(), false, nullptr, true});
  ASSERT_FALSE(plain.review.empty());
  EXPECT_EQ(plain.review[0].why, ReviewReason::kVariant);
  const UserReadings takahashi = UserReadings::Parse("髙橋\tたかはし\n");
  EXPECT_TRUE(direct.Lookup({"髙橋さん", Grade(), false, &takahashi, true}).review.empty());
  EXPECT_TRUE(direct.Lookup({"髙橋さん", Grade()}).review.empty()) << "asked for only";

  // 一美 かずみ cuts 統一美術 (とういつびじゅつ) into 統 + 一美 + 術.
  const UserReadings kazumi = UserReadings::Parse("一美\tかずみ\n");
  const LookupResult cut = direct.Lookup({"統一美術", Grade(), false, &kazumi, true});
  EXPECT_EQ(Ruby(cut.words), "統《みつる》一美《かずみ》術《じゅつ》");
  ASSERT_FALSE(cut.review.empty());
  for (const ReviewNote& note : cut.review) {
    EXPECT_FALSE(note.begin < 3 && 1 < note.end) << "the user's word itself is not noted";
  }
  const ReviewNote& first = cut.review[0];
  EXPECT_EQ(first.begin, 0u);
  EXPECT_EQ(first.end, 1u);
  EXPECT_NE(std::find(first.alternatives.begin(), first.alternatives.end(),
                      ReviewAlternative{0, 4, U"とういつびじゅつ"}),
            first.alternatives.end());
}

}  // namespace
}  // namespace sorane
