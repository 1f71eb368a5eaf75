#include "reading/combining_marks.h"

#include <algorithm>

namespace sorane {
namespace marks_data {

// Defined in the generated combining_marks_data.cpp, sorted, not overlapping.
struct MarkRange {
  char32_t first, last;
};
extern const std::size_t kMarkRangeCount;
extern const MarkRange kMarkRanges[];

}  // namespace marks_data

bool IsCombiningMark(char32_t c) {
  // No mark lies below the combining diacritics at U+0300, nor between the kana voicing marks
  // and U+A66F (kana and the CJK ideographs); the generator checks the second.
  if (c < 0x300 || (c > 0x309A && c < 0xA66F)) return false;
  const marks_data::MarkRange* end = marks_data::kMarkRanges + marks_data::kMarkRangeCount;
  const marks_data::MarkRange* it =
      std::upper_bound(marks_data::kMarkRanges, end, c,
                       [](char32_t v, const marks_data::MarkRange& r) { return v < r.first; });
  return it != marks_data::kMarkRanges && c <= (it - 1)->last;
}

size_t ClusterLength(std::u32string_view text, size_t at) {
  if (at >= text.size()) return 0;
  size_t end = at + 1;
  while (end < text.size() && IsCombiningMark(text[end])) ++end;
  return end - at;
}

size_t ClusterCount(std::u32string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); at += ClusterLength(text, at)) ++count;
  return count;
}

}  // namespace sorane
