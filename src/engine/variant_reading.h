// Which variant ideographs of a sentence the engine reads through their standard form: old
// forms (體, 國, 廣) and variants outside the dictionaries' character set (髙, 﨑) are read as
// their modern or standard form (kanji_forms.h) wherever the dictionaries do not know the word
// in the spelling the text has, and the spelling itself is kept. A spelling the dictionaries
// know as a word (學校 がっこう, 驛 えき, 德川 とくがわ) keeps its own reading.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "engine/analysis_text.h"
#include "engine/answer_words.h"

namespace sorane {

// A word of an analysis as the choice looks at it.
struct VariantWord {
  size_t length = 0;   // characters
  bool known = false;  // read by the dictionaries (not built from its kanji)
  bool name = false;   // a proper noun
};

// Collects the words of an analysis as VariantWords.
class VariantWordSink : public WordSink {
 public:
  explicit VariantWordSink(std::vector<VariantWord>& words) : words_(words) {}
  void Plain(std::string_view surface) override;
  void Reading(WordEntry& entry) override;

 private:
  std::vector<VariantWord>& words_;
};

// The variants to read as their standard form, by code point of the sentence of `as_written`
// (its analysis text with no variant replaced): `written` is the analysis of that text,
// `standard` that of the text with every variant replaced (each spells its text; both texts
// have one character per cluster, so their positions agree). A variant is read so unless the
// word of `standard` that holds it is one word of `written` as well, known to the dictionaries,
// and no name where the standard form's word is none: 國境 (國|境 as written, read くに +
// ざかい) is 国境 こっきょう, 實に (實 a given name, みのる) is 実に じつに, while 學校 stays the
// one word UniDic knows.
std::vector<bool> VariantsReadAsStandard(std::span<const VariantWord> written,
                                         std::span<const VariantWord> standard,
                                         const AnalysisText& as_written);

}  // namespace sorane
