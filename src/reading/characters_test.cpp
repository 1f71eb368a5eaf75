#include "reading/characters.h"

#include <gtest/gtest.h>

#include <set>

namespace sorane {
namespace {

size_t Distinct(std::u32string_view s) { return std::set<char32_t>(s.begin(), s.end()).size(); }

TEST(CharactersTest, SetsHaveTheirSizesAndNoRepeats) {
  EXPECT_EQ(kKatakanaSet.size(), 81u);
  EXPECT_EQ(Distinct(kKatakanaSet), 81u);
  EXPECT_EQ(kHalfWidthKatakana.size(), 57u);
  EXPECT_EQ(Distinct(kHalfWidthKatakana), 57u);
  EXPECT_EQ(kLetterSet.size(), 52u);
  EXPECT_EQ(kFullWidthLetterSet.size(), 52u);
  EXPECT_EQ(Distinct(kFullWidthLetterSet), 52u);
  EXPECT_EQ(kRemovalHiragana.size(), 83u);
  EXPECT_EQ(kRemovalKatakana.size(), 80u);
  EXPECT_EQ(kRemovalLettersAndDigits.size(), 124u);
  std::u32string all(kRemovalHiragana);
  all += kRemovalKatakana;
  all += kRemovalLettersAndDigits;
  EXPECT_EQ(Distinct(all), 287u);
}

TEST(CharactersTest, KatakanaListDiffersFromTheSetByVuAlone) {
  std::set<char32_t> set(kKatakanaSet.begin(), kKatakanaSet.end());
  std::set<char32_t> list(kRemovalKatakana.begin(), kRemovalKatakana.end());
  set.erase(U'ヴ');
  EXPECT_EQ(set, list);
}

TEST(CharactersTest, MembershipMatchesTheListsOverTheWholeBmp) {
  size_t katakana = 0, letters = 0, removed = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    katakana += IsKatakanaSetChar(c);
    letters += IsLetterSetChar(c);
    removed += IsRemovalChar(c);
  }
  EXPECT_EQ(katakana, 81u + 57u);
  EXPECT_EQ(letters, 52u + 52u);
  EXPECT_EQ(removed, 287u);
  for (char32_t c : kKatakanaSet) EXPECT_TRUE(IsKatakanaSetChar(c));
  for (char32_t c : kLetterSet) EXPECT_TRUE(IsLetterSetChar(c));
  for (char32_t c : kFullWidthLetterSet) EXPECT_TRUE(IsLetterSetChar(c));
  for (char32_t c : kHalfWidthKatakana) {
    EXPECT_TRUE(IsKatakanaSetChar(c));
    EXPECT_FALSE(IsRemovalChar(c));
    EXPECT_EQ(IsHalfWidthKatakanaLetter(c), !IsHalfWidthSoundMark(c));
  }
  for (char32_t c : kRemovalHiragana) EXPECT_TRUE(IsRemovalChar(c));
  EXPECT_FALSE(IsKatakanaSetChar(U'\U00020B9F'));
}

TEST(CharactersTest, MembershipIsExact) {
  struct Case {
    char32_t c;
    bool katakana, letter, removed;
  };
  const Case cases[] = {
      {U'ア', true, false, true},   {U'ヴ', true, false, false},  {U'ー', false, false, true},
      {U'ヶ', false, false, false}, {U'ｱ', true, false, false},   {U'A', false, true, true},
      {U'ﾟ', true, false, false},   {U'ｰ', false, false, false},  {U'､', false, false, false},
      {U'Ａ', false, true, true},   {U'z', false, true, true},    {U'7', false, false, true},
      {U'ｚ', false, true, true},   {U'＠', false, false, false}, {U'［', false, false, false},
      {U'７', false, false, true},  {U'漢', false, false, false}, {U'、', false, false, true},
      {U'々', false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    EXPECT_EQ(IsKatakanaSetChar(c.c), c.katakana);
    EXPECT_EQ(IsLetterSetChar(c.c), c.letter);
    EXPECT_EQ(IsRemovalChar(c.c), c.removed);
  }
}

TEST(CharactersTest, LongVowelMarks) {
  EXPECT_TRUE(IsLongVowelMark(U'ー'));
  EXPECT_TRUE(IsLongVowelMark(U'ｰ'));
  for (char32_t c : {U'-', U'－', U'〜', U'―', U'ア', U'一'}) {
    EXPECT_FALSE(IsLongVowelMark(c)) << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace sorane
