#include "engine/fixed_readings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/grade_rules.h"
#include "reading/text.h"

namespace sorane {
namespace {

TEST(FixedReadingsTest, SpansBecomeWordsInTextOrder) {
  const Sentence sentence("明日は東京タワーへ");
  const std::vector<FixedReading> fixed = {
      {3, 8, U"とうきょうタワー"},  // katakana in the reading is taken as hiragana
      {0, 2, U"あす"},
      {1, 4, U"すはと"},  // overlaps the first kept: left out
      {8, 8, U"へ"},      // empty
      {8, 10, U"へへ"},   // past the end
      {2, 3, U""},        // no reading
  };
  std::vector<FixedWord> words = FixedWordsOf(sentence, fixed);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].begin, 0u);
  EXPECT_EQ(words[0].end, 6u);
  EXPECT_EQ(words[0].entry.surface, "明日");
  EXPECT_EQ(words[0].entry.reading, U"あす");
  EXPECT_EQ(words[0].entry.grade_mask, GradeMaskOf(U'明') | GradeMaskOf(U'日'));
  EXPECT_EQ(words[1].begin, 9u);
  EXPECT_EQ(words[1].end, 24u);
  EXPECT_EQ(words[1].entry.surface, "東京タワー");
  EXPECT_EQ(words[1].entry.reading, U"とうきょうたわー");
  EXPECT_EQ(words[1].entry.parts,
            (std::vector<ReadingPart>{{U"東京", U"とうきょう"}, {U"タワー", U"たわー"}}));
}

TEST(FixedReadingsTest, WordsWithoutKanjiAreGradedLikeKatakana) {
  const Sentence sentence("ＡＢＣとすし");
  std::vector<FixedWord> words =
      FixedWordsOf(sentence, std::vector<FixedReading>{{0, 3, U"えーびーしー"}, {4, 6, U"すし"}});
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].entry.grade_mask, kEveryGrade);
  EXPECT_EQ(words[1].entry.grade_mask, 0u);  // read as written: no ruby
}

}  // namespace
}  // namespace sorane
