/*
 * Checks the split check through both of its functions: whole words cut into pieces, and one piece
 * against its key in a chosen context. The main table writes keys and pieces as spaced UTF-8 text,
 * which is cut into owned UTF-32 words and then viewed as the spans the check takes. The later
 * tests use literals to cover unequal counts, empty keys and the effect of the kana around a word
 * or piece.
 */
#include "reading/split_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

// Cutting at whitespace can never give an empty word, so the test of empty keys below builds its
// arrays from literals instead.
std::vector<std::u32string> Words(const char* spaced) {
  std::vector<std::u32string> out;
  std::istringstream in(spaced);
  std::string word;
  while (in >> word) out.push_back(ToU32(word));
  return out;
}

// The views point into `words`, so the strings must stay alive for as long as the result is used.
std::vector<std::u32string_view> Views(const std::vector<std::u32string>& words) {
  return {words.begin(), words.end()};
}

TEST(PiecesFitKeysTest, Cases) {
  struct Case {
    // Used only in the failure trace. Rows that test a rule without naming a word leave it empty.
    const char* word;
    const char* keys;    // one key per kanji, as the per-kanji lookup gave them
    const char* pieces;  // the word's reading cut by the keys' lengths
    bool fits;
    const char* why;
  };
  // Context comes from the pieces as read, not from the keys. For 一本, the piece いっ is followed by
  // ぽ, a p sound, so ち may become っ; the piece ぽん then follows っ, so ほ may become ぽ. Neither
  // change would pass if the neighbour were taken from its key, ほん or いち.
  const Case cases[] = {
      // Words the split once cut wrongly because only the lengths were compared.
      {"二人", "に じん", "ふ たり", false, "ふ is no sound change of に"},
      {"時計", "じ けい", "と けい", false, "と is no sound change of じ"},
      {"大和", "だい わ", "やま と", false, "neither piece is its key"},
      {"埼玉", "き ぎょく", "さ いたま", false, "さ is no sound change of き"},
      {"芝居", "し きょ", "し ばい", false, "ばい is no sound change of きょ"},
      {"靴屋", "か おく", "く つや", false, "く is no sound change of か"},
      {"図書館", "ず しょ かん", "と しょ かん", false, "と is no sound change of ず"},
      {"大人", "だい じん", "おと な", false, "な has one kana, じん two"},
      // True splits.
      {"東京", "とう きょう", "とう きょう", true, "every piece is its key"},
      {"学校", "がく こう", "がっ こう", true, "く → っ before a k sound"},
      {"図書館", "と しょ かん", "と しょ かん", true, "every piece is its key"},
      {"手綱", "た つな", "た づな", true, "voicing of the first kana of a later piece"},
      {"火花", "ひ はな", "ひ ばな", true, "は → ば"},
      {"世界中", "せ かい ちゅう", "せ かい じゅう", true, "the voiced ち, written じ"},
      {"融通", "ゆう つう", "ゆう ずう", true, "the voiced つ, written ず"},
      {"鼻血", "はな ち", "はな ぢ", true, "the voiced ち, written ぢ"},
      {"一生", "いち しょう", "いっ しょう", true, "ち → っ before an s sound"},
      {"出世", "しゅつ せ", "しゅっ せ", true, "つ → っ before an s sound"},
      {"一本", "いち ほん", "いっ ぽん", true, "ち → っ before p; ほ → ぽ after っ"},
      {"日本", "にち ほん", "にっ ぽん", true, "the same two changes"},
      {"散歩", "さん ほ", "さん ぽ", true, "ほ → ぽ after ん"},
      {"六本", "ろく ほん", "ろっ ぽん", true, "く → っ before a p sound"},
      {"小屋", "こ や", "こ や", true, "every piece is its key"},
      {"現場", "げん ば", "げん ば", true, "every piece is its key"},
      // Changes outside the rules.
      {"", "か み", "が み", false, "no voicing at the start of a word"},
      {"", "ちゅう か", "じゅう か", false, "nor of ち into じ"},
      {"", "せ し", "せ じ", true, "し → じ is the voicing of し"},
      {"", "せ ち", "せ し", false, "ち is never unvoiced し"},
      {"", "あ はな", "あ ぱな", false, "は → ぱ only after っ or ん"},
      {"", "がく がく", "がく がっ", false, "no っ in the last piece"},
      {"", "がく せい", "がっ せい", false, "く → っ only before a k or p sound"},
      {"", "いち がい", "いっ がい", false, "no っ before a voiced sound"},
      {"", "ち か", "っ か", false, "a one-kana key never becomes っ"},
      {"", "とう きょう", "とお きょう", false, "only the first and last kana change"},
      {"", "しょう か", "しょう が", true, "voicing is the first kana's change, even of one kana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.pieces + ": " + c.why);
    const auto keys = Words(c.keys);
    const auto pieces = Words(c.pieces);
    // No outer context is given, so the first piece has no kana before it and the last none after
    // it. The rows that refuse が み and がく がっ rest on this.
    EXPECT_EQ(PiecesFitKeys(Views(keys), Views(pieces)), c.fits);
  }
}

// Equality alone is not enough: two empty lists agree in count and are still refused, and an empty
// key is refused even beside an identical empty piece.
TEST(PiecesFitKeysTest, CountsMustAgreeAndNoKeyIsEmpty) {
  const std::u32string_view one[] = {U"とう"};
  const std::u32string_view two[] = {U"とう", U"きょう"};
  const std::u32string_view empty_first[] = {U"", U"きょう"};
  EXPECT_FALSE(PiecesFitKeys(one, two));
  EXPECT_FALSE(PiecesFitKeys({}, {}));
  EXPECT_FALSE(PiecesFitKeys(empty_first, empty_first));
  EXPECT_TRUE(PiecesFitKeys(one, one));
}

// The same keys and pieces go from refused to accepted once `outer` supplies a kana: `before`
// serves the first piece and `after` the last. A word of one piece is both first and last.
TEST(PiecesFitKeysTest, WhatStandsAroundTheWord) {
  const std::u32string_view keys[] = {U"こ", U"や"};
  const std::u32string_view voiced[] = {U"ご", U"や"};
  EXPECT_FALSE(PiecesFitKeys(keys, voiced));
  EXPECT_TRUE(PiecesFitKeys(keys, voiced, {U'や', 0}));  // 靴屋 + 小屋, read as one run
  const std::u32string_view one[] = {U"いち"};
  const std::u32string_view geminated[] = {U"いっ"};
  EXPECT_FALSE(PiecesFitKeys(one, geminated));
  // か begins with a k sound, which lets the final ち of the key become っ.
  EXPECT_TRUE(PiecesFitKeys(one, geminated, {0, U'か'}));
}

TEST(IsKeyOrSoundChangeTest, ContextDecides) {
  // The same key and piece, accepted or not by what stands around them.
  EXPECT_FALSE(IsKeyOrSoundChange(U"ほん", U"ぽん", {U'い', 0}));
  // ぽん needs っ or ん before it, while ぼん below needs only some kana before it. That is why い admits
  // ぼん but not ぽん.
  EXPECT_TRUE(IsKeyOrSoundChange(U"ほん", U"ぽん", {U'っ', 0}));
  EXPECT_TRUE(IsKeyOrSoundChange(U"ほん", U"ぼん", {U'い', 0}));
  EXPECT_FALSE(IsKeyOrSoundChange(U"ほん", U"ぼん", {0, 0}));
  EXPECT_FALSE(IsKeyOrSoundChange(U"がく", U"がっ", {0, 0}));
  EXPECT_TRUE(IsKeyOrSoundChange(U"がく", U"がっ", {0, U'こ'}));
  EXPECT_TRUE(IsKeyOrSoundChange(U"𠮟", U"𠮟", {}));  // not kana: compared exactly
}

}  // namespace
}  // namespace sorane
