#include "engine/fixed_readings.h"

#include <algorithm>

#include "engine/word_reader.h"

namespace sorane {

std::vector<FixedWord> FixedWordsOf(const Sentence& text, std::span<const FixedReading> fixed) {
  std::vector<FixedWord> words;
  if (fixed.empty()) return words;
  const size_t chars = text.size();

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
    word.begin = text.ByteOf(f->begin);
    word.end = text.ByteOf(f->end);
    DescribeSettledWord(text.Utf8Of(f->begin, f->end), f->reading, word.entry);
    word.entry.origin = ReadingOrigin::kUserDictionary;  // the caller's word is never reviewed
  }
  return words;
}

}  // namespace sorane
