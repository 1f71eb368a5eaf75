// Per-kanji alignment: cutting the reading of a word written in kanji into the piece each kanji
// has in it (学校 がっこう → がっ + こう), so that the per-kanji answer can give every kanji the
// reading it really takes in the word. Words read as a whole (今日 きょう) have no such cut.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer_xml.h"

namespace sorane {

// Cuts `reading` into one non-empty piece per character of `surface`, where each piece is one of
// that character's `candidates` (candidates[i] for surface[i]) or a regular sound change of it
// in its place in the word, as PiecesFitKeys accepts. Of several cuts, the one with the fewest
// changed kana wins, then the first in candidate order. Nothing when the sizes of `surface` and
// `candidates` differ, a character has no candidate, or no cut fits.
std::optional<std::vector<std::u32string>> AlignKanjiReadings(
    std::u32string_view surface, std::u32string_view reading,
    std::span<const std::vector<std::u32string_view>> candidates);

// The readings a character of a word may take, from the kanji table: its on readings, its kun
// readings, then the noun forms of its verbs (引 ひき); 々 takes those of `before` (the character
// before it, 0 for none), ヶ and ヵ read か or こ. Empty for a character the table does not list.
std::vector<std::u32string_view> KanjiCandidates(char32_t c, char32_t before);

// AlignKanjiReadings with KanjiCandidates for every character of `surface`.
std::optional<std::vector<std::u32string>> AlignWithKanjiTable(std::u32string_view surface,
                                                               std::u32string_view reading);

// The key of every character that `words` spell, one per character, for the answer to a
// per-kanji request: the engine reads the request's characters as text, and each kanji gets the
// piece of its word's reading that AlignWithKanjiTable gives it (a one-kanji word or part: its
// whole reading). A kanji of a word read as a whole gets its compound reading, which the mono
// split then rejects, so that the word keeps one ruby; katakana get their hiragana. Characters
// without a reading get themselves.
std::vector<std::u32string> PerKanjiKeys(const std::vector<AnswerWord>& words);

}  // namespace sorane
