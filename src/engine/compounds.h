// Compound words: where a second dictionary, which keeps compounds whole (IPADIC), knows as
// one word what the main analysis (UniDic's short words) cuts into several.
#pragma once

#include <cstddef>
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

// The second dictionary's words (`tokens`, in text order) that begin where a short word begins
// and end where a short word ends, covering two short words or more; in text order. A token
// that cuts into a short word matches nothing.
std::vector<CompoundMatch> MatchCompounds(std::span<const TextSpan> words,
                                          std::span<const TextSpan> tokens);

}  // namespace sorane
