#include "reading/kana.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(KanaTest, ToHiragana) {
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
  EXPECT_TRUE(IsIdeograph(U'\U00020B9F'));  // 𠮟
  EXPECT_TRUE(IsIdeograph(U'\U00031350'));  // extension H, plane 3
  EXPECT_TRUE(IsIdeograph(U'\uFA0E'));      // a compatibility ideograph with no twin
  EXPECT_FALSE(IsIdeograph(U'\U00040000'));
  for (char32_t mark : std::u32string_view(U"々〻〆〇ヵヶ")) {
    EXPECT_TRUE(IsKanjiLike(mark)) << static_cast<unsigned>(mark);
    EXPECT_FALSE(IsIdeograph(mark)) << static_cast<unsigned>(mark);
    EXPECT_FALSE(IsKatakana(mark)) << static_cast<unsigned>(mark);
  }
  EXPECT_FALSE(IsKanjiLike(U'ー'));
  EXPECT_FALSE(IsKanjiLike(U'ア'));
  EXPECT_TRUE(IsKatakana(U'ｱ'));
  EXPECT_FALSE(IsKatakana(U'ー'));
  EXPECT_TRUE(IsKanaRunChar(U'ー'));
  EXPECT_FALSE(IsHiragana(U'ア'));
}

TEST(KanaTest, KatakanaToHiragana) {
  EXPECT_EQ(KatakanaToHiragana(U'ァ'), U'ぁ');
  EXPECT_EQ(KatakanaToHiragana(U'ヶ'), U'ゖ');
  EXPECT_EQ(KatakanaToHiragana(U'ヾ'), U'ゞ');
  EXPECT_EQ(KatakanaToHiragana(U'ヷ'), U'ヷ');
  EXPECT_EQ(KatakanaToHiragana(U'ｱ'), U'ｱ');
  EXPECT_EQ(KatakanaToHiragana(U'ー'), U'ー');
}

}  // namespace
}  // namespace sorane
