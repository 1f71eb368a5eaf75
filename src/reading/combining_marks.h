// Combining marks: characters that belong to the character before them (an accent, a voicing
// mark U+3099, a variation selector that picks an ideograph's glyph). They never stand alone,
// so text is cut and ruby is set around a character and its marks together. The data is
// generated at build time from UnicodeData.txt (combining_marks_gen.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace sorane {

// True for a character of general category M (Mn, Mc, Me), the variation selectors among them.
bool IsCombiningMark(char32_t c);

// True for the variation selectors U+FE00..U+FE0F and the ideographic ones U+E0100..U+E01EF.
inline bool IsVariationSelector(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The number of characters from `text[at]` up to the next one that is not a combining mark: 1
// for a character without marks, 0 at or past the end. The character at `at` itself counts
// whatever it is, so that a mark with nothing before it stands as a character of its own.
size_t ClusterLength(std::u32string_view text, size_t at);

// The number of clusters (a character with its marks) in `text`.
size_t ClusterCount(std::u32string_view text);

}  // namespace sorane
