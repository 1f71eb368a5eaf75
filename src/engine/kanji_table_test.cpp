#include "engine/kanji_table.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(KanjiTableTest, GradeCountsOfTheSchoolAllocation) {
  const int want[] = {80, 160, 200, 202, 193, 191};
  int jouyou = 0;
  for (int grade = 1; grade <= 6; ++grade) {
    SCOPED_TRACE(grade);
    EXPECT_EQ(KanjiCountOfGrade(grade), want[grade - 1]);
    jouyou += KanjiCountOfGrade(grade);
  }
  jouyou += KanjiCountOfGrade(8);
  EXPECT_EQ(jouyou, 2136);
}

TEST(KanjiTableTest, GradesAndReadings) {
  EXPECT_EQ(KanjiGrade(U'一'), 1);
  EXPECT_EQ(KanjiGrade(U'字'), 1);
  EXPECT_EQ(KanjiGrade(U'漢'), 3);
  EXPECT_EQ(KanjiGrade(U'般'), 8);
  EXPECT_EQ(KanjiGrade(U'\U00020B9F'), 8);  // 𠮟, jouyou outside the BMP
  EXPECT_EQ(KanjiGrade(U'あ'), 0);
  EXPECT_EQ(KanjiCompoundReading(U'学'), U"がく");
  EXPECT_EQ(KanjiCompoundReading(U'日'), U"にち");
  EXPECT_EQ(KanjiCompoundReading(U'畑'), U"はた");  // no on reading: the kun stem
  EXPECT_EQ(KanjiCompoundReading(U'あ'), U"");
}

}  // namespace
}  // namespace sorane
