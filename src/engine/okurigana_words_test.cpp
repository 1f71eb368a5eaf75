#include "engine/okurigana_words.h"

#include <gtest/gtest.h>

#include "reading/text.h"

namespace sorane {
namespace {

// The index over UniDic's lexicon: the kanji of a word written without some of its okurigana,
// the hiragana the text has after them, and the reading the kanji take.
TEST(OkuriganaWordsTest, ReadsKanjiByTheWordTheyWrite) {
  constexpr OkuriganaWords kVerbs = OkuriganaWords::kVerbsFirst,
                           kNouns = OkuriganaWords::kNounsFirst,
                           kVerbsOnly = OkuriganaWords::kVerbsOnly;
  struct Case {
    const char* name;
    const char* kanji;
    const char* after;
    OkuriganaWords words;
    const char* reading;  // "" for none
  } cases[] = {
      {"一段 verb, its last okurigana left out (呼び止める)", "呼止", "た", kVerbs, "よびとめ"},
      {"the text shows that okurigana", "呼止", "めた", kVerbs, "よびと"},
      {"五段 verb, inflected (立ち止まった)", "立止", "った", kVerbs, "たちどま"},
      {"五段 verb, its stem's okurigana shown", "立止", "まった", kVerbs, "たちど"},
      {"noun, all its okurigana left out (取り扱い)", "取扱", "に", kVerbs, "とりあつかい"},
      {"noun and verb of one skeleton: the verb's ending decides (取り扱う)", "取扱", "う", kVerbs,
       "とりあつか"},
      {"no ending a 一段 verb takes", "呼止", "さん", kVerbs, ""},
      {"a name reads as a verb only", "取扱", "に", kVerbsOnly, ""},
      {"before a particle the noun first", "取扱", "ない", kNouns, "とりあつかい"},
      {"no word of the index", "東京", "へ", kVerbs, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(OmittedOkuriganaReading(ToU32(c.kanji), ToU32(c.after), c.words)), c.reading)
        << c.name;
  }
}

}  // namespace
}  // namespace sorane
