// Per-kanji alignment: cutting the reading of a word written in kanji into the piece each kanji
// has in it (学校 がっこう → がっ + こう), so that the per-kanji answer can give every kanji the
// reading it really takes in the word. Words read as a whole (今日 きょう) have no such cut.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reading/split_check.h"

namespace sorane {

// One kanji's part of a word's reading: the piece it has there (がっ of 学校), and the candidate
// reading that piece is or changes from (がく).
struct KanjiPiece {
  std::u32string piece;
  std::u32string key;
  bool operator==(const KanjiPiece&) const = default;
};

// Cuts `reading` into one non-empty piece per character of `surface`, where each piece is one of
// that character's `candidates` (candidates[i] for surface[i]) or a regular sound change of it
// in its place in the word, as PiecesFitKeys accepts with `outer`, the kana around the word
// ({} for a word on its own). Of several cuts, the one with the fewest changed kana wins, then
// the first in candidate order. Nothing when the sizes of `surface` and `candidates` differ, a
// character has no candidate, or no cut fits.
std::optional<std::vector<KanjiPiece>> AlignKanjiReadings(
    std::u32string_view surface, std::u32string_view reading,
    std::span<const std::vector<std::u32string_view>> candidates, PieceContext outer = {});

// The readings a character of a word may take, from the kanji table: its on readings, its kun
// readings, then the noun forms of its verbs (引 ひき), and with `as_suffix` (a one-kanji word
// that follows another: 達 of 子供|達) its suffix readings (たち); 々 takes those of `before`
// (the character before it, 0 for none), ヶ and ヵ read か or こ. Empty for a character the
// table does not list.
std::vector<std::u32string_view> KanjiCandidates(char32_t c, char32_t before,
                                                 bool as_suffix = false);

// AlignKanjiReadings with KanjiCandidates for every character of `surface`, surface[i] as a
// suffix where `suffixes[i]` is set (a one-kanji short word of a compound: 達 of 姉達 あね +
// たち).
std::optional<std::vector<KanjiPiece>> AlignWithKanjiTable(
    std::u32string_view surface, std::u32string_view reading, PieceContext outer = {},
    std::span<const unsigned char> suffixes = {});

}  // namespace sorane
