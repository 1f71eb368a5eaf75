// For tests: one engine over the usual dictionary, opened once per test binary and shared, and
// answers read back with the protocol's own walk.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/furigana_engine.h"
#include "protocol/answer_walk.h"
#include "reading/text.h"

namespace sorane::testing {

// The engine over $SORANE_MECAB_DICDIR, else UniDic, else IPADIC; a test failure (and null)
// when none opens.
inline std::shared_ptr<const FuriganaEngine> SharedEngine() {
  static const std::shared_ptr<const FuriganaEngine> engine = [] {
    auto opened = FuriganaEngine::OpenFromEnvironment();
    if (!opened) ADD_FAILURE() << opened.description();
    return std::shared_ptr<const FuriganaEngine>(std::move(*opened));
  }();
  return engine;
}

// The (surface, reading) pairs of an answer.
using ReadPairs = std::vector<std::pair<std::string, std::string>>;

// The pairs the protocol's walk (WalkAnswer) reads from `answer`; nothing when the walk
// does not end in "OK".
inline std::optional<ReadPairs> ReadAnswerPairs(const std::string& answer) {
  const WalkedAnswer walked = WalkAnswer(answer);
  if (walked.status != RequestStatus::kOK) return std::nullopt;
  ReadPairs pairs;
  for (const ReadingPair& pair : walked.pairs) {
    pairs.emplace_back(ToUtf8(pair.surface), ToUtf8(pair.reading));
  }
  return pairs;
}

// The surfaces of the pairs, joined.
inline std::string JoinSurfaces(const ReadPairs& pairs) {
  std::string out;
  for (const auto& p : pairs) out += p.first;
  return out;
}

}  // namespace sorane::testing
