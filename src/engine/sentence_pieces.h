// How a sentence is cut before MeCab sees it: long runs of characters that never carry a
// reading go straight to the answer, and the rest is analysed in pieces of bounded size
// (MeCab's lattice grows with its input, and it groups a run of one character class by
// scanning the run to its end from every place in it, which is quadratic in the run).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/word_entry.h"

namespace sorane {

// The most bytes MeCab is given at once, about.
inline constexpr size_t kChunkBytes = 16 * 1024;

// Where to cut well-formed UTF-8 `text` so that the first piece is at most kChunkBytes long:
// after the last line break, else the last 。, else the last space in that reach, else at the
// last character boundary. The whole text when it is short enough. A cut that would fall
// inside one of `whole` (spans of the text in text order, kept in one piece) moves to its
// start, or to its end where it starts the text.
size_t ChunkEnd(std::string_view text, std::span<const TextSpan> whole = {});

// True for a character that never carries a reading from the engine, whatever is around it:
// neither a kanji (or a character read like one) nor a kana (ASCII, Latin, digits, spaces,
// symbols, punctuation).
bool NeverCarriesReading(char32_t c);

// A run of that many bytes or more of characters that never carry a reading skips analysis
// (but for its margins).
inline constexpr size_t kPlainRunBytes = 256;

// The bytes at each end of such a run that stay with the text beside them, so that the words
// there are analysed with the same neighbours as before.
inline constexpr size_t kPlainMarginBytes = 32;

// A stretch [begin, end) of a sentence, in bytes: analysed, or passed to the answer as it is.
struct SentencePiece {
  size_t begin = 0;
  size_t end = 0;
  bool analysed = true;
  bool operator==(const SentencePiece&) const = default;
};

// Cuts well-formed UTF-8 `text` into pieces, in order and covering it: each run of at least
// kPlainRunBytes of characters that never carry a reading becomes a piece passed on as it is,
// less a margin of about kPlainMarginBytes at each end that has text beside it (the margin
// ends after a space or line break where one lies just past kPlainMarginBytes); the rest is
// analysed. The characters of `analysed` (spans of the text in text order) count as carrying
// readings. Pieces are never empty.
std::vector<SentencePiece> CutSentence(std::string_view text,
                                       std::span<const TextSpan> analysed = {});

}  // namespace sorane
