#include "engine/fixed_readings.h"

#include <algorithm>

#include "engine/grade_rules.h"
#include "engine/okurigana.h"
#include "engine/sentence_text.h"
#include "reading/kana.h"

namespace sorane {

std::vector<FixedWord> FixedWordsOf(std::string_view sentence,
                                    std::span<const FixedReading> fixed) {
  std::vector<FixedWord> words;
  if (fixed.empty()) return words;
  // Byte offsets of the sentence's code points, and one past the end.
  std::vector<size_t> offsets;
  offsets.reserve(sentence.size() + 1);
  size_t at = 0;
  ForEachCodePoint(sentence, [&](char32_t c) {
    offsets.push_back(at);
    at += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  });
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
    WordEntry& entry = word.entry;
    entry.surface.assign(sentence.substr(word.begin, word.end - word.begin));
    entry.reading = ToHiragana(f->reading);
    std::u32string surface = DecodeWellFormed(entry.surface);
    bool kana = false;
    for (char32_t c : surface) {
      entry.grade_mask |= GradeMaskOf(c);
      kana = kana || IsKanaRunChar(c);
    }
    if (entry.grade_mask == 0) {
      if (entry.reading != ToHiragana(surface)) entry.grade_mask = kEveryGrade;
    } else if (kana) {
      if (auto aligned = AlignOkurigana(surface, entry.reading)) entry.parts = std::move(*aligned);
    }
  }
  return words;
}

}  // namespace sorane
