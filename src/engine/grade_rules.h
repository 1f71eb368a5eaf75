// Which words get their reading at a school grade: the grade of a request, and the grades at
// which each kanji makes its word need a reading.
#pragma once

#include <string_view>

namespace sorane {

// True when a word gets its reading at `grade` (1..8; the level 0 of reading/grade.h counts
// as 1): at 1 any kanji does; at 2..7 a kanji taught in that school grade or later, or not
// taught at school; at 8 a kanji outside the jouyou list. Characters read like kanji that have no
// grade (々 ヶ) count at 1 only.
bool NeedsReadingAtGrade(std::u32string_view surface, int grade);

// NeedsReadingAtGrade for one character.
bool KanjiNeedsReading(char32_t c, int grade);

// The grades (bit g for grade g, 1..8) at which a character makes its word need a reading.
unsigned GradeMaskOf(char32_t c);

// Every grade, 1..8: the mask of a word that gets its reading whatever the grade (katakana).
inline constexpr unsigned kEveryGrade = 0x1FE;

}  // namespace sorane
