#include "engine/analysis_text.h"

#include <algorithm>

#include "engine/kanji_forms.h"
#include "reading/combining_marks.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

bool IsVoicingMark(char32_t c) { return c == 0x3099 || c == 0x309A; }

size_t CodePointCount(std::string_view utf8) {
  size_t count = 0;
  for (char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

}  // namespace

AnalysisChanges ChangesOf(std::string_view sentence) {
  AnalysisChanges changes;
  bool first = true;
  ForEachCodePoint(sentence, [&](char32_t c) {
    if (IsCombiningMark(c)) {
      changes.marks_or_canonical = changes.marks_or_canonical || !first;
    } else if (IsIdeograph(c)) {
      const FormKind kind = StandardFormOf(c).kind;
      changes.marks_or_canonical = changes.marks_or_canonical || kind == FormKind::kCanonical;
      changes.variants = changes.variants || kind == FormKind::kVariant;
    }
    first = false;
  });
  return changes;
}

AnalysisText::AnalysisText(std::string_view sentence, const std::vector<bool>& as_variant)
    : sentence_(ToU32WellFormed(sentence)) {
  text_.reserve(sentence.size());
  begins_.reserve(sentence_.size() + 1);
  for (size_t i = 0; i < sentence_.size();) {
    const char32_t c = sentence_[i];
    const size_t length = ClusterLength(sentence_, i);
    char32_t analysed = c;
    bool variant = false;
    if (length > 1 && IsVoicingMark(sentence_[i + 1])) {
      if (char32_t kana = ComposedKana(c, sentence_[i + 1])) analysed = kana;
    } else if (IsIdeograph(c)) {
      const StandardForm form = StandardFormOf(c);
      const bool chosen = i < as_variant.size() && as_variant[i];
      if (form.kind == FormKind::kCanonical || (form.kind == FormKind::kVariant && chosen)) {
        analysed = form.standard;
        variant = form.kind == FormKind::kVariant;
      }
    }
    begins_.push_back(i);
    changed_.push_back(length > 1 || analysed != c);
    variant_.push_back(variant);
    AppendUtf8(analysed, text_);
    i += length;
  }
  begins_.push_back(sentence_.size());
}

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

std::string RespellingSink::Take(size_t count) {
  const size_t end = std::min(at_ + count, analysis_.size());
  const size_t from = analysis_.SentenceBegin(at_), to = analysis_.SentenceBegin(end);
  at_ = end;
  return ToUtf8(std::u32string_view(analysis_.sentence()).substr(from, to - from));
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
  const std::u32string_view sentence = analysis_.sentence();
  size_t part_at = at_;
  for (ReadingPart& part : respelled_.parts) {
    const size_t part_end = std::min(part_at + part.surface.size(), analysis_.size());
    const size_t from = analysis_.SentenceBegin(part_at), to = analysis_.SentenceBegin(part_end);
    part.surface.assign(sentence.substr(from, to - from));
    part_at = part_end;
  }
  respelled_.surface = Take(count);
  // The cut of a compound counts the analysis text's characters.
  if (CodePointCount(respelled_.surface) != count) respelled_.unit_starts = 0;
  sink_.Reading(respelled_);
}

}  // namespace sorane
