// What the engine knows about single kanji: the school grade in which a kanji is taught and the
// reading it takes in most compound words. The data is generated at build time from KANJIDIC2
// (kanji_table_gen.cpp) into kanji_table_data.cpp in the build folder.
#pragma once

#include <string_view>

namespace sorane {

// Grade of a kanji: 1..6 taught in that elementary-school grade, 8 the other jouyou kanji, 9 and
// 10 name kanji (jinmeiyou), 0 for a character KANJIDIC2 does not grade.
int KanjiGrade(char32_t c);

// The reading a kanji takes in most compounds, in hiragana (学 → がく, 日 → にち): the first
// on reading of KANJIDIC2, else the stem of its first kun reading. Empty when KANJIDIC2 gives
// none or does not list the character.
std::u32string_view KanjiCompoundReading(char32_t c);

// Number of kanji of a grade (as KanjiGrade counts them) in the table.
int KanjiCountOfGrade(int grade);

}  // namespace sorane
