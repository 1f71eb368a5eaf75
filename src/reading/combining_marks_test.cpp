/*
 * Runs the mark test, the selector test and the two cluster functions over small tables of code
 * points and texts. The cluster results rest on IsCombiningMark, so a wrong answer in the first
 * test can also show in the last.
 */
#include "reading/combining_marks.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

// U+02FF and U+0300, then U+309A and U+309B, stand on either side of the bounds where
// IsCombiningMark returns early; the values above U+A66F reach the range search.
TEST(CombiningMarks, GeneralCategoryM) {
  struct Case {
    const char* name;
    char32_t c;
    bool mark;
  } cases[] = {
      {"acute accent", 0x0301, true},
      {"first combining diacritic", 0x0300, true},
      {"Latin letter before them", 0x02FF, false},
      {"combining voicing mark", 0x3099, true},
      {"combining semi-voicing mark", 0x309A, true},
      {"spacing voicing mark", 0x309B, false},
      {"half-width voicing mark", 0xFF9E, false},
      {"Devanagari vowel sign (Mc)", 0x093E, true},
      {"enclosing circle (Me)", 0x20DD, true},
      {"variation selector 1", 0xFE00, true},
      {"variation selector 16", 0xFE0F, true},
      {"ideographic variation selector", 0xE0100, true},
      {"last ideographic variation selector", 0xE01EF, true},
      {"kanji", U'東', false},
      {"kanji beyond the BMP", 0x20B9F, false},
      {"katakana", U'カ', false},
      {"ASCII", U'a', false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCombiningMark(c.c), c.mark) << c.name;
}

TEST(CombiningMarks, VariationSelectors) {
  EXPECT_TRUE(IsVariationSelector(0xFE00));
  EXPECT_TRUE(IsVariationSelector(0xE0100));
  // An accent is a combining mark but no selector, so the two tests are not interchangeable.
  EXPECT_FALSE(IsVariationSelector(0x0301));
  EXPECT_FALSE(IsVariationSelector(0xFE10));
}

TEST(CombiningMarks, Clusters) {
  struct Case {
    const char* name;
    std::u32string text;
    size_t at, length;
  } cases[] = {
      {"plain character", U"東京", 0, 1},
      {"kanji with an accent", U"東\u0301京", 0, 2},
      {"kanji with a selector and an accent", U"葛\U000E0100\u0301飾", 0, 3},
      {"a mark first stands as a character", U"\u0301東", 0, 1},
      {"mark after a space belongs to it", U" \u0301", 0, 2},
      {"past the end", U"東", 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ClusterLength(c.text, c.at), c.length) << c.name;
  // Four characters make three clusters here, and five make three in the next line, because a mark
  // after a character adds nothing to the count.
  EXPECT_EQ(ClusterCount(U"葛\U000E0100飾区"), 3u);
  EXPECT_EQ(ClusterCount(U"カ\u3099イト\u3099"), 3u);
  EXPECT_EQ(ClusterCount(U""), 0u);
}

}  // namespace
}  // namespace sorane
