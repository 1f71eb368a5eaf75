#include "engine/review_notes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/analysis_text.h"
#include "engine/sentence_pieces.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The defaults give a plain dictionary word. Without a reading, as for に, the word can't be noted
// itself but still takes up its characters in the layout.
AnswerWord Word(const char* surface, const char* reading = "", std::vector<ReadingPart> parts = {},
                ReadingOrigin origin = ReadingOrigin::kDictionary) {
  return {ToU32(surface), ToU32(reading), std::move(parts), origin};
}

// Evidence of a word the dictionary reads otherwise, MeCab nearly so.
WordEvidence Readings(std::vector<Homograph> homographs, long word_cost = 3000) {
  WordEvidence evidence;
  evidence.homographs = std::move(homographs);
  evidence.word_cost = word_cost;
  evidence.gap.extra = 500;
  return evidence;
}

std::vector<ReviewNote> NotesOf(const std::string& sentence,
                                const std::vector<std::vector<AnswerWord>>& answers,
                                const std::vector<bool>& as_variant = {},
                                const std::vector<WordEvidence>& evidence = {}) {
  const Sentence text(sentence);
  const AnalysisText analysis(text, as_variant);
  std::vector<ReviewNote> notes;
  std::vector<long> extra(answers.size(), 200);
  AddReviewNotes(answers, extra, evidence, ReviewSettings{}, 0, analysis, notes);
  return notes;
}

TEST(ReviewNotes, Reasons) {
  struct Case {
    const char* name;
    std::string sentence;
    std::vector<std::vector<AnswerWord>> answers;
    std::vector<bool> as_variant;
    std::vector<ReviewNote> want;
    std::vector<WordEvidence> evidence = {};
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
       {{0, 3, ReviewReason::kHomograph, {{0, 1, U"おこな"}}}}},
      {"another analysis cuts the word into several and reads it otherwise",
       "日中に",
       {{Word("日中", "にっちゅう"), Word("に")},
        {Word("日", "ひ"), Word("中", "なか"), Word("に")}},
       {},
       {{0, 2, ReviewReason::kAmbiguous, {{0, 2, U"ひなか"}}}},
       {Readings({}, 7000), {}}},
      {"an analysis that cuts across the word gives no reading of it",
       "日中雨",
       {{Word("日中", "にっちゅう"), Word("雨", "う")},
        {Word("日", "ひ"), Word("中雨", "なかあめ")}},
       {},
       {}},
      {"a word of one kanji takes no reading the dictionary does not give it alone",
       "ある日",
       {{Word("ある"), Word("日", "ひ")}, {Word("ある"), Word("日", "び")}},
       {},
       {},
       {{}, Readings({{U"にち", 900}})}},
      {"the dictionary's other readings follow those of the analyses, within the margin",
       "大家だ",
       {{Word("大家", "たいか"), Word("だ")}, {Word("大家", "おおや"), Word("だ")}},
       {},
       {{0, 2, ReviewReason::kHomograph, {{0, 2, U"おおや"}, {0, 2, U"たいけ"}}}},
       {Readings({{U"おおや", 200}, {U"たいけ", 1400}, {U"おおいえ", 4000}}), {}}},
      {"the dictionary's readings list a word that scores high enough: a rare one",
       "鶫だ",
       {{Word("鶫", "つぐみ"), Word("だ")}},
       {},
       {{0, 1, ReviewReason::kHomograph, {{0, 1, U"とう"}}}},
       {Readings({{U"とう", 2500}}, 7000), {}}},
      {"and not a common one",
       "大家だ",
       {{Word("大家", "たいか"), Word("だ")}},
       {},
       {},
       {Readings({{U"おおや", 0}}), {}}},
      {"the second dictionary's reading follows the analyses'",
       "市場で",
       {{Word("市場", "しじょう"), Word("で")}, {Word("市場", "いちば"), Word("で")}},
       {},
       {{0, 2, ReviewReason::kHomograph, {{0, 2, U"いちば"}, {0, 2, U"いちじょう"}}}},
       {[] {
          WordEvidence e = Readings({{U"いちば", 100}});
          e.second_reading = U"いちじょう";
          return e;
        }(),
        {}}},
      {"beside a word of the user's the stretch another analysis cuts otherwise is given whole",
       "統一美術",
       {{Word("統", "みつる"), Word("一美", "かずみ", {}, ReadingOrigin::kUserDictionary),
         Word("術", "じゅつ")},
        {Word("統一", "とういつ"), Word("美術", "びじゅつ")}},
       {},
       {{0, 1, ReviewReason::kAmbiguous, {{0, 4, U"とういつびじゅつ"}}},
        {3, 4, ReviewReason::kAmbiguous, {{0, 4, U"とういつびじゅつ"}}}}},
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
    EXPECT_EQ(NotesOf(c.sentence, c.answers, c.as_variant, c.evidence), c.want) << c.name;
}

// The score orders what each signal says: more doubtful with it than without.
TEST(ReviewNotes, ScoreWeighsEachSignal) {
  ReviewSignals plain;
  plain.origin = plain.other_origin = WordOrigin::kNative;
  plain.rarest_grade = 5;
  plain.characters = 2;
  plain.word_cost = 3000;
  plain.lattice_gap = 3000;
  struct Case {
    const char* name;
    void (*change)(ReviewSignals&);
    bool more_doubtful;
  } cases[] = {
      {"another analysis reads it as another word", [](ReviewSignals& s) { s.other_word = true; },
       true},
      {"the nearer that analysis, the more",
       [](ReviewSignals& s) {
         s.other_word = true;
         s.path_extra = 2500;
       },
       true},
      {"another analysis cuts it otherwise", [](ReviewSignals& s) { s.other_cut = true; }, true},
      {"the second dictionary reads it otherwise",
       [](ReviewSignals& s) { s.second_dictionary = true; }, true},
      {"MeCab nearly reads it otherwise", [](ReviewSignals& s) { s.lattice_gap = 100; }, true},
      {"no analysis touches it", [](ReviewSignals& s) { s.lattice_gap = kNoGap; }, false},
      {"a rare kanji", [](ReviewSignals& s) { s.rarest_grade = 11; }, true},
      {"kanji of the first school years", [](ReviewSignals& s) { s.rarest_grade = 1; }, false},
      {"a rare word", [](ReviewSignals& s) { s.word_cost = 9000; }, true},
      {"a pronoun", [](ReviewSignals& s) { s.kind = WordKind::kPronoun; }, true},
      {"a one-kanji Sino-Japanese word", [](ReviewSignals& s) { s.kind = WordKind::kSinoSingle; },
       false},
      {"a Sino-Japanese word MeCab nearly reads as a native one",
       [](ReviewSignals& s) {
         s.origin = WordOrigin::kSino;
         s.other_origin = WordOrigin::kNative;
       },
       true},
      {"a long compound", [](ReviewSignals& s) { s.characters = 4; }, false},
  };
  const double base = ReviewScore(plain);
  for (const Case& c : cases) {
    ReviewSignals changed = plain;
    c.change(changed);
    EXPECT_EQ(ReviewScore(changed) > base, c.more_doubtful) << c.name;
  }
  ReviewSignals far = plain, near = plain;
  far.other_word = near.other_word = true;
  far.path_extra = 2500;
  near.path_extra = 300;
  EXPECT_GT(ReviewScore(near), ReviewScore(far));
}

TEST(ReviewNotes, PiecesAreSentences) {
  // Ends are in bytes and include the mark: five characters and 。 at three bytes each make 18.
  EXPECT_EQ(ReviewPieceEnd("東京へ行く。大阪へ"), std::string("東京へ行く。").size());
  EXPECT_EQ(ReviewPieceEnd("はい！いいえ"), std::string("はい！").size());
  EXPECT_EQ(ReviewPieceEnd("一行目\n二行目"), std::string("一行目\n").size());
  // With no mark and a text below the chunk size, the end is that of the text.
  EXPECT_EQ(ReviewPieceEnd("終わりなし"), std::string("終わりなし").size());
  // 20000 bytes without a mark or space exceed the 16384 of a chunk, so the chunk limit has to
  // decide.
  const std::string long_text(20000, 'a');
  EXPECT_LE(ReviewPieceEnd(long_text), kChunkBytes);
}

TEST(ReviewNotes, ReasonNames) {
  EXPECT_STREQ(ReviewReasonName(ReviewReason::kUnknown), "unknown");
  EXPECT_STREQ(ReviewReasonName(ReviewReason::kVariant), "variant");
  EXPECT_STREQ(ReviewReasonName(ReviewReason::kAmbiguous), "ambiguous");
  EXPECT_STREQ(ReviewReasonName(ReviewReason::kHomograph), "homograph");
}

}  // namespace
}  // namespace sorane
