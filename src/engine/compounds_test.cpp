/*
 * Tests MatchCompounds on bare byte spans, with no dictionary: words and tokens are half-open
 * ranges in one text, and a lambda stands in for the reading checks. Expected matches are first
 * word, end word and token index, so {2, 4, 2} means words 2 and 3 taken by token 2.
 */
#include "engine/compounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorane {
namespace {

TEST(CompoundsTest, ChoosesTokensThatCoverWholeShortWords) {
  // Short words of 金曜日までに: 金曜 | 日 | まで | に (bytes).
  const std::vector<TextSpan> words = {{0, 6}, {6, 9}, {9, 15}, {15, 18}};
  // Accepts everything, so the spans alone decide the table below.
  auto any = [](const CompoundMatch&) { return true; };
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
      {"the first of those at one place", {{0, 18}, {0, 9}, {9, 18}}, {{0, 4, 0}}},
      {"one that fits after one that cuts", {{0, 12}, {0, 9}}, {{0, 2, 1}}},
      {"overlapping: the leftmost wins", {{0, 9}, {6, 15}}, {{0, 2, 0}}},
      {"no tokens", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchCompounds(words, c.tokens, any), c.want) << c.name;
  }
  // Without words there is no place to start from, whatever the tokens.
  EXPECT_TRUE(MatchCompounds({}, std::vector<TextSpan>{{0, 3}}, any).empty());
}

TEST(CompoundsTest, TokensNotAcceptedMakeWayForTheNext) {
  const std::vector<TextSpan> words = {{0, 6}, {6, 9}, {9, 15}, {15, 18}};
  // Ordered by begin, as the matcher needs, since it never steps back to an earlier token. After
  // {0, 9} is taken it goes on at byte 9, which skips {6, 15}.
  const std::vector<TextSpan> tokens = {{0, 18}, {0, 9}, {6, 15}, {9, 18}};
  // Refusing the whole text leaves 金曜日, then まで + に.
  auto not_whole = [](const CompoundMatch& m) { return m.token != 0; };
  EXPECT_EQ(MatchCompounds(words, tokens, not_whole),
            (std::vector<CompoundMatch>{{0, 2, 1}, {2, 4, 3}}));
  // Refusing every token that begins at the first word goes on from the second.
  auto not_first = [](const CompoundMatch& m) { return m.first != 0; };
  // From byte 6 the token {6, 15} covers words 1 and 2; {9, 18} is then passed over, as the next
  // word begins at 15.
  EXPECT_EQ(MatchCompounds(words, tokens, not_first), (std::vector<CompoundMatch>{{1, 3, 2}}));
}

}  // namespace
}  // namespace sorane
