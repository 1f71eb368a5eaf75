// Compound words: where a second dictionary, which keeps compounds whole (IPADIC), knows as
// one word what the main analysis (UniDic's short words) cuts into several, and reads it
// otherwise than its parts together (金曜 + 日 きんよう + ひ → 金曜日 きんようび).
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/word_entry.h"
#include "engine/word_reader.h"

namespace sorane {

// A word of the second dictionary that covers the short words [first, end) exactly.
struct CompoundMatch {
  size_t first = 0;
  size_t end = 0;
  size_t token = 0;  // its index among the second dictionary's words
  bool operator==(const CompoundMatch&) const = default;
};

// Chooses among the second dictionary's words (`tokens`, ordered by where they begin, the
// preferred first among those that begin at one place) from the left: at each short word, the
// first token that begins where it begins, ends where a short word ends, covers two short
// words or more, and that `accept` takes; then on after it. A token that cuts into a short word
// is never chosen.
std::vector<CompoundMatch> MatchCompounds(std::span<const TextSpan> words,
                                          std::span<const TextSpan> tokens,
                                          const std::function<bool(const CompoundMatch&)>& accept);

// A compound word that stands for the short words [first, end) of a run.
struct CompoundWord {
  size_t first = 0;
  size_t end = 0;
  WordEntry entry;
};

// Finds the compound words of a text's analysis, for one worker: it keeps the compounds of
// each run of short words it has met (by the run's text and entries), up to a bound.
class CompoundFinder {
 public:
  // `reader` reads the main dictionary's words; the second dictionary keeps its readings in
  // feature field `compound_reading_field`.
  CompoundFinder(const WordReader& reader, size_t compound_reading_field);

  // Lists in `found`, by the index of their first short word and in text order, the compound
  // words that replace words of `words` (the analysis of `text`, which goes on to a NUL). A
  // run is a stretch of dictionary words one right after the other, none of them a function
  // word (WordEntry::function_word), with two words or more and a kanji among them; in it,
  // from the left, the longest of the second dictionary's words that starts at a kanji word
  // and ends with a later word, read otherwise than the short words together, is taken (of
  // the entries of one spelling only the likeliest). A name (名内, a place) stands only for
  // short words that begin with a name. The compounds stay valid until the next call.
  void Find(std::string_view text, std::span<const TextWord> words, DictionaryLookup& lookup,
            std::vector<std::pair<size_t, CompoundWord*>>& found);

  // Forgets the runs kept.
  void Forget() { runs_.clear(); }

 private:
  std::vector<CompoundWord>& CompoundsOfRun(std::string_view text, std::span<const TextWord> words,
                                            DictionaryLookup& lookup);

  const WordReader& reader_;
  size_t compound_reading_field_;
  std::unordered_map<std::string, std::vector<CompoundWord>> runs_;
  std::string key_;
  std::string buffer_;
  std::vector<TextSpan> word_spans_, token_spans_;
  std::vector<DictionaryToken> tokens_;
};

}  // namespace sorane
