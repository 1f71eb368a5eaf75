#include "command/ruby_lists.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

// Enters the pairs in order, as the surfaces must spell the item text from its start. Each word
// goes in whole, so a row's `mono` flag acts only in BuildRubyLists and not on the table.
ReadingTable Table(const std::vector<std::pair<const char*, const char*>>& pairs) {
  ReadingTable table;
  for (const auto& [surface, reading] : pairs) {
    table.SetKanjiAry(ToU32(surface), ToU32(reading), /*mono=*/false);
  }
  return table;
}

// The four expected texts run in parallel: the n-th entry of each describes the n-th ruby. Both
// `start` and `end` are inclusive, and each entry is followed by a comma, so no ruby at all gives
// empty texts.
struct ListsCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> table;
  bool kana, alpha, mono;
  const char* start;
  const char* end;
  const char* reading;
  const char* kind;
};

void ExpectLists(const ListsCase& c) {
  SCOPED_TRACE(c.name);
  const RubyListTexts lists =
      FormatRubyLists(BuildRubyLists(Table(c.table), c.kana, c.alpha, c.mono));
  EXPECT_EQ(lists.start, c.start);
  EXPECT_EQ(lists.end, c.end);
  EXPECT_EQ(lists.reading, c.reading);
  EXPECT_EQ(lists.kind, c.kind);
}

TEST(BuildRubyListsTest, Cases) {
  const std::vector<std::pair<const char*, const char*>> tower = {
      {"東京", "とうきょう"}, {"タワー", "たわー"}, {"へ", "へ"}, {"行", "い"}, {"く", "く"}};
  const ListsCase cases[] = {
      {"kana on, mono off", tower, true, false, false, "1,3,4,5,7,", "2,3,4,5,7,",
       "とうきょう,た,わ,ー,い,", "g,m,m,m,g,"},
      {"kana on, mono on", tower, true, false, true, "1,3,4,5,7,", "2,3,4,5,7,",
       "とうきょう,た,わ,ー,い,", "g,m,m,m,m,"},
      // The katakana entry adds nothing but still moves the position by 3, so 行 is at 7.
      {"kana off, mono off", tower, false, false, false, "1,7,", "2,7,", "とうきょう,い,", "g,g,"},
      {"empty table", {}, true, true, true, "", "", "", ""},
      {"every entry equal to its reading",
       {{"は", "は"}, {"、", "、"}},
       true,
       true,
       true,
       "",
       "",
       "",
       ""},
      {"letters on",
       {{"ABC", "ABC"}},
       false,
       true,
       false,
       "1,2,3,",
       "1,2,3,",
       "エー,ビー,シー,",
       "m,m,m,"},
      {"letters off", {{"ABC", "ABC"}}, false, false, false, "", "", "", ""},
      {"katakana reading shorter than its surface",
       {{"テスト", "て"}},
       true,
       false,
       false,
       "1,2,3,",
       "1,2,3,",
       "て,,,",
       "m,m,m,"},
      {"long-vowel mark first is a plain entry",
       {{"ーア", "あ"}},
       true,
       false,
       false,
       "1,",
       "2,",
       "あ,",
       "g,"},
      {"full-width letter read in kana, letter option on",
       {{"Ａ", "えー"}},
       false,
       true,
       false,
       "1,",
       "1,",
       "エー,",
       "m,"},
      {"full-width letter read in kana, letter option off",
       {{"Ａ", "えー"}},
       true,
       false,
       true,
       "",
       "",
       "",
       ""},
      {"character outside the BMP is one position",
       {{"𠮟", "しか"}, {"る", "る"}, {"人", "ひと"}},
       false,
       false,
       true,
       "1,3,",
       "1,3,",
       "しか,ひと,",
       "m,m,"},
      // Combining marks belong to the character before them: no ruby of their own, inside
      // the base of that character's ruby, every position still counted.
      {"katakana with combining voicing marks",
       {{"カ\u3099イト\u3099", "がいど"}, {"へ", "へ"}},
       true,
       false,
       false,
       "1,3,4,",
       "2,3,5,",
       "が,い,ど,",
       "g,m,g,"},
      {"a letter with an accent",
       {{"e\u0301t", "e\u0301t"}},
       false,
       true,
       false,
       "1,3,",
       "2,3,",
       "イー,ティー,",
       "g,m,"},
      {"a selector inside a base",
       {{"葛\U000E0100飾区", "かつしかく"}, {"へ", "へ"}},
       false,
       false,
       false,
       "1,",
       "4,",
       "かつしかく,",
       "g,"},
      {"a selector at the end of a one-kanji base, mono on",
       {{"辻\U000E0101", "つじ"}, {"に", "に"}},
       false,
       false,
       true,
       "1,",
       "2,",
       "つじ,",
       "m,"},
      {"empty surface covers nothing",
       {{"", "x"}, {"本", "ほん"}},
       false,
       false,
       false,
       "1,",
       "1,",
       "ほん,",
       "g,"},
  };
  for (const ListsCase& c : cases) ExpectLists(c);
}

// Half-width katakana are katakana entries; a letter with its sound mark is one letter, so no
// reading after it shifts.
TEST(BuildRubyListsTest, HalfWidthKatakana) {
  const std::vector<std::pair<const char*, const char*>> pasokon = {
      {"ノートﾊﾟｿｺﾝ", "のーとぱそこん"},
      {"で", "で"},
      {"東京", "とうきょう"},
      {"へ", "へ"},
      {"行", "い"},
      {"く", "く"}};
  // ノートﾊﾟｿｺﾝ has 8 characters but a reading of 7, because ﾊﾟ at 4-5 takes the single ぱ; ｿ then
  // takes そ at 6, and 東京 starts at 10 after で. A bare mark uses up a reading character only if
  // that is a sound mark too: in ﾞｱ read あ the reading does not move, while in ﾟｲ read ゜い the ゜ is
  // skipped so that ｲ gets い.
  const ListsCase cases[] = {
      {"ﾊﾟ is one ruby over both characters", pasokon, true, false, false, "1,2,3,4,6,7,8,10,13,",
       "1,2,3,5,6,7,8,11,13,", "の,ー,と,ぱ,そ,こ,ん,とうきょう,い,", "m,m,m,g,m,m,m,g,g,"},
      {"kana off: no ruby on half-width katakana", pasokon, false, false, false, "10,13,", "11,13,",
       "とうきょう,い,", "g,g,"},
      {"single half-width letter, kana off", {{"ｱ", "あ"}}, false, false, false, "", "", "", ""},
      {"voiced marks in the middle and at the end",
       {{"ｶﾞｲﾄﾞ", "がいど"}},
       true,
       false,
       false,
       "1,3,4,",
       "2,3,5,",
       "が,い,ど,",
       "g,m,g,"},
      {"a sound mark with no letter before it takes no ruby",
       {{"ﾞｱ", "あ"}, {"ﾟｲ", "゜い"}},
       true,
       false,
       false,
       "2,4,",
       "2,4,",
       "あ,い,",
       "m,m,"},
      {"a sound mark after a full-width letter is bare too",
       {{"ハﾟイ", "はい"}},
       true,
       false,
       false,
       "1,3,",
       "1,3,",
       "は,い,",
       "m,m,"},
  };
  for (const ListsCase& c : cases) ExpectLists(c);
}

// Full-width letters are letter entries like the ASCII ones: with the letter option each takes
// its katakana name, whatever the reading gives at its place but a letter.
TEST(BuildRubyListsTest, FullWidthLetters) {
  const ListsCase cases[] = {
      {"full-width letters",
       {{"ＡＢＣ", "ＡＢＣ"}},
       false,
       true,
       false,
       "1,2,3,",
       "1,2,3,",
       "エー,ビー,シー,",
       "m,m,m,"},
      {"letter option off", {{"ＡＢＣ", "ＡＢＣ"}}, true, false, true, "", "", "", ""},
      {"mixed with a word and ASCII letters",
       {{"Ｘ", "Ｘ"}, {"線", "せん"}, {"と", "と"}, {"Web", "Web"}},
       false,
       true,
       false,
       "1,2,4,5,6,",
       "1,2,4,5,6,",
       "エックス,せん,ダブリュー,イー,ビー,",
       "m,g,m,m,m,"},
      {"a reading in kana: the surface's letters are named",
       {{"ＤＮＡ", "でぃーえぬえー"}},
       false,
       true,
       false,
       "1,2,3,",
       "1,2,3,",
       "ディー,エヌ,エー,",
       "m,m,m,"},
      {"a reading shorter than the surface",
       {{"ＯＫ", ""}},
       false,
       true,
       false,
       "1,2,",
       "1,2,",
       "オー,ケー,",
       "m,m,"},
  };
  for (const ListsCase& c : cases) ExpectLists(c);
}

// Long-vowel marks alone, or a run of them, take no ruby whatever their reading; inside a
// katakana word each takes the reading at its place, as the other letters do.
TEST(BuildRubyListsTest, LongVowelMarks) {
  const ListsCase cases[] = {
      {"a half-width mark alone", {{"ｰ", "ー"}}, true, false, false, "", "", "", ""},
      {"alone, the kana option off", {{"ｰ", "ー"}}, false, false, true, "", "", "", ""},
      {"a run read otherwise", {{"ーー", "ああ"}}, true, true, true, "", "", "", ""},
      {"after a katakana word, a mark of its own",
       {{"カー", "かー"}, {"ｰ", "ー"}, {"行", "い"}},
       true,
       false,
       false,
       "1,2,4,",
       "1,2,4,",
       "か,ー,い,",
       "m,m,g,"},
      {"inside katakana words as before",
       {{"ﾗｰﾒﾝ", "らーめん"}, {"コーヒー", "こーひー"}},
       true,
       false,
       false,
       "1,2,3,4,5,6,7,8,",
       "1,2,3,4,5,6,7,8,",
       "ら,ー,め,ん,こ,ー,ひ,ー,",
       "m,m,m,m,m,m,m,m,"},
  };
  for (const ListsCase& c : cases) ExpectLists(c);
}

TEST(BuildRubyListsTest, MonoSplitComesOutAsPerCharacterRuby) {
  ReadingTable table;
  // The readings of 東 and 京 joined spell とうきょう, so the word entered with mono on is split into two
  // one-character entries. Each then gets its own "m" ruby, where the whole word would have given
  // one "g" ruby from 1 to 2.
  table.SetKanjiKeyAry(U"東", U"とう");
  table.SetKanjiKeyAry(U"京", U"きょう");
  table.SetKanjiAry(U"東京", U"とうきょう", true);
  table.SetKanjiAry(U"へ", U"へ", true);
  const RubyListTexts lists = FormatRubyLists(BuildRubyLists(table, false, false, true));
  EXPECT_EQ(lists.start, "1,2,");
  EXPECT_EQ(lists.end, "1,2,");
  EXPECT_EQ(lists.reading, "とう,きょう,");
  EXPECT_EQ(lists.kind, "m,m,");
}

}  // namespace
}  // namespace sorane
