// The analysis text: the sentence as MeCab is given it, and the way back to the sentence's own
// characters. Combining marks (accents, variation selectors) are left out, a kana and its
// combining voicing mark become one kana, a compatibility ideograph becomes its canonical
// equivalent, and chosen variant ideographs their standard form (髙 as 高). Every character of
// the analysis text stands for one cluster of the sentence: a character and the marks after it.
// The answer is respelled from the sentence, so that its surfaces spell the sentence exactly and
// a mark stays inside the word (and the ruby) of the character it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer_words.h"
#include "engine/sentence.h"

namespace sorane {

// What a sentence holds that its analysis text changes.
struct AnalysisChanges {
  bool marks_or_canonical = false;  // combining marks after a character, compatibility ideographs
  bool variants = false;            // variant ideographs (read as their standard form on request)
  bool any() const { return marks_or_canonical || variants; }
};

// A quick look at a sentence's characters: what building its analysis text would change. Most
// text has none of these, and is analysed as it is.
AnalysisChanges ChangesOf(const Sentence& sentence);

class AnalysisText {
 public:
  // The analysis text of `sentence`. A variant ideograph is read as its standard form where
  // `as_variant` (indexed by character of the sentence; empty for none) is true at its place; a
  // compatibility ideograph always is. Pitfall: `sentence` must outlive the analysis text.
  AnalysisText(const Sentence& sentence, const std::vector<bool>& as_variant = {});
  AnalysisText(Sentence&&, const std::vector<bool>& = {}) = delete;

  // The text MeCab is given.
  const Sentence& text() const { return text_; }
  // The sentence it stands for.
  const Sentence& sentence() const { return sentence_; }
  // The number of characters of the analysis text.
  size_t size() const { return begins_.size() - 1; }

  // Where the characters [begin, end) of the analysis text stand in the sentence: from the
  // first one's cluster to the end of the last one's (its marks included).
  size_t SentenceBegin(size_t analysis_index) const { return begins_[analysis_index]; }
  // The character of the analysis text that holds sentence character `index` (its cluster).
  size_t AnalysisIndexOf(size_t sentence_index) const;

  // True when the analysis characters [begin, end) are the sentence's own, one for one.
  bool SameAsSentence(size_t begin, size_t end) const;
  // True when a character in [begin, end) was read as a variant's standard form (not counting
  // the compatibility ideographs, which are the same character).
  bool ReadAsVariant(size_t begin, size_t end) const;

 private:
  const Sentence& sentence_;
  // For each analysis character, where its cluster begins in the sentence; then the sentence's
  // size.
  std::vector<std::uint32_t> begins_;
  std::vector<bool> changed_;  // the character differs from its cluster
  std::vector<bool> variant_;  // the character is a variant's standard form
  Sentence text_;              // made with the three above, so declared after them
};

// Passes the words of an analysis of an AnalysisText on to `sink` respelled in the sentence's
// own characters: each word's surface (and each part's) becomes the clusters its characters
// stand for. A word read through a variant form is marked so (ReadingOrigin::kVariantForm).
// The words must spell the analysis text from its start.
class RespellingSink : public WordSink {
 public:
  RespellingSink(const AnalysisText& analysis, WordSink& sink) : analysis_(analysis), sink_(sink) {}
  void Plain(std::string_view surface) override;
  void Reading(WordEntry& entry) override;

 private:
  // The sentence's UTF-8 for the next `count` analysis characters, and how many characters of
  // the sentence that is.
  std::string_view Take(size_t count, size_t* sentence_chars = nullptr);

  const AnalysisText& analysis_;
  WordSink& sink_;
  size_t at_ = 0;  // analysis characters passed on so far
  WordEntry respelled_;
};

}  // namespace sorane
