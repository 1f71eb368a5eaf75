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

TEST(KanjiTableTest, ReadingsWithoutOkuriganaAndNounForms) {
  struct Case {
    char32_t kanji;
    std::u32string_view on;
    std::u32string_view kun;
    std::u32string_view noun;
    std::u32string_view suffix;
  } cases[] = {
      // い.きる and い.かす give い once; their noun forms いき and いかし.
      {U'生', U"せい しょう", U"い う うま うまれ お は き なま な む",
       U"いき いかし いけ うみ おい はえ はやし なり なし むし", U""},
      {U'引', U"いん", U"ひ", U"ひき ひけ", U""},      // ひ.く, ひ.ける
      {U'締', U"てい", U"し", U"しまり しめ", U"じ"},  // し.まる, し.める; -じ.め
      {U'人', U"じん にん", U"ひと", U"", U"り と"},   // suffixes -り, -と apart
      {U'達', U"たつ だ", U"", U"", U"たち"},
      {U'日', U"にち じつ", U"ひ", U"", U"び か"},
      {U'手', U"しゅ ず", U"て た", U"", U""},  // prefix mark of た- dropped
      {U'畑', U"", U"はた はたけ", U"", U"ばたけ"},
      {U'\U00020B9F', U"しつ しち か", U"しか", U"しかり", U""},  // 𠮟, outside the BMP
      {U'あ', U"", U"", U"", U""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.kanji));
    EXPECT_EQ(KanjiReadingsOf(c.kanji).on, c.on);
    EXPECT_EQ(KanjiReadingsOf(c.kanji).kun, c.kun);
    EXPECT_EQ(KanjiReadingsOf(c.kanji).noun, c.noun);
    EXPECT_EQ(KanjiReadingsOf(c.kanji).suffix, c.suffix);
  }
}

TEST(KanjiTableTest, SplitReadings) {
  EXPECT_EQ(SplitReadings(U"かん けん"), (std::vector<std::u32string_view>{U"かん", U"けん"}));
  EXPECT_EQ(SplitReadings(U"ひと"), (std::vector<std::u32string_view>{U"ひと"}));
  EXPECT_TRUE(SplitReadings(U"").empty());
}

}  // namespace
}  // namespace sorane
