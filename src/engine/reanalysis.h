// Constrained re-analysis: where the engine settles a word that MeCab's best path did not give
// (a compound of the compound dictionary, a numeral with its counter, a reading the caller
// fixes), the stretch around it is analysed again with that word fixed in MeCab's lattice, so
// that its neighbours are cut in agreement with it (一日中|雨: 雨 あめ, not the suffix う that
// 日中|雨 made of it).
//
// The stretch is bounded by a word of the best path on each side that stays as it is: the
// first function word (particle, auxiliary, symbol) within a few words, else the word that
// far away, else the start or end of the text. Fixing those words too makes the analysis of
// the stretch the best path of the whole text among those that keep them: the cost of a path
// through them is the cost up to the left one (as before, for it was on the best path), plus
// the stretch, plus the cost after the right one.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/word_entry.h"

namespace sorane {

// A word the engine settles: the bytes [begin, end) of the text are one word read as `entry`
// says. With `recut` off, the words beside it are analysed again only where it cuts into words
// of the best path (a compound of whole words keeps its neighbours).
struct SettledWord {
  size_t begin = 0;
  size_t end = 0;
  WordEntry* entry = nullptr;
  bool recut = true;
};

// A word fixed in a re-analysis: the bytes [begin, end) of the text analysed are one word;
// with a feature string, that dictionary entry, else whatever entry (or unknown word) fits.
struct WordConstraint {
  size_t begin = 0;
  size_t end = 0;
  const char* feature = nullptr;
  bool operator==(const WordConstraint&) const = default;
};

// Analyses a text under constraints into its best path (MeCab, in the engine; a fake in
// tests).
class ConstrainedParser {
 public:
  virtual ~ConstrainedParser() = default;
  // Fills `words` with the best path of `text` that keeps every constraint (entries null).
  // False when the analysis fails.
  virtual bool Parse(std::string_view text, std::span<const WordConstraint> constraints,
                     std::vector<TextWord>& words) = 0;
};

// How far from a settled word a stretch reaches at most, in words of the best path, each way.
inline constexpr size_t kReanalysisReach = 4;

// One stretch of the best path to analyse again: its words [first, end), of which the first
// and the last stay as they are where `pin_first` and `pin_last` say so (else the stretch
// starts at the start of the text, or ends at its end); and the settled words
// [settled_first, settled_end) inside it. `parse` is false where each settled word covers
// whole words of the path and either nothing lies between them and the pinned words or none
// of them asks for its neighbours to be cut again.
struct Stretch {
  size_t first = 0, end = 0;
  bool pin_first = false, pin_last = false;
  size_t settled_first = 0, settled_end = 0;
  bool parse = true;
  bool operator==(const Stretch&) const = default;
};

// Tells the words a stretch may stop at (function words).
using IsAnchor = std::function<bool(const TextWord&)>;

// The stretches for `settled` (in text order, not overlapping) over the best path `words`.
std::vector<Stretch> PlanStretches(std::span<const TextWord> words,
                                   std::span<const SettledWord> settled, const IsAnchor& is_anchor);

// Rebuilds `words`, the best path of `text`, with each settled word as one word of its own
// (its entry the settled entry, `settled` set) and the words of its stretch cut again by
// `parser`; new words have no entry yet. Where the parser fails or does not keep a constraint,
// the settled word simply takes the place of the words it overlaps (pieces of words it cuts
// into are left as text between words). `scratch` is room the rebuild works in.
void Reanalyse(std::string_view text, std::span<const SettledWord> settled,
               const IsAnchor& is_anchor, ConstrainedParser& parser, std::vector<TextWord>& words,
               std::vector<TextWord>& scratch);

}  // namespace sorane
