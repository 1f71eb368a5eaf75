#include "engine/per_kanji_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "reading/reading_table.h"
#include "reading/text.h"

namespace sorane {
namespace {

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

TEST(PerKanjiKeysTest, EachKanjiGetsTheReadingItsPieceIsOrChangesFrom) {
  EXPECT_EQ(Keys({Word("学校", "がっこう"), Word("行", "い")}), "がく こう い");
  EXPECT_EQ(Keys({Word("図書", "としょ"), Word("館", "かん")}), "と しょ かん");
  // Read as a whole: each kanji gets its compound reading.
  EXPECT_EQ(Keys({Word("今日", "きょう")}), "こん にち");
  EXPECT_EQ(Keys({Word("二人", "ふたり")}), "に じん");
  // No reading, katakana, and a word with kana parts.
  EXPECT_EQ(Keys({Word("「", ""), Word("ヴ", "ゔ"), Word("𠮟", "")}), "「 ゔ しつ");
  AnswerWord tea{U"お茶屋", U"おちゃや", {{U"お", U"お"}, {U"茶屋", U"ちゃや"}}};
  EXPECT_EQ(Keys({tea}), "お ちゃ や");
  EXPECT_EQ(Keys({}), "");
  // The characters are read as one text: a word may change there where it would not alone.
  EXPECT_EQ(Keys({Word("靴屋", "くつや"), Word("小屋", "ごや")}), "くつ や こ や");
  EXPECT_EQ(Keys({Word("、", ""), Word("小屋", "ごや")}), "、 しょう おく");
  // The split does not see what comes after a word: a last piece that the word after it
  // changes keeps the change in its key.
  EXPECT_EQ(Keys({Word("数学", "すうがっ"), Word("科", "か")}), "すう がっ か");
}

// A one-kanji word of its own, or a one-kanji short word of a compound after its first, may take
// the readings KANJIDIC2 gives its kanji as a suffix; a reading that is none of its kanji's
// readings gives no key, so that no word is split by it.
TEST(PerKanjiKeysTest, OneKanjiWordsAndShortWordsOfCompounds) {
  EXPECT_EQ(Keys({Word("僕", "ぼく"), Word("達", "たち")}), "ぼく たち");
  AnswerWord sisters = Word("姉達", "あねたち");
  EXPECT_EQ(Keys({sisters}), "し たつ");
  sisters.unit_starts = 0b11;  // 姉|達
  EXPECT_EQ(Keys({sisters}), "あね たち");
  // Not the first short word, nor one of two kanji.
  AnswerWord first = Word("達姉", "たちあね");
  first.unit_starts = 0b11;
  EXPECT_EQ(Keys({first}), "たつ し");
  AnswerWord sisters_house = Word("姉達家", "あねたちいえ");
  sisters_house.unit_starts = 0b011;  // 姉|達家
  EXPECT_EQ(Keys({sisters_house}), "し たつ か");
  // ふつ is none of 二's readings.
  EXPECT_EQ(Keys({Word("二", "ふつ"), Word("日", "か")}), "に か");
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

TEST(PerKanjiAnswerTest, EachCharacterWithItsKey) {
  const std::u32string sentence = U"/学/校/「/今/日";
  EXPECT_EQ(PerKanjiText(sentence), U"学校「今日");
  std::vector<AnswerWord> answer;
  WordListSink sink(answer, sentence);
  AnswerPerKanji(sentence, {Word("学校", "がっこう"), Word("「", ""), Word("今日", "きょう")},
                 sink);
  std::string shown;
  for (const AnswerWord& word : answer) {
    shown += ToUtf8(word.surface) + (word.reading.empty() ? "" : ":" + ToUtf8(word.reading)) + " ";
  }
  EXPECT_EQ(shown, "/ 学:がく / 校:こう / 「 / 今:こん / 日:にち ");
}

}  // namespace
}  // namespace sorane
