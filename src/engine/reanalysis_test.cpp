#include "engine/reanalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorane {
namespace {

// A best path of one-byte words: the text's letters, each a word; upper-case letters are
// function words (anchors).
std::vector<TextWord> PathOf(const std::string& text) {
  std::vector<TextWord> words;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    TextWord& w = words.emplace_back();
    w.start = i;
    w.length = 1;
    w.feature = &text[i];
  }
  return words;
}

bool IsUpper(const TextWord& w) { return *w.feature >= 'A' && *w.feature <= 'Z'; }

TEST(ReanalysisTest, StretchesReachToTheNearestFunctionWord) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<SettledWord> settled;
    std::vector<Stretch> want;
  } cases[] = {
      {"function words on both sides", "aAbcdBe", {{2, 4}}, {{1, 6, true, true, 0, 1, true}}},
      {"next to the function words: nothing to cut again",
       "aAbcBe",
       {{2, 4}},
       {{1, 5, true, true, 0, 1, false}}},
      {"the start and end of the text", "abcd", {{1, 3}}, {{0, 4, false, false, 0, 1, true}}},
      {"the whole text", "ab", {{0, 2}}, {{0, 2, false, false, 0, 1, false}}},
      // Without a function word near, the word at the reach stays as it is.
      {"at most the reach", "abcdefghijklmn", {{6, 8}}, {{2, 12, true, true, 0, 1, true}}},
      // A settled word that cuts into words of the path always needs an analysis.
      {"cuts into words", "aAbcBe", {{2, 3}}, {{1, 5, true, true, 0, 1, true}}},
      {"two stretches that overlap become one",
       "AabcdefB",
       {{1, 3}, {4, 6}},
       {{0, 8, true, true, 0, 2, true}}},
      {"two that share a pinned word stay two",
       "AabBcdC",
       {{1, 3}, {4, 6}},
       {{0, 4, true, true, 0, 1, false}, {3, 7, true, true, 1, 2, false}}},
      // A settled word of whole words that keeps its neighbours needs no analysis.
      {"keeps its neighbours",
       "aAbcdBe",
       {{3, 5, nullptr, false}},
       {{1, 6, true, true, 0, 1, false}}},
      {"one of two asks for a new cut",
       "aAbcdeBf",
       {{2, 3, nullptr, false}, {4, 5}},
       {{1, 7, true, true, 0, 2, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextWord> words = PathOf(c.text);
    EXPECT_EQ(PlanStretches(words, c.settled, IsUpper), c.want);
  }
}

// A parser that cuts every text into words of two bytes (one for a last odd byte), except
// where a constraint says otherwise, and records what it was given.
class FakeParser : public ConstrainedParser {
 public:
  bool Parse(std::string_view text, std::span<const WordConstraint> constraints,
             std::vector<TextWord>& words) override {
    texts.emplace_back(text);
    this->constraints.assign(constraints.begin(), constraints.end());
    words.clear();
    if (fail) return false;
    size_t c = 0;
    for (size_t at = 0; at < text.size();) {
      size_t length = std::min<size_t>(2, text.size() - at);
      if (c < constraints.size() && constraints[c].begin < at + length && constraints[c].begin > at)
        length = constraints[c].begin - at;  // stop where a constraint begins
      if (c < constraints.size() && constraints[c].begin == at) length = constraints[c++].end - at;
      TextWord& w = words.emplace_back();
      w.start = at;
      w.length = length;
      w.feature = "parsed";
      at += length;
    }
    return true;
  }
  std::vector<std::string> texts;
  std::vector<WordConstraint> constraints;
  bool fail = false;
};

// The words as text, "|" between them, settled words in brackets.
std::string Show(const std::string& text, const std::vector<TextWord>& words) {
  std::string out;
  size_t done = 0;
  for (const TextWord& w : words) {
    if (w.start > done) out += "(" + text.substr(done, w.start - done) + ")";
    if (!out.empty()) out += "|";
    std::string piece = text.substr(w.start, w.length);
    out += w.settled ? "[" + piece + "]" : piece;
    done = w.start + w.length;
  }
  return out;
}

TEST(ReanalysisTest, SettledWordsAreFixedAndTheirNeighboursCutAgain) {
  WordEntry entry;
  std::vector<TextWord> scratch;
  const std::string text = "aAbcdefBg";
  FakeParser parser;
  std::vector<TextWord> words = PathOf(text);
  const std::vector<SettledWord> settled = {{3, 5, &entry}};
  Reanalyse(text, settled, IsUpper, parser, words, scratch);
  // The stretch runs from A to B; both stay as they were, the rest is the parser's.
  ASSERT_EQ(parser.texts, std::vector<std::string>{"AbcdefB"});
  EXPECT_EQ(parser.constraints,
            (std::vector<WordConstraint>{{0, 1, &text[1]}, {2, 4, nullptr}, {6, 7, &text[7]}}));
  EXPECT_EQ(Show(text, words), "a|A|b|[cd]|ef|B|g");
  EXPECT_EQ(words[3].entry, &entry);
  EXPECT_EQ(words[1].feature, &text[1]);  // the pinned word itself, not the parser's
}

TEST(ReanalysisTest, WithoutAnythingToCutAgainTheWordsAreReplaced) {
  WordEntry entry;
  std::vector<TextWord> scratch;
  const std::string text = "aAbcBd";
  FakeParser parser;
  std::vector<TextWord> words = PathOf(text);
  Reanalyse(text, std::vector<SettledWord>{{2, 4, &entry}}, IsUpper, parser, words, scratch);
  EXPECT_TRUE(parser.texts.empty());
  EXPECT_EQ(Show(text, words), "a|A|[bc]|B|d");
  EXPECT_TRUE(words[2].settled);
}

TEST(ReanalysisTest, WhenTheParserFailsTheSettledWordStillStands) {
  WordEntry entry;
  std::vector<TextWord> scratch;
  const std::string text = "aAbcdBe";
  FakeParser parser;
  parser.fail = true;
  std::vector<TextWord> words = PathOf(text);
  Reanalyse(text, std::vector<SettledWord>{{3, 5, &entry}}, IsUpper, parser, words, scratch);
  EXPECT_EQ(Show(text, words), "a|A|b|[cd]|B|e");
}

TEST(ReanalysisTest, SharedPinnedWordsComeOnce) {
  WordEntry one, two;
  std::vector<TextWord> scratch;
  const std::string text = "abCde";
  FakeParser parser;
  std::vector<TextWord> words = PathOf(text);
  Reanalyse(text, std::vector<SettledWord>{{0, 2, &one}, {3, 5, &two}}, IsUpper, parser, words,
            scratch);
  EXPECT_EQ(Show(text, words), "[ab]|C|[de]");
}

}  // namespace
}  // namespace sorane
