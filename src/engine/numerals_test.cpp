#include "engine/numerals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

// The reading as UTF-8, or "-" when there is none, so that a failure shows both in kana.
std::string Number(const char* numerals) {
  const auto r = ReadNumber(ToU32(numerals));
  return r ? ToUtf8(*r) : "-";
}

std::string Counted(const char* numerals, const char* counter, const CountContext& context = {}) {
  const auto r = ReadCounted(ToU32(numerals), ToU32(counter), context);
  return r ? ToUtf8(r->reading) : "-";
}

struct CountedCase {
  const char* numerals;
  const char* counter;
  const char* want;
};

void ExpectCounted(const std::vector<CountedCase>& cases, const CountContext& context = {}) {
  for (const CountedCase& c : cases) {
    EXPECT_EQ(Counted(c.numerals, c.counter, context), c.want) << c.numerals << c.counter;
  }
}

TEST(NumeralsTest, ReadsNumbers) {
  struct Case {
    const char* numerals;
    const char* want;
  } cases[] = {
      // Digits and units alone; 4, 7 and 9 as counted aloud today.
      {"一", "いち"},
      {"四", "よん"},
      {"七", "なな"},
      {"九", "きゅう"},
      {"〇", "れい"},
      {"十", "じゅう"},
      {"百", "ひゃく"},
      {"千", "せん"},
      // Units after their digit, with the sound changes inside a number.
      {"二十", "にじゅう"},
      {"四十九", "よんじゅうきゅう"},
      {"三百", "さんびゃく"},
      {"六百", "ろっぴゃく"},
      {"八百", "はっぴゃく"},
      {"九百", "きゅうひゃく"},
      {"三千", "さんぜん"},
      {"八千", "はっせん"},
      {"一千", "いっせん"},
      {"七千七百七十七", "ななせんななひゃくななじゅうなな"},
      // Big units.
      {"一万", "いちまん"},
      {"十万", "じゅうまん"},
      {"一千万", "いっせんまん"},
      {"千万", "せんまん"},
      {"千四百万", "せんよんひゃくまん"},
      {"三十五万", "さんじゅうごまん"},
      {"三千万", "さんぜんまん"},
      {"三万千", "さんまんせん"},
      {"一億二千万", "いちおくにせんまん"},
      {"一兆", "いっちょう"},
      {"八兆", "はっちょう"},
      {"十兆", "じゅっちょう"},
      {"百兆", "ひゃくちょう"},
      // 何 and 数 before a unit.
      {"何百", "なんびゃく"},
      {"何千", "なんぜん"},
      {"何十万", "なんじゅうまん"},
      {"数百", "すうひゃく"},
      {"数千", "すうせん"},
      // Digit strings with 〇, as in vertical text.
      {"二〇二六", "にせんにじゅうろく"},
      {"一九四五", "せんきゅうひゃくよんじゅうご"},
      {"一〇", "じゅう"},
      {"六〇〇", "ろっぴゃく"},
      {"一二〇万", "ひゃくにじゅうまん"},
      {"三〇〇〇万", "さんぜんまん"},
      {"一二三四五", "いちまんにせんさんびゃくよんじゅうご"},
  };
  for (const Case& c : cases) EXPECT_EQ(Number(c.numerals), c.want) << c.numerals;
}

TEST(NumeralsTest, RefusesWhatIsNotOneNumber) {
  const char* cases[] = {
      "",
      "万",
      "万万",
      "一万万",
      "億万",
      "百千",
      "十十",
      "一十",
      "一百",
      "二三",
      "十二三",
      "五六十",
      "〇五",
      "二十〇",
      "何",
      "数",
      "何何",
      "三何",
      "本",
      "一本",
      "abc",
      "１２",
      "一二三四五六七八九〇一二三四五六七",
      "〇万",
      "\U00020B9F",
  };
  for (const char* c : cases) EXPECT_EQ(Number(c), "-") << c;
}

TEST(NumeralsTest, HaRowCounters) {
  ExpectCounted({
      // p after 1, 6, 8, 10 and 100; b after 3, 何, 千 and 万; h after the rest.
      {"一", "本", "いっぽん"},
      {"二", "本", "にほん"},
      {"三", "本", "さんぼん"},
      {"四", "本", "よんほん"},
      {"六", "本", "ろっぽん"},
      {"八", "本", "はっぽん"},
      {"十", "本", "じゅっぽん"},
      {"百", "本", "ひゃっぽん"},
      {"千", "本", "せんぼん"},
      {"一万", "本", "いちまんぼん"},
      {"何", "本", "なんぼん"},
      {"一", "杯", "いっぱい"},
      {"三", "杯", "さんばい"},
      {"何", "杯", "なんばい"},
      {"八", "匹", "はっぴき"},
      {"三", "匹", "さんびき"},
      {"二", "匹", "にひき"},
      {"三", "票", "さんびょう"},
      {"一", "遍", "いっぺん"},
      {"何", "遍", "なんべん"},
      // p after ん too: 分 (with 四 よん as well), 発, 泊, 歩.
      {"一", "分", "いっぷん"},
      {"三", "分", "さんぷん"},
      {"四", "分", "よんぷん"},
      {"五", "分", "ごふん"},
      {"六", "分", "ろっぷん"},
      {"何", "分", "なんぷん"},
      {"三", "発", "さんぱつ"},
      {"一", "泊", "いっぱく"},
      {"三", "泊", "さんぱく"},
      {"一万", "歩", "いちまんぽ"},
      // p-row.
      {"一", "パーセント", "いっぱーせんと"},
      {"五", "パーセント", "ごぱーせんと"},
  });
}

TEST(NumeralsTest, KaSaTaRowCounters) {
  ExpectCounted({
      // k-row: the sokuon after 1, 6, 8, 10, 100.
      {"一", "回", "いっかい"},
      {"三", "回", "さんかい"},
      {"六", "回", "ろっかい"},
      {"十", "回", "じゅっかい"},
      {"百", "回", "ひゃっかい"},
      {"八", "個", "はっこ"},
      {"五百", "個", "ごひゃっこ"},
      {"一", "曲", "いっきょく"},
      {"六", "缶", "ろっかん"},
      {"一", "か月", "いっかげつ"},
      {"六", "ヶ月", "ろっかげつ"},
      {"三", "カ所", "さんかしょ"},
      {"十", "箇条", "じゅっかじょう"},
      // 階 and 軒 are voiced after ん.
      {"三", "階", "さんがい"},
      {"何", "階", "なんがい"},
      {"四", "階", "よんかい"},
      {"六", "階", "ろっかい"},
      {"三", "軒", "さんげん"},
      {"一", "軒", "いっけん"},
      // s-row: the sokuon after 1, 8, 10, not 6 or 100.
      {"一", "歳", "いっさい"},
      {"六", "歳", "ろくさい"},
      {"八", "歳", "はっさい"},
      {"十", "歳", "じゅっさい"},
      {"百", "歳", "ひゃくさい"},
      {"一", "冊", "いっさつ"},
      {"八", "週", "はっしゅう"},
      {"六", "週", "ろくしゅう"},
      {"三", "足", "さんぞく"},
      {"十", "世紀", "じゅっせいき"},
      // t-row.
      {"一", "通", "いっつう"},
      {"三", "通", "さんつう"},
      {"六", "頭", "ろくとう"},
      {"十", "点", "じゅってん"},
      {"一", "丁目", "いっちょうめ"},
  });
}

TEST(NumeralsTest, FormsOfFourSevenNine) {
  ExpectCounted({
      {"四", "時", "よじ"},
      {"七", "時", "しちじ"},
      {"九", "時", "くじ"},
      {"四", "時間", "よじかん"},
      {"九", "時間", "くじかん"},
      {"四", "人", "よにん"},
      {"七", "人", "しちにん"},
      {"九", "人", "きゅうにん"},
      {"四", "年", "よねん"},
      {"七", "年", "ななねん"},
      {"九", "年", "きゅうねん"},
      {"四", "円", "よえん"},
      {"四", "月", "しがつ"},
      {"七", "月", "しちがつ"},
      {"九", "月", "くがつ"},
      {"四", "枚", "よんまい"},
      {"七", "回", "ななかい"},
      {"九", "分", "きゅうふん"},
      // Only the last digit takes the form: 四十四人, 十四時.
      {"四十四", "人", "よんじゅうよにん"},
      {"十四", "時", "じゅうよじ"},
      {"十九", "時", "じゅうくじ"},
      {"七十七", "年", "ななじゅうななねん"},
  });
}

TEST(NumeralsTest, TheLastElementOfAComposedNumberTakesTheChange) {
  ExpectCounted({
      {"二十", "本", "にじゅっぽん"},
      {"三百六", "本", "さんびゃくろっぽん"},
      {"三百", "本", "さんびゃっぽん"},
      {"六百", "人", "ろっぴゃくにん"},
      {"三千", "人", "さんぜんにん"},
      {"八千", "個", "はっせんこ"},
      {"二十一", "歳", "にじゅういっさい"},
      {"四十", "分", "よんじゅっぷん"},
      {"百二十", "円", "ひゃくにじゅうえん"},
      {"一千万", "円", "いっせんまんえん"},
      {"千四百万", "人", "せんよんひゃくまんにん"},
      {"三十五万", "人", "さんじゅうごまんにん"},
      {"何十", "本", "なんじゅっぽん"},
      {"数十", "分", "すうじゅっぷん"},
      {"二〇二六", "年", "にせんにじゅうろくねん"},
      {"一〇", "回", "じゅっかい"},
  });
}

TEST(NumeralsTest, NativeForms) {
  ExpectCounted({
      {"一", "つ", "ひとつ"},
      {"二", "つ", "ふたつ"},
      {"三", "つ", "みっつ"},
      {"四", "つ", "よっつ"},
      {"五", "つ", "いつつ"},
      {"六", "つ", "むっつ"},
      {"七", "つ", "ななつ"},
      {"八", "つ", "やっつ"},
      {"九", "つ", "ここのつ"},
      {"一", "つ目", "ひとつめ"},
      {"一", "人", "ひとり"},
      {"二", "人", "ふたり"},
      {"三", "人", "さんにん"},
      {"十一", "人", "じゅういちにん"},
      {"二", "人目", "ふたりめ"},
      {"一", "人前", "いちにんまえ"},
      {"二", "日", "ふつか"},
      {"三", "日", "みっか"},
      {"四", "日", "よっか"},
      {"五", "日", "いつか"},
      {"六", "日", "むいか"},
      {"七", "日", "なのか"},
      {"八", "日", "ようか"},
      {"九", "日", "ここのか"},
      {"十", "日", "とおか"},
      {"十一", "日", "じゅういちにち"},
      {"十四", "日", "じゅうよっか"},
      {"十七", "日", "じゅうしちにち"},
      {"十九", "日", "じゅうくにち"},
      {"二十", "日", "はつか"},
      {"二十四", "日", "にじゅうよっか"},
      {"三十", "日", "さんじゅうにち"},
      {"五", "日間", "いつかかん"},
      {"二十", "日間", "はつかかん"},
      {"三", "日目", "みっかめ"},
      {"二十", "歳", "はたち"},
      {"二十", "才", "はたち"},
      {"百二十", "歳", "ひゃくにじゅっさい"},
  });
}

TEST(NumeralsTest, Nan) {
  ExpectCounted({
      {"何", "人", "なんにん"},
      {"何", "本", "なんぼん"},
      {"何", "時", "なんじ"},
      {"何", "日", "なんにち"},
      {"何", "回", "なんかい"},
      {"何", "月", "なんがつ"},
      {"何", "軒", "なんげん"},
      {"何", "人目", "なんにんめ"},
      {"何", "時間", "なんじかん"},
      {"数", "日", "すうじつ"},
      {"数", "人", "すうにん"},
      {"数", "か月", "すうかげつ"},
  });
}

TEST(NumeralsTest, Suffixes) {
  ExpectCounted({
      {"三", "時間", "さんじかん"},
      {"八", "週間", "はっしゅうかん"},
      {"十", "分間", "じゅっぷんかん"},
      {"一", "か月間", "いっかげつかん"},
      {"三", "年生", "さんねんせい"},
      {"四", "年生", "よねんせい"},
      {"一", "番目", "いちばんめ"},
      {"三", "軒目", "さんげんめ"},
      {"三", "時間目", "さんじかんめ"},
      {"二", "週間目", "にしゅうかんめ"},
      {"五", "人分", "ごにんぶん"},
      {"一", "日中", "いちにちじゅう"},
      {"一", "年中", "いちねんじゅう"},
  });
}

TEST(NumeralsTest, ReadingsThatDependOnTheWordsAround) {
  CountContext none;
  CountContext after_month;
  after_month.after_month = true;
  CountContext after_hour;
  after_hour.after_hour = true;
  CountContext duration;
  duration.duration_follows = true;
  CountContext fraction;
  fraction.fraction_follows = true;
  CountContext dated;
  dated.date_follows = true;
  CountContext amount;
  amount.amount_before = true;
  struct Case {
    const char* name;
    const char* numerals;
    const char* counter;
    const CountContext& context;
    const char* want;
  } cases[] = {
      {"the first of the month: 五月|一日", "一", "日", after_month, "ついたち"},
      {"a day's span: 一日に二回", "一", "日", none, "いちにち"},
      {"the first of the month by what dates it: 一日|付", "一", "日", dated, "ついたち"},
      {"dated days 2..10 as ever: 三日|付", "三", "日", dated, "みっか"},
      {"a day's span with a suffix after a month", "一", "日目", after_month, "いちにちめ"},
      {"days 2..10 alike: 六月|二日", "二", "日", after_month, "ふつか"},
      {"twenty days and the twentieth alike", "二十", "日", duration, "はつか"},
      {"ten minutes past: 三時|十分", "十", "分", after_hour, "じゅっぷん"},
      {"ten minutes long: 十分|かかる", "十", "分", duration, "じゅっぷん"},
      {"ten minutes more: あと|十分", "十", "分", amount, "じゅっぷん"},
      {"ten minutes with a suffix", "十", "分間", none, "じゅっぷんかん"},
      {"enough: 時間は十分ある", "十", "分", none, "じゅうぶん"},
      {"other minutes need no sign", "二十", "分", none, "にじゅっぷん"},
      {"a fraction: 三分|の|一", "三", "分", fraction, "さんぶん"},
      {"a tenth: 十分|の|一", "十", "分", fraction, "じゅうぶん"},
      {"an eighth: 八分|の|一", "八", "分", fraction, "はちぶん"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Counted(c.numerals, c.counter, c.context), c.want) << c.name;
  }
}

TEST(NumeralsTest, RefusesWhatIsNotANumberAndItsCounter) {
  ExpectCounted({
      {"", "本", "-"},
      {"一", "", "-"},
      {"万万", "本", "-"},
      {"一", "本を", "-"},
      {"一", "机", "-"},
      {"十", "つ", "-"},
      {"何", "つ", "-"},
      {"十三", "月", "-"},
      {"数", "月", "-"},
      {"一", "時中", "-"},
      {"一", "分目", "-"},
      {"一", "\U00020B9F", "-"},
  });
}

TEST(NumeralsTest, PiecesOfACountedWord) {
  struct Case {
    const char* numerals;
    const char* counter;
    CountContext context;
    std::vector<CountedPiece> want;
  } cases[] = {
      {"三", "本", {}, {{1, 2}, {1, 2}}},
      {"三百", "本目", {}, {{2, 5}, {1, 2}, {1, 1}}},
      {"二十四", "日", {}, {{3, 6}, {1, 1}}},
      {"三", "週間", {}, {{1, 2}, {1, 3}, {1, 2}}},
      {"一", "か月", {}, {{1, 2}, {2, 3}}},
      // Read as one: group ruby over the number and its counter.
      {"一", "人", {}, {{2, 3}}},
      {"二", "人目", {}, {{2, 3}, {1, 1}}},
      {"一", "日", {.after_month = true}, {{2, 4}}},
      {"二十", "日間", {}, {{3, 3}, {1, 2}}},
      {"二十", "歳", {}, {{3, 3}}},
  };
  for (const Case& c : cases) {
    const auto r = ReadCounted(ToU32(c.numerals), ToU32(c.counter), c.context);
    ASSERT_TRUE(r) << c.numerals << c.counter;
    const auto pieces = r->Pieces();
    EXPECT_EQ(std::vector<CountedPiece>(pieces.begin(), pieces.end()), c.want)
        << c.numerals << c.counter;
  }
}

TEST(NumeralsTest, CounterLength) {
  struct Case {
    const char* text;
    size_t want;
  } cases[] = {
      {"本", 1},       {"本を", 1},   {"日間", 2}, {"日間で", 2}, {"時", 1},   {"時間", 2},
      {"時間目", 3},   {"か月", 2},   {"ヶ月", 2}, {"ヵ月間", 3}, {"年生", 2}, {"番目", 2},
      {"人目", 2},     {"週間分", 3}, {"日中", 2}, {"時中", 1},   {"分目", 1}, {"パーセント", 5},
      {"メートル", 0}, {"を", 0},     {"", 0},     {"か", 0},     {"月曜", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CounterLength(ToU32(c.text)), c.want) << c.text;
}

TEST(NumeralsTest, NumeralLengthAndCues) {
  EXPECT_EQ(NumeralLength(U"二十本"), 2u);
  EXPECT_EQ(NumeralLength(U"何百人"), 2u);
  EXPECT_EQ(NumeralLength(U"三何"), 1u);
  EXPECT_EQ(NumeralLength(U"万万"), 2u);
  EXPECT_EQ(NumeralLength(U"本"), 0u);
  EXPECT_TRUE(IsNumeralChar(U'〇'));
  EXPECT_FALSE(IsNumeralChar(U'２'));
  EXPECT_TRUE(IsDurationCue(U"掛かる"));
  EXPECT_TRUE(IsDurationCue(U"後"));
  EXPECT_FALSE(IsDurationCue(U"ある"));
  EXPECT_FALSE(IsDurationCue(U""));
}

}  // namespace
}  // namespace sorane
