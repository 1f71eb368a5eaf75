#include "engine/kanji_alignment.h"

#include <gtest/gtest.h>

#include <string>

#include "reading/reading_table.h"
#include "reading/text.h"

namespace sorane {
namespace {

// Pieces joined by "|", or "none".
std::string Shown(const std::optional<std::vector<std::u32string>>& pieces) {
  if (!pieces) return "none";
  std::string out;
  for (const std::u32string& piece : *pieces) {
    if (!out.empty()) out += '|';
    out += ToUtf8(piece);
  }
  return out;
}

TEST(AlignWithKanjiTableTest, Words) {
  struct Case {
    const char* word;
    const char* reading;
    const char* pieces;
    const char* why;
  } cases[] = {
      // Read kanji by kanji.
      {"東京", "とうきょう", "とう|きょう", "on readings"},
      {"学校", "がっこう", "がっ|こう", "がく, its last kana っ before こ"},
      {"図書館", "としょかん", "と|しょ|かん", "図 by its second on reading"},
      {"手綱", "たづな", "た|づな", "prefix kun た, つな voiced"},
      {"指先", "ゆびさき", "ゆび|さき", "kun readings"},
      {"小屋", "こや", "こ|や", "prefix kun こ"},
      {"現場", "げんば", "げん|ば", "on and kun"},
      {"火花", "ひばな", "ひ|ばな", "はな voiced"},
      {"一生", "いっしょう", "いっ|しょう", "いち, its last kana っ before し"},
      {"一本", "いっぽん", "いっ|ぽん", "っ, then ほん → ぽん after it"},
      {"芝居", "しばい", "しば|い", "kun い of い.る"},
      {"靴屋", "くつや", "くつ|や", "kun readings"},
      {"埼玉", "さいたま", "さい|たま", "kun readings"},
      {"金曜日", "きんようび", "きん|よう|び", "ひ voiced"},
      {"人々", "ひとびと", "ひと|びと", "々 repeats the kanji before it, voiced"},
      {"三ヶ月", "さんかげつ", "さん|か|げつ", "ヶ read か"},
      {"𠮟責", "しっせき", "しっ|せき", "a kanji outside the BMP"},
      {"割引", "わりびき", "わり|びき", "noun forms of わ.る and ひ.く, the second voiced"},
      {"積立", "つみたて", "つみ|たて", "noun forms of つ.む and た.てる"},
      {"字引", "じびき", "じ|びき", "noun form of ひ.く, voiced"},
      // Read as a whole: no piece of the reading is a reading of its kanji.
      {"今日", "きょう", "none", "jukujikun"},
      {"大人", "おとな", "none", "jukujikun"},
      {"部屋", "へや", "none", "jukujikun"},
      {"果物", "くだもの", "none", "jukujikun"},
      {"眼鏡", "めがね", "none", "め fits 眼, がね fits nothing of 鏡"},
      {"二人", "ふたり", "none", "り is only a suffix reading of 人"},
      {"時計", "とけい", "none", "と is no reading of 時"},
      {"大和", "やまと", "none", "jukujikun"},
      {"明日", "あした", "none", "jukujikun"},
      {"日本", "にほん", "none", "に is no reading of 日 nor a regular change of にち"},
      // Not kanji.
      {"、", "、", "none", "no reading in the table"},
      {"々", "ひと", "none", "々 with nothing before it"},
      {"", "", "none", "empty word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.reading + ": " + c.why);
    EXPECT_EQ(Shown(AlignWithKanjiTable(ToU32(c.word), ToU32(c.reading))), c.pieces);
  }
}

TEST(AlignKanjiReadingsTest, FewestChangesThenCandidateOrder) {
  using List = std::vector<std::u32string_view>;
  struct Case {
    const char* name;
    std::vector<List> candidates;
    const char* reading;
    const char* pieces;
  } cases[] = {
      {"fewest changed kana win",
       {List{U"か", U"かが"}, List{U"かみ", U"み"}},
       "かがみ",
       "かが|み"},
      {"then candidate order", {List{U"あ", U"あい"}, List{U"う", U"いう"}}, "あいう", "あ|いう"},
      {"voicing needs a piece before", {List{U"か"}, List{U"み"}}, "がみ", "none"},
      {"every character needs a candidate", {List{U"か"}, List{}}, "かみ", "none"},
      {"reading longer than the pieces", {List{U"か"}, List{U"み"}}, "かみか", "none"},
      {"as many candidate lists as characters", {List{U"か"}}, "かみ", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(AlignKanjiReadings(U"漢字", ToU32(c.reading), c.candidates)), c.pieces);
  }
}

TEST(AlignKanjiReadingsTest, LongRunIsAligned) {
  std::u32string surface(40, U'東'), reading;
  for (int i = 0; i < 40; ++i) reading += U"とう";
  const auto pieces = AlignWithKanjiTable(surface, reading);
  ASSERT_TRUE(pieces);
  EXPECT_EQ(pieces->size(), 40u);
}

std::string Keys(const std::vector<AnswerWord>& words) {
  std::string out;
  for (const std::u32string& key : PerKanjiKeys(words)) {
    if (!out.empty()) out += ' ';
    out += ToUtf8(key);
  }
  return out;
}

AnswerWord Word(const char* surface, const char* reading) {
  return {ToU32(surface), ToU32(reading), {}};
}

TEST(PerKanjiKeysTest, EachKanjiGetsItsPieceOfTheWord) {
  EXPECT_EQ(Keys({Word("学校", "がっこう"), Word("行", "い")}), "がっ こう い");
  EXPECT_EQ(Keys({Word("図書", "としょ"), Word("館", "かん")}), "と しょ かん");
  // Read as a whole: each kanji gets its compound reading.
  EXPECT_EQ(Keys({Word("今日", "きょう")}), "こん にち");
  EXPECT_EQ(Keys({Word("二人", "ふたり")}), "に じん");
  // No reading, katakana, and a word with kana parts.
  EXPECT_EQ(Keys({Word("「", ""), Word("ヴ", "ゔ"), Word("𠮟", "")}), "「 ゔ しつ");
  AnswerWord tea{U"お茶屋", U"おちゃや", {{U"お", U"お"}, {U"茶屋", U"ちゃや"}}};
  EXPECT_EQ(Keys({tea}), "お ちゃ や");
  EXPECT_EQ(Keys({}), "");
}

// The keys the per-kanji answer gives, put through the mono split: words read kanji by kanji
// are cut, words read as a whole keep one ruby.
TEST(PerKanjiKeysTest, MonoSplitTakesTrueSplitsOnly) {
  struct Case {
    const char* word;
    const char* reading;
    const char* entries;
  } cases[] = {
      {"東京", "とうきょう", "東:とう 京:きょう"}, {"学校", "がっこう", "学:がっ 校:こう"},
      {"手綱", "たづな", "手:た 綱:づな"},         {"一生", "いっしょう", "一:いっ 生:しょう"},
      {"靴屋", "くつや", "靴:くつ 屋:や"},         {"今日", "きょう", "今日:きょう"},
      {"大人", "おとな", "大人:おとな"},           {"部屋", "へや", "部屋:へや"},
      {"果物", "くだもの", "果物:くだもの"},       {"眼鏡", "めがね", "眼鏡:めがね"},
      {"二人", "ふたり", "二人:ふたり"},           {"時計", "とけい", "時計:とけい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ReadingTable table;
    const std::u32string word = ToU32(c.word);
    const std::vector<std::u32string> keys = PerKanjiKeys({Word(c.word, c.reading)});
    ASSERT_EQ(keys.size(), word.size());
    for (size_t i = 0; i < word.size(); ++i) table.SetKanjiKeyAry(word.substr(i, 1), keys[i]);
    table.SetKanjiAry(word, ToU32(c.reading), /*mono=*/true);
    std::string entries;
    for (size_t i = 0; i < table.tKanji().size(); ++i) {
      if (!entries.empty()) entries += ' ';
      entries += ToUtf8(table.tKanji()[i]) + ":" + ToUtf8(table.tFurigana()[i]);
    }
    EXPECT_EQ(entries, c.entries);
  }
}

}  // namespace
}  // namespace sorane
