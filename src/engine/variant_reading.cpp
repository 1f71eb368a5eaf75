#include "engine/variant_reading.h"

#include <algorithm>
#include <map>

#include "engine/kanji_forms.h"

namespace sorane {
namespace {

size_t CodePointCount(std::string_view utf8) {
  size_t count = 0;
  for (char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

}  // namespace

void VariantWordSink::Plain(std::string_view surface) {
  words_.push_back({CodePointCount(surface), false, false});
}

void VariantWordSink::Reading(WordEntry& entry) {
  words_.push_back({CodePointCount(entry.surface),
                    !entry.reading.empty() && entry.origin == ReadingOrigin::kDictionary,
                    entry.proper_noun});
}

std::vector<bool> VariantsReadAsStandard(std::span<const VariantWord> written,
                                         std::span<const VariantWord> standard,
                                         const AnalysisText& as_written) {
  const std::u32string& sentence = as_written.sentence().chars();
  std::vector<bool> as_variant(sentence.size());
  // The words as written that the dictionaries read, by where they begin.
  std::map<size_t, const VariantWord*> known;
  size_t at = 0;
  for (const VariantWord& word : written) {
    if (word.known) known.emplace(at, &word);
    at += word.length;
  }
  auto variant_at = [&](size_t i) {
    return StandardFormOf(sentence[as_written.SentenceBegin(i)]).kind == FormKind::kVariant;
  };
  at = 0;
  for (const VariantWord& word : standard) {
    const size_t begin = at, end = std::min(at + word.length, as_written.size());
    at += word.length;
    bool holds_variant = false;
    for (size_t i = begin; i < end && !holds_variant; ++i) holds_variant = variant_at(i);
    if (!holds_variant) continue;
    const auto same = known.find(begin);
    if (same != known.end() && same->second->length == end - begin &&
        (!same->second->name || word.name))
      continue;
    for (size_t i = begin; i < end; ++i) {
      if (variant_at(i)) as_variant[as_written.SentenceBegin(i)] = true;
    }
  }
  return as_variant;
}

}  // namespace sorane
