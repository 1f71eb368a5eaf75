// Readings the caller fixes for one request: spans of the sentence that are one word each
// with a given reading (the user's reading dictionary, a correction), answered as such and
// fixed in MeCab's lattice so that the words around them are cut in agreement.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sentence.h"
#include "engine/word_entry.h"

namespace sorane {

// A word the caller settles: the characters [begin, end) of the sentence (Sentence::chars) are
// one word read `reading` (hiragana; katakana is taken as hiragana).
struct FixedReading {
  size_t begin = 0;
  size_t end = 0;
  std::u32string reading;
  bool operator==(const FixedReading&) const = default;
};

// A fixed reading as the engine uses it: bytes of the text's UTF-8, and its word.
struct FixedWord {
  size_t begin = 0;
  size_t end = 0;
  WordEntry entry;
};

// The fixed words of `fixed` (by characters of `text`) over `text`, in text order. A span that
// is empty, reaches past the text, has an empty reading or overlaps one kept before it (in order
// of `begin`) is left out. Each word gets its reading like any other (DescribeSettledWord).
std::vector<FixedWord> FixedWordsOf(const Sentence& text, std::span<const FixedReading> fixed);

}  // namespace sorane
