#include "engine/reanalysis.h"

#include <algorithm>

namespace sorane {
namespace {

size_t EndOf(const TextWord& word) { return word.start + word.length; }

// The words [first, end) of the path that the settled word overlaps.
std::pair<size_t, size_t> WordsUnder(std::span<const TextWord> words, const SettledWord& word) {
  auto first = std::partition_point(words.begin(), words.end(),
                                    [&](const TextWord& w) { return EndOf(w) <= word.begin; });
  auto end = std::partition_point(first, words.end(),
                                  [&](const TextWord& w) { return w.start < word.end; });
  return {static_cast<size_t>(first - words.begin()), static_cast<size_t>(end - words.begin())};
}

// True when the settled word covers the words [first, end) exactly.
bool CoversWholeWords(std::span<const TextWord> words, const SettledWord& word, size_t first,
                      size_t end) {
  return first < end && words[first].start == word.begin && EndOf(words[end - 1]) == word.end;
}

// True when the stretch needs no analysis: each of its settled words covers whole words, and
// either every word between its pins lies under one of them or none asks for a new cut.
bool NeedsNoParse(std::span<const TextWord> words, std::span<const SettledWord> settled,
                  const Stretch& stretch) {
  size_t at = stretch.first + (stretch.pin_first ? 1 : 0);
  const size_t inner_end = stretch.end - (stretch.pin_last ? 1 : 0);
  bool recut = false, filled = true;
  for (size_t k = stretch.settled_first; k < stretch.settled_end; ++k) {
    auto [first, end] = WordsUnder(words, settled[k]);
    if (!CoversWholeWords(words, settled[k], first, end)) return false;
    recut = recut || settled[k].recut;
    filled = filled && first == at;
    at = end;
  }
  return !recut || (filled && at == inner_end);
}

}  // namespace

std::vector<Stretch> PlanStretches(std::span<const TextWord> words,
                                   std::span<const SettledWord> settled,
                                   const IsAnchor& is_anchor) {
  std::vector<Stretch> stretches;
  const size_t n = words.size();
  for (size_t k = 0; k < settled.size(); ++k) {
    auto [first, end] = WordsUnder(words, settled[k]);
    Stretch stretch{first, end, false, false, k, k + 1, true};
    // Left: the nearest function word within reach, else the word at the reach, else the start.
    if (first > 0) {
      for (size_t i = first - 1;; --i) {
        if (is_anchor(words[i]) || first - i >= kReanalysisReach) {
          stretch.first = i;
          stretch.pin_first = true;
          break;
        }
        if (i == 0) {
          stretch.first = 0;
          break;
        }
      }
    }
    // Right: the same the other way.
    stretch.end = end;
    if (end < n) {
      for (size_t j = end;; ++j) {
        if (is_anchor(words[j]) || j - end + 1 >= kReanalysisReach) {
          stretch.end = j + 1;
          stretch.pin_last = true;
          break;
        }
        if (j + 1 == n) {
          stretch.end = n;
          break;
        }
      }
    }
    // A stretch that reaches into the one before joins it, unless they only share a pinned
    // word: both keep it as it is.
    if (!stretches.empty()) {
      Stretch& last = stretches.back();
      bool share_pin = last.pin_last && stretch.pin_first && stretch.first + 1 == last.end;
      if (stretch.first < last.end && !share_pin) {
        if (stretch.end >= last.end) {
          last.end = stretch.end;
          last.pin_last = stretch.pin_last;
        }
        last.settled_end = stretch.settled_end;
        continue;
      }
    }
    stretches.push_back(stretch);
  }
  for (Stretch& stretch : stretches) stretch.parse = !NeedsNoParse(words, settled, stretch);
  return stretches;
}

namespace {

// The settled word as a word of the path, with the feature of the word it stands on.
TextWord AsWord(const SettledWord& settled, const char* feature) {
  TextWord word;
  word.start = settled.begin;
  word.length = settled.end - settled.begin;
  word.feature = feature;
  word.entry = settled.entry;
  word.settled = true;
  return word;
}

// Appends the words [first, end) of the path with each settled word of [settled_first,
// settled_end) in place of the words it overlaps.
void Splice(std::span<const TextWord> words, size_t first, size_t end,
            std::span<const SettledWord> settled, std::vector<TextWord>& out) {
  size_t at = first;
  for (const SettledWord& word : settled) {
    auto [under_first, under_end] = WordsUnder(words, word);
    under_first = std::max(under_first, at);
    for (; at < under_first; ++at) out.push_back(words[at]);
    const char* feature = under_end > under_first ? words[under_end - 1].feature : nullptr;
    out.push_back(AsWord(word, feature));
    at = std::max(at, under_end);
  }
  for (; at < end; ++at) out.push_back(words[at]);
}

// Analyses the stretch again and appends its words (but its first when `first_appended`: a
// pinned word it shares with the stretch before); false, with nothing appended, when the
// parser fails or does not keep the constraints.
bool ParseStretch(std::string_view text, std::span<const TextWord> words,
                  std::span<const SettledWord> settled, const Stretch& stretch, bool first_appended,
                  ConstrainedParser& parser, std::vector<TextWord>& out) {
  // A pinned word is the first or last word of the stretch, so it exists.
  const TextWord* left = stretch.pin_first ? &words[stretch.first] : nullptr;
  const TextWord* right = stretch.pin_last ? &words[stretch.end - 1] : nullptr;
  const size_t begin = left ? left->start : 0;
  const size_t end = right ? EndOf(*right) : text.size();
  std::vector<WordConstraint> constraints;
  if (left) constraints.push_back({0, left->length, left->feature});
  for (const SettledWord& word : settled)
    constraints.push_back({word.begin - begin, word.end - begin, nullptr});
  if (right) constraints.push_back({right->start - begin, EndOf(*right) - begin, right->feature});
  std::vector<TextWord> parsed;
  if (!parser.Parse(text.substr(begin, end - begin), constraints, parsed)) return false;
  // Every constraint must come back as one word.
  size_t c = 0;
  for (const TextWord& word : parsed) {
    if (c < constraints.size() && word.start == constraints[c].begin &&
        EndOf(word) == constraints[c].end)
      ++c;
  }
  if (c != constraints.size()) return false;
  const size_t old_size = out.size();
  if (left && !first_appended) out.push_back(*left);
  size_t next_settled = 0;
  for (size_t i = left ? 1 : 0; i < parsed.size() - (right ? 1 : 0); ++i) {
    TextWord word = parsed[i];
    word.start += begin;
    if (next_settled < settled.size() && word.start == settled[next_settled].begin &&
        EndOf(word) == settled[next_settled].end) {
      word = AsWord(settled[next_settled++], word.feature);
    }
    out.push_back(word);
  }
  if (right) out.push_back(*right);
  if (next_settled != settled.size()) {
    out.resize(old_size);
    return false;
  }
  return true;
}

}  // namespace

void Reanalyse(std::string_view text, std::span<const SettledWord> settled,
               const IsAnchor& is_anchor, ConstrainedParser& parser, std::vector<TextWord>& words,
               std::vector<TextWord>& scratch) {
  if (settled.empty()) return;
  const std::vector<Stretch> stretches = PlanStretches(words, settled, is_anchor);
  std::vector<TextWord>& out = scratch;
  out.clear();
  size_t next = 0;
  for (const Stretch& stretch : stretches) {
    for (; next < stretch.first; ++next) out.push_back(words[next]);
    // Stretches that share a pinned word: the one before has appended it.
    const bool first_appended = next > stretch.first;
    std::span<const SettledWord> inside =
        settled.subspan(stretch.settled_first, stretch.settled_end - stretch.settled_first);
    if (!stretch.parse || !ParseStretch(text, words, inside, stretch, first_appended, parser, out))
      Splice(words, next, stretch.end, inside, out);
    next = stretch.end;
  }
  for (; next < words.size(); ++next) out.push_back(words[next]);
  words.swap(out);
}

}  // namespace sorane
