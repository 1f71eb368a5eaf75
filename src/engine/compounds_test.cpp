#include "engine/compounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorane {
namespace {

TEST(CompoundsTest, MatchesTokensThatCoverWholeShortWords) {
  // Short words of 金曜日までに: 金曜 | 日 | まで | に (bytes).
  const std::vector<TextSpan> words = {{0, 6}, {6, 9}, {9, 15}, {15, 18}};
  struct Case {
    const char* name;
    std::vector<TextSpan> tokens;
    std::vector<CompoundMatch> want;
  } cases[] = {
      {"one token over two words", {{0, 9}, {9, 15}, {15, 18}}, {{0, 2, 0}}},
      {"same cut as the short words", {{0, 6}, {6, 9}, {9, 18}}, {{2, 4, 2}}},
      {"token ends inside a word", {{0, 12}, {12, 18}}, {}},
      {"token starts inside a word", {{0, 3}, {3, 9}, {9, 18}}, {{2, 4, 2}}},
      {"two compounds", {{0, 9}, {9, 18}}, {{0, 2, 0}, {2, 4, 1}}},
      {"whole text", {{0, 18}}, {{0, 4, 0}}},
      {"no tokens", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchCompounds(words, c.tokens), c.want) << c.name;
  }
  EXPECT_TRUE(MatchCompounds({}, std::vector<TextSpan>{{0, 3}}).empty());
}

}  // namespace
}  // namespace sorane
