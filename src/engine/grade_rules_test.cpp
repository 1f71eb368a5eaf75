/*
 * Checks which grade strings are accepted, and that bit g of a character's mask equals the direct
 * rule's answer for grade g, on a mixed sample and then across the tabled block.
 */
#include "engine/grade_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "reading/text.h"

namespace sorane {
namespace {

TEST(GradeRulesTest, GradeParsing) {
  EXPECT_EQ(ParseGrade(""), 1);
  EXPECT_EQ(ParseGrade("1"), 1);
  EXPECT_EQ(ParseGrade("8"), 8);
  EXPECT_FALSE(ParseGrade("0").has_value());
  EXPECT_FALSE(ParseGrade("9").has_value());
  EXPECT_FALSE(ParseGrade("12").has_value());
}

TEST(GradeRulesTest, GradeMaskAgreesWithTheGradeRule) {
  for (char32_t c : std::u32string(U"一字漢般薔々ヶあア\U00020B9F龘")) {
    for (int grade = 1; grade <= 8; ++grade) {
      SCOPED_TRACE(ToUtf8(std::u32string(1, c)) + " at " + std::to_string(grade));
      EXPECT_EQ((GradeMaskOf(c) >> grade) & 1, KanjiNeedsReading(c, grade) ? 1u : 0u);
    }
  }
}

TEST(GradeRulesTest, GradeMaskOfEveryCommonIdeograph) {
  // The range starts 16 characters before the table and ends 17 after it, so an off-by-one at
  // either table edge shows up.
  for (char32_t c = 0x4DF0; c <= 0xA010; ++c) {
    for (int grade = 1; grade <= 8; ++grade) {
      ASSERT_EQ((GradeMaskOf(c) >> grade) & 1, KanjiNeedsReading(c, grade) ? 1u : 0u)
          << "U+" << std::hex << static_cast<unsigned>(c) << " at " << grade;
    }
  }
}

}  // namespace
}  // namespace sorane
