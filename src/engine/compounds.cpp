#include "engine/compounds.h"

#include <algorithm>

namespace sorane {

std::vector<CompoundMatch> MatchCompounds(std::span<const TextSpan> words,
                                          std::span<const TextSpan> tokens,
                                          const std::function<bool(const CompoundMatch&)>& accept) {
  std::vector<CompoundMatch> matches;
  size_t t = 0;
  for (size_t w = 0; w < words.size();) {
    while (t < tokens.size() && tokens[t].begin < words[w].begin) ++t;
    bool chosen = false;
    for (size_t u = t; u < tokens.size() && tokens[u].begin == words[w].begin; ++u) {
      // The first short word that ends at or after the token's end.
      auto last = std::lower_bound(words.begin() + static_cast<std::ptrdiff_t>(w), words.end(),
                                   tokens[u].end,
                                   [](const TextSpan& word, size_t end) { return word.end < end; });
      if (last == words.end() || last->end != tokens[u].end) continue;
      size_t end = static_cast<size_t>(last - words.begin()) + 1;
      if (end - w < 2) continue;
      CompoundMatch match{w, end, u};
      if (!accept(match)) continue;
      matches.push_back(match);
      w = end;
      chosen = true;
      break;
    }
    if (!chosen) ++w;
  }
  return matches;
}

}  // namespace sorane
