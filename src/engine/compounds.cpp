#include "engine/compounds.h"

namespace sorane {

std::vector<CompoundMatch> MatchCompounds(std::span<const TextSpan> words,
                                          std::span<const TextSpan> tokens) {
  std::vector<CompoundMatch> matches;
  size_t w = 0;
  for (size_t t = 0; t < tokens.size(); ++t) {
    const TextSpan& token = tokens[t];
    while (w < words.size() && words[w].begin < token.begin) ++w;
    if (w == words.size()) break;
    if (words[w].begin != token.begin) continue;
    size_t last = w;
    while (last < words.size() && words[last].end < token.end) ++last;
    if (last == words.size() || words[last].end != token.end || last == w) continue;
    matches.push_back({w, last + 1, t});
    w = last + 1;
  }
  return matches;
}

}  // namespace sorane
