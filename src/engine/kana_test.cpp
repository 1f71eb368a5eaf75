/*
 * Checks the kana conversions and the character classes on fixed inputs, mostly the edge cases
 * where a character belongs to one class but not to a similar one.
 */
#include "engine/kana.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(KanaTest, ToHiragana) {
  // ヵ and ヶ are converted although IsKatakana rejects them, so that class alone cannot select what
  // to convert. ｱﾞ has no voiced letter to join into, so its mark comes out separately as ゛.
  struct Case {
    const char* name;
    std::u32string in, want;
  } cases[] = {
      {"katakana", U"タワー", U"たわー"},
      {"vu and small ke", U"ヴヵヶ", U"ゔゕゖ"},
      {"no hiragana form", U"ヷ", U"ヷ"},
      {"half-width with voicing", U"ｶﾞｷﾞﾊﾟｱ", U"がぎぱあ"},
      {"half-width mark alone", U"ｱﾞ", U"あ゛"},
      {"others stay", U"漢字abc。", U"漢字abc。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToHiragana(c.in), c.want);
  }
}

TEST(KanaTest, KunreiRoman) {
  // A っ with no consonant after it is written t: あっ gives at.
  struct Case {
    std::u32string in;
    std::string want;
  } cases[] = {
      {U"かんじ", "kanzi"},    {U"まじり", "maziri"}, {U"しゃしん", "syasin"},
      {U"ちょっと", "tyotto"}, {U"つづく", "tuzuku"}, {U"ふじ", "huzi"},
      {U"きんえん", "kin'en"}, {U"こんや", "kon'ya"}, {U"がっこう", "gakkou"},
      {U"たわー", "tawa-"},    {U"ぢゃ", "zya"},      {U"を", "o"},
      {U"あっ", "at"},         {U"x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(KunreiRoman(c.in), c.want);
  }
}

TEST(KanaTest, Classes) {
  EXPECT_TRUE(IsKanjiLike(U'漢'));
  EXPECT_TRUE(IsKanjiLike(U'々'));
  EXPECT_TRUE(IsKanjiLike(U'ヶ'));
  EXPECT_TRUE(IsIdeograph(U'\U00020B9F'));  // 𠮟
  EXPECT_FALSE(IsIdeograph(U'々'));
  EXPECT_FALSE(IsKatakana(U'ヶ'));
  EXPECT_TRUE(IsKatakana(U'ｱ'));
  EXPECT_FALSE(IsKatakana(U'ー'));
  EXPECT_TRUE(IsKanaRunChar(U'ー'));
  EXPECT_FALSE(IsHiragana(U'ア'));
}

}  // namespace
}  // namespace sorane
