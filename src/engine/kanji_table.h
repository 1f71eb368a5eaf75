// What the engine knows about single kanji: the school grade in which a kanji is taught and its
// on and kun readings. The data is generated at build time from KANJIDIC2 (kanji_table_gen.cpp)
// into kanji_table_data.cpp in the build folder.
#pragma once

#include <string_view>
#include <vector>

namespace sorane {

// Grade of a kanji: 1..6 taught in that elementary-school grade, 8 the other jouyou kanji, 9 and
// 10 name kanji (jinmeiyou), 0 for a character KANJIDIC2 does not grade.
int KanjiGrade(char32_t c);

// A kanji's readings in hiragana without okurigana (生 kun い, う, は, き, なま ...), each once,
// in KANJIDIC2's order, separated by " ". Kun readings KANJIDIC2 marks as suffixes only (達
// -たち, 人 -り) are not among the kun readings but apart. All empty for a character KANJIDIC2
// does not list.
struct KanjiReadings {
  std::u32string_view on;
  std::u32string_view kun;
  // The forms its verb kun readings take in a compound noun whose writing leaves the okurigana
  // out (引 ひき of ひ.く in 割引, 立 たて of た.てる in 積立), where they are not kun readings
  // too.
  std::u32string_view noun;
  // The kun readings KANJIDIC2 gives only as a suffix (達 たち, 等 ら, 日 か), that are none of
  // the above: readings of the kanji as a word that follows another, never of a word's first
  // kanji (and 人 り only in 一人, 二人).
  std::u32string_view suffix;
};
KanjiReadings KanjiReadingsOf(char32_t c);

// The readings of a KanjiReadings list one by one: "かん けん" → {"かん", "けん"}.
std::vector<std::u32string_view> SplitReadings(std::u32string_view list);

// The reading a kanji takes in most compounds, in hiragana (学 → がく, 日 → にち): its first on
// reading, else its first kun reading. Empty when KANJIDIC2 gives none or does not list it.
std::u32string_view KanjiCompoundReading(char32_t c);

// Number of kanji of a grade (as KanjiGrade counts them) in the table.
int KanjiCountOfGrade(int grade);

}  // namespace sorane
