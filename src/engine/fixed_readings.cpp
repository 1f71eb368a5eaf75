#include "engine/fixed_readings.h"

#include <algorithm>

#include "engine/word_reader.h"
#include "reading/text.h"

namespace sorane {

std::vector<FixedWord> FixedWordsOf(std::string_view sentence,
                                    std::span<const FixedReading> fixed) {
  std::vector<FixedWord> words;
  if (fixed.empty()) return words;
  // Byte offsets of the sentence's code points, and one past the end.
  std::vector<size_t> offsets;
  offsets.reserve(sentence.size() + 1);
  for (size_t pos = 0; pos < sentence.size(); NextCodePoint(sentence, pos)) offsets.push_back(pos);
  offsets.push_back(sentence.size());
  const size_t chars = offsets.size() - 1;

  std::vector<const FixedReading*> order;
  for (const FixedReading& f : fixed) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(), [](const FixedReading* a, const FixedReading* b) {
    return a->begin < b->begin;
  });
  size_t kept_end = 0;
  for (const FixedReading* f : order) {
    if (f->begin >= f->end || f->end > chars || f->reading.empty() || f->begin < kept_end) continue;
    kept_end = f->end;
    FixedWord& word = words.emplace_back();
    word.begin = offsets[f->begin];
    word.end = offsets[f->end];
    DescribeSettledWord(sentence.substr(word.begin, word.end - word.begin), f->reading, word.entry);
    word.entry.origin = ReadingOrigin::kUserDictionary;  // the caller's word is never reviewed
  }
  return words;
}

}  // namespace sorane
