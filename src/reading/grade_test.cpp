/*
 * Takes the nine levels through each spelling and back, then checks which texts the two parsers
 * turn down.
 */
#include "reading/grade.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(GradeTest, EveryLevelRoundTripsThroughItsFormField) {
  for (int index = 0; index < Grade::kCount; ++index) {
    SCOPED_TRACE(index);
    const std::optional<Grade> grade = Grade::FromIndex(index);
    ASSERT_TRUE(grade.has_value());
    EXPECT_EQ(grade->index(), index);
    EXPECT_EQ(grade->FormField(), index == 0 ? "" : std::to_string(index));
    // Level 0 goes through the empty string here and through "0" in the next line.
    EXPECT_EQ(Grade::FromFormField(grade->FormField()), grade);
    EXPECT_EQ(Grade::FromDigit(std::to_string(index)), grade);
  }
  EXPECT_EQ(Grade(), Grade::FromIndex(0));
  EXPECT_FALSE(Grade::FromIndex(-1).has_value());
  EXPECT_FALSE(Grade::FromIndex(9).has_value());
}

// "9" is a digit but fails in FromIndex, "08" fails on its length, and so does the full-width １,
// which takes three bytes in UTF-8.
TEST(GradeTest, TextsThatAreNoLevel) {
  struct Case {
    const char* text;
    bool digit;  // a level as FromDigit reads it
    bool field;  // a level as FromFormField reads it
  };
  const Case cases[] = {
      {"", false, true},    {"0", true, false},   {"8", true, true},    {"9", false, false},
      {"08", false, false}, {"-1", false, false}, {" 1", false, false}, {"1 ", false, false},
      {"a", false, false},  {"１", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Grade::FromDigit(c.text).has_value(), c.digit);
    EXPECT_EQ(Grade::FromFormField(c.text).has_value(), c.field);
  }
}

}  // namespace
}  // namespace sorane
