#include "engine/review_notes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/analysis_text.h"
#include "engine/sentence_pieces.h"
#include "reading/text.h"

namespace sorane {
namespace {

AnswerWord Word(const char* surface, const char* reading = "", std::vector<ReadingPart> parts = {},
                ReadingOrigin origin = ReadingOrigin::kDictionary) {
  return {ToU32(surface), ToU32(reading), std::move(parts), origin};
}

std::vector<ReviewNote> NotesOf(const std::string& sentence,
                                const std::vector<std::vector<AnswerWord>>& answers,
                                const std::vector<bool>& as_variant = {}) {
  const Sentence text(sentence);
  const AnalysisText analysis(text, as_variant);
  std::vector<ReviewNote> notes;
  AddReviewNotes(answers, 0, analysis, notes);
  return notes;
}

TEST(ReviewNotes, Reasons) {
  struct Case {
    const char* name;
    std::string sentence;
    std::vector<std::vector<AnswerWord>> answers;
    std::vector<bool> as_variant;
    std::vector<ReviewNote> want;
  } cases[] = {
      {"a dictionary reading another cut reads alike",
       "東京",
       {{Word("東京", "とうきょう")}, {Word("東", "とう"), Word("京", "きょう")}},
       {},
       {}},
      {"the same reading cut otherwise",
       "一日中",
       {{Word("一日中", "いちにちじゅう")}, {Word("一日", "いちにち"), Word("中", "じゅう")}},
       {},
       {}},
      {"built from its kanji",
       "懼",
       {{Word("懼", "く", {}, ReadingOrigin::kKanjiReadings)}},
       {},
       {{0, 1, ReviewReason::kUnknown, {}}}},
      {"read through a variant",
       "髙橋",
       {{Word("高橋", "たかはし")}},
       {true, false},
       {{0, 2, ReviewReason::kVariant, {}}}},
      {"another analysis reads a kanji part otherwise",
       "行った",
       {{Word("行った", "いった", {{U"行", U"い"}, {U"った", U"った"}})},
        {Word("行った", "おこなった", {{U"行", U"おこな"}, {U"った", U"った"}})}},
       {},
       {{0, 3, ReviewReason::kAmbiguous, {{0, 1, U"おこな"}}}}},
      {"another analysis cuts the words otherwise and reads them otherwise",
       "日中雨",
       {{Word("日中", "にっちゅう"), Word("雨", "う")},
        {Word("日", "ひ"), Word("中雨", "なかあめ")}},
       {},
       {{0, 2, ReviewReason::kAmbiguous, {{0, 3, U"ひなかあめ"}}},
        {2, 3, ReviewReason::kAmbiguous, {{0, 3, U"ひなかあめ"}}}}},
      {"the user's reading is never reviewed",
       "行った",
       {{Word("行った", "いった", {{U"行", U"い"}, {U"った", U"った"}},
              ReadingOrigin::kUserDictionary)},
        {Word("行った", "おこなった", {{U"行", U"おこな"}, {U"った", U"った"}})}},
       {},
       {}},
      {"words without kanji are not reviewed",
       "タワー",
       {{Word("タワー", "たわー")}, {Word("タ", "た"), Word("ワー", "わー")}},
       {},
       {}},
      {"positions count the sentence's own characters",
       "葛\U000E0100飾に懼",
       {{Word("葛飾", "かつしか"), Word("に"),
         Word("懼", "く", {}, ReadingOrigin::kKanjiReadings)}},
       {},
       {{4, 5, ReviewReason::kUnknown, {}}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NotesOf(c.sentence, c.answers, c.as_variant), c.want) << c.name;
}

TEST(ReviewNotes, PiecesAreSentences) {
  EXPECT_EQ(ReviewPieceEnd("東京へ行く。大阪へ"), std::string("東京へ行く。").size());
  EXPECT_EQ(ReviewPieceEnd("はい！いいえ"), std::string("はい！").size());
  EXPECT_EQ(ReviewPieceEnd("一行目\n二行目"), std::string("一行目\n").size());
  EXPECT_EQ(ReviewPieceEnd("終わりなし"), std::string("終わりなし").size());
  const std::string long_text(20000, 'a');
  EXPECT_LE(ReviewPieceEnd(long_text), kChunkBytes);
}

TEST(ReviewNotes, ReasonNames) {
  EXPECT_STREQ(ReviewReasonName(ReviewReason::kUnknown), "unknown");
  EXPECT_STREQ(ReviewReasonName(ReviewReason::kVariant), "variant");
  EXPECT_STREQ(ReviewReasonName(ReviewReason::kAmbiguous), "ambiguous");
}

}  // namespace
}  // namespace sorane
