// Compound words: where a second dictionary, which keeps compounds whole (IPADIC), knows as
// one word what the main analysis (UniDic's short words) cuts into several.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace sorane {

// A stretch of the analysed text, in bytes: [begin, end).
struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
};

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

}  // namespace sorane
