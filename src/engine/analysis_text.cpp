#include "engine/analysis_text.h"

#include <algorithm>

#include "engine/kanji_forms.h"
#include "reading/combining_marks.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

bool IsVoicingMark(char32_t c) { return c == 0x3099 || c == 0x309A; }

}  // namespace

AnalysisChanges ChangesOf(const Sentence& sentence) {
  AnalysisChanges changes;
  bool first = true;
  for (char32_t c : sentence.chars()) {
    if (IsCombiningMark(c)) {
      changes.marks_or_canonical = changes.marks_or_canonical || !first;
    } else if (IsIdeograph(c)) {
      const FormKind kind = StandardFormOf(c).kind;
      changes.marks_or_canonical = changes.marks_or_canonical || kind == FormKind::kCanonical;
      changes.variants = changes.variants || kind == FormKind::kVariant;
    }
    first = false;
  }
  return changes;
}

namespace {

// The characters of the analysis text of `sentence` (AnalysisText), with for each where its
// cluster begins in the sentence and whether it differs from it or is a variant's standard form.
std::u32string AnalysisCharacters(std::u32string_view sentence, const std::vector<bool>& as_variant,
                                  std::vector<std::uint32_t>& begins, std::vector<bool>& changed,
                                  std::vector<bool>& variants) {
  std::u32string text;
  text.reserve(sentence.size());
  begins.reserve(sentence.size() + 1);
  for (size_t i = 0; i < sentence.size();) {
    const char32_t c = sentence[i];
    const size_t length = ClusterLength(sentence, i);
    char32_t analysed = c;
    bool variant = false;
    if (length > 1 && IsVoicingMark(sentence[i + 1])) {
      if (char32_t kana = ComposedKana(c, sentence[i + 1])) analysed = kana;
    } else if (IsIdeograph(c)) {
      const StandardForm form = StandardFormOf(c);
      const bool chosen = i < as_variant.size() && as_variant[i];
      if (form.kind == FormKind::kCanonical || (form.kind == FormKind::kVariant && chosen)) {
        analysed = form.standard;
        variant = form.kind == FormKind::kVariant;
      }
    }
    begins.push_back(static_cast<std::uint32_t>(i));
    changed.push_back(length > 1 || analysed != c);
    variants.push_back(variant);
    text.push_back(analysed);
    i += length;
  }
  begins.push_back(static_cast<std::uint32_t>(sentence.size()));
  return text;
}

}  // namespace

AnalysisText::AnalysisText(const Sentence& sentence, const std::vector<bool>& as_variant)
    : sentence_(sentence),
      text_(AnalysisCharacters(sentence.chars(), as_variant, begins_, changed_, variant_)) {}

size_t AnalysisText::AnalysisIndexOf(size_t sentence_index) const {
  auto it = std::upper_bound(begins_.begin(), begins_.end() - 1, sentence_index);
  return static_cast<size_t>(it - begins_.begin()) - 1;
}

bool AnalysisText::SameAsSentence(size_t begin, size_t end) const {
  return std::none_of(changed_.begin() + begin, changed_.begin() + end, [](bool c) { return c; });
}

bool AnalysisText::ReadAsVariant(size_t begin, size_t end) const {
  return std::any_of(variant_.begin() + begin, variant_.begin() + end, [](bool v) { return v; });
}

std::string_view RespellingSink::Take(size_t count, size_t* sentence_chars) {
  const size_t end = std::min(at_ + count, analysis_.size());
  const size_t from = analysis_.SentenceBegin(at_), to = analysis_.SentenceBegin(end);
  at_ = end;
  if (sentence_chars) *sentence_chars = to - from;
  return analysis_.sentence().Utf8Of(from, to);
}

void RespellingSink::Plain(std::string_view surface) {
  const size_t count = CodePointCount(surface);
  if (at_ + count <= analysis_.size() && analysis_.SameAsSentence(at_, at_ + count)) {
    at_ += count;
    sink_.Plain(surface);
    return;
  }
  sink_.Plain(Take(count));
}

void RespellingSink::Reading(WordEntry& entry) {
  const size_t count = CodePointCount(entry.surface);
  const size_t end = std::min(at_ + count, analysis_.size());
  if (end == at_ + count && analysis_.SameAsSentence(at_, end)) {
    at_ = end;
    sink_.Reading(entry);
    return;
  }
  // A copy in the sentence's spelling, rendered afresh: the entry is kept for the analysis
  // text's spelling.
  respelled_ = entry;
  respelled_.xml.clear();
  respelled_.uses = 0;
  if (analysis_.ReadAsVariant(at_, end) && respelled_.origin == ReadingOrigin::kDictionary)
    respelled_.origin = ReadingOrigin::kVariantForm;
  const std::u32string_view sentence = analysis_.sentence().chars();
  size_t part_at = at_;
  for (ReadingPart& part : respelled_.parts) {
    const size_t part_end = std::min(part_at + part.surface.size(), analysis_.size());
    const size_t from = analysis_.SentenceBegin(part_at), to = analysis_.SentenceBegin(part_end);
    part.surface.assign(sentence.substr(from, to - from));
    part_at = part_end;
  }
  size_t sentence_chars = 0;
  respelled_.surface = Take(count, &sentence_chars);
  // The cut of a compound counts the analysis text's characters.
  if (sentence_chars != count) respelled_.unit_starts = 0;
  sink_.Reading(respelled_);
}

}  // namespace sorane
