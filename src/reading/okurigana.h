// Okurigana alignment: cutting a word that mixes kanji and kana into its kanji runs and kana
// runs, with the word's reading split among them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

// One run of a word: its characters as written and the part of the reading that belongs to it.
struct ReadingPart {
  std::u32string surface;
  std::u32string reading;
  bool operator==(const ReadingPart&) const = default;
};

// Splits `surface` into kanji runs and kana runs and gives each its part of `reading`
// (hiragana). A kana run must meet its own kana in the reading (katakana compared as hiragana);
// each kanji run takes a non-empty part, the shortest that lets the rest fit (思い出す: 思/おも,
// い, 出/だ, す). Returns nothing when the word does not mix kanji and kana, holds any other
// character, or when the reading cannot be aligned.
std::optional<std::vector<ReadingPart>> AlignOkurigana(std::u32string_view surface,
                                                       std::u32string_view reading);

}  // namespace sorane
