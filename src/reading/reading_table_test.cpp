#include "reading/reading_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "reading/text.h"

namespace sorane {
namespace {

// Tables are written as space-separated surface:reading pairs, as in "東:とう 京:きょう".
void FillKeys(ReadingTable& table, const std::string& pairs) {
  std::istringstream in(pairs);
  std::string pair;
  while (in >> pair) {
    const size_t colon = pair.find(':');
    table.SetKanjiKeyAry(ToU32(pair.substr(0, colon)), ToU32(pair.substr(colon + 1)));
  }
}

std::string Entries(const ReadingTable& table) {
  std::string out;
  EXPECT_EQ(table.tKanji().size(), table.tFurigana().size());
  for (size_t i = 0; i < table.tKanji().size(); ++i) {
    if (!out.empty()) out += ' ';
    out += ToUtf8(table.tKanji()[i]) + ":" + ToUtf8(table.tFurigana()[i]);
  }
  return out;
}

struct SetCase {
  const char* name;
  const char* keys;
  const char* seek;  // GetKanjiAry with this before the pair, to start from another tKeyNum
  const char* surface;
  const char* reading;
  bool mono;
  const char* entries;
  int32_t key_num;
};

TEST(SetKanjiAryTest, Cases) {
  const SetCase cases[] = {
      {"option off keeps the word whole", "東:とう 京:きょう", "", "東京", "とうきょう", false,
       "東京:とうきょう", 0},
      {"surface equal to reading", "は:は", "", "は", "は", true, "は:は", 0},
      {"katakana word", "テ:て", "", "テスト", "てすと", true, "テスト:てすと", 0},
      {"letter word", "P:ぴー", "", "PC", "ぴーしー", true, "PC:ぴーしー", 0},
      {"split by key lengths", "東:とう 京:きょう", "", "東京", "とうきょう", true,
       "東:とう 京:きょう", 2},
      {"split with a sound change", "学:がく 校:こう", "", "学校", "がっこう", true,
       "学:がっ 校:こう", 2},
      // Lengths that fit are not enough: each piece must be its key or a sound change of it.
      // The word stays whole and tKeyNum moves as for lengths that differ.
      {"lengths fit, pieces are not the keys", "今:いま 日:ひ", "", "今日", "きょう", true,
       "今日:きょう", 1},
      {"lengths fit, first piece is not its key", "二:に 人:じん", "", "二人", "ふたり", true,
       "二人:ふたり", 1},
      {"lengths differ", "大:だい 人:じん", "", "大人", "おとな", true, "大人:おとな", 1},
      {"single kanji found", "本:ほん", "", "本", "ほん", true, "本:ほん", 1},
      {"single kanji not found", "本:ほん 山:やま", "山", "川", "かわ", true, "川:かわ", 2},
      {"hiragana word differing from reading", "は:わ は:わ", "", "はは", "わわ", true,
       "は:わ は:わ", 2},
      {"long-vowel mark word follows the kanji road", "ー:ー", "", "ー", "から", true, "ー:から", 1},
      {"empty key table, two kanji stay whole", "", "", "東京", "とうきょう", true, "東京:とうきょう", 1},
      {"empty key table, one kanji", "", "", "東", "ひがし", true, "東:ひがし", 1},
      {"word longer than the rest of the key table stays whole", "東:とう 京:きょう", "京", "東京",
       "とうきょう", true, "東京:とうきょう", 2},
      // The per-kanji request leaves out the kana, so a word that begins with kana and holds
      // more than kanji finds fewer keys than it has characters.
      {"word beginning with kana, keys run out", "ッ:っ 話:はなし", "", "こッぱずかしい",
       "こっぱずかしい", true, "こッぱずかしい:こっぱずかしい", 1},
      {"last piece differs in its last character", "東:とう 京:きょう", "", "東京", "とうきょx",
       true, "東京:とうきょx", 1},
      {"character outside the BMP counts once", "𠮟:しっ 責:せき", "", "𠮟責", "しっせき", true,
       "𠮟:しっ 責:せき", 2},
      {"empty surface moves nothing", "東:とう", "", "", "x", true, ":x", 0},
      // 京 is found at index 3, not at 1 where the joined lengths were taken: the cut and the
      // check both go by the entry found.
      {"piece checked against the key its search finds", "東:とう 西:きょう 南:なん 京:きょう", "",
       "東京", "とうきょう", true, "東:とう 京:きょう", 4},
      {"piece cut by the key its search finds", "東:とう 西:さい 南:なん 京:きょう", "", "東京",
       "とうさい", true, "東京:とうさい", 1},
      // The second 学 is found further on than the split stands, so 校 reads past the end. Its
      // pieces cannot all be checked, so the word stays whole.
      {"split that runs off the key table keeps the word whole",
       "小:しょう 学:がく 校:こう 学:まな", "学", "学学校", "がくまなこう", true,
       "学学校:がくまなこう", 2},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReadingTable table;
    FillKeys(table, c.keys);
    if (*c.seek) table.GetKanjiAry(ToU32(c.seek));
    table.SetKanjiAry(ToU32(c.surface), ToU32(c.reading), c.mono);
    EXPECT_EQ(Entries(table), c.entries);
    EXPECT_EQ(table.tKeyNum(), c.key_num);
  }
}

// A word's first piece may start voiced only where a word of kanji or kana stands right before
// it, as the second part of a compound (山 + 小屋 やま + ごや); at the start of the text, or
// after a mark, it stays whole.
TEST(SetKanjiAryTest, FirstPieceVoicedAfterAWordOnly) {
  struct Case {
    const char* before;  // surface:reading of the entry before the word, "" for none
    const char* entries;
  } cases[] = {
      {"山:やま", "山:やま 小:ご 屋:や"},
      {"の:の", "の:の 小:ご 屋:や"},
      {"", "小屋:ごや"},
      {"「:「", "「:「 小屋:ごや"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ReadingTable table;
    FillKeys(table, "小:こ 屋:や");
    const std::string before = c.before;
    if (!before.empty()) {
      const size_t colon = before.find(':');
      table.SetKanjiAry(ToU32(before.substr(0, colon)), ToU32(before.substr(colon + 1)), false);
    }
    table.SetKanjiAry(U"小屋", U"ごや", true);
    EXPECT_EQ(Entries(table), c.entries);
  }
}

TEST(SetKanjiAryTest, SameWordTwiceUsesTheNextOccurrence) {
  ReadingTable table;
  FillKeys(table, "東:とう 京:きょう 東:ひがし");
  table.SetKanjiAry(U"東京", U"とうきょう", true);
  table.SetKanjiAry(U"東", U"ひがし", true);
  EXPECT_EQ(Entries(table), "東:とう 京:きょう 東:ひがし");
  EXPECT_EQ(table.tKeyNum(), 3);
}

TEST(GetKanjiAryTest, SearchesForwardFromTheKeyNumber) {
  ReadingTable table;
  FillKeys(table, "人:ひと 日:ひ 人:じん");
  table.GetKanjiAry(U"日");
  ASSERT_EQ(table.tKeyNum(), 1);
  table.GetKanjiAry(U"月");
  EXPECT_EQ(table.tKeyNum(), 1);
  table.GetKanjiAry(U"人");
  EXPECT_EQ(table.tKeyNum(), 2);
  table.GetKanjiAry(U"日");  // entries behind tKeyNum are never looked at
  EXPECT_EQ(table.tKeyNum(), 2);
}

TEST(SetKanjiKeyAryTest, DropsOnlyTheSeparator) {
  ReadingTable table;
  table.SetKanjiKeyAry(U"/", U"/");
  table.SetKanjiKeyAry(U"/", U"すらっしゅ");
  table.SetKanjiKeyAry(U"漢字", U"かんじ");
  table.SetKanjiKeyAry(U"//", U"");
  ASSERT_EQ(table.tKanjiKey().size(), 2u);
  EXPECT_EQ(table.tKanjiKey()[0], U"漢字");
  EXPECT_EQ(table.tKanjiKey()[1], U"//");
  EXPECT_EQ(table.tFuriganaKey().size(), 2u);
}

TEST(ReadingTableTest, ClearKeysResetsTheKeyNumber) {
  ReadingTable table;
  FillKeys(table, "東:とう");
  table.SetKanjiAry(U"東", U"とう", true);
  table.SetKanjiAry(U"東", U"ひがし", true);
  ASSERT_EQ(table.tKeyNum(), 2);
  table.ClearKeys();
  EXPECT_EQ(table.tKeyNum(), 0);
  EXPECT_TRUE(table.tKanjiKey().empty());
  EXPECT_EQ(table.tKanji().size(), 2u);  // the reading table is not the key table's
  table.ClearReadings();
  EXPECT_TRUE(table.tKanji().empty());
  EXPECT_TRUE(table.tFurigana().empty());
}

}  // namespace
}  // namespace sorane
