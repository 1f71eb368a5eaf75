#include "engine/sentence_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace sorane {
namespace {

TEST(SentencePiecesTest, ChunksEndAtABreakWithinReach) {
  const std::string kanji = "漢";  // three bytes
  std::string filler;
  while (filler.size() + kanji.size() <= kChunkBytes - 100) filler += kanji;
  struct Case {
    const char* name;
    std::string text;
    size_t want;
  } cases[] = {
      {"short text whole", "漢字を読む", std::string("漢字を読む").size()},
      {"exactly the reach", std::string(kChunkBytes, 'a'), kChunkBytes},
      {"after the line break", filler + "\n" + filler + "。" + filler, filler.size() + 1},
      {"after the sentence end", filler + "。" + filler + " " + filler, filler.size() + 3},
      {"after the space", filler + " " + filler, filler.size() + 1},
      {"at a character boundary", filler + filler, (kChunkBytes / 3) * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t end = ChunkEnd(c.text);
    EXPECT_EQ(end, c.want);
    EXPECT_LE(end, kChunkBytes);
  }
}

TEST(SentencePiecesTest, WhatNeverCarriesAReading) {
  for (char32_t c : std::u32string(U"a Z09 \t\n,.!-_@ＡＺ０é€。、「」〜♪😀\u3000")) {
    EXPECT_TRUE(NeverCarriesReading(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : std::u32string(U"漢々〆〇ヶあゝアヽｱｰーﾞ・𠮟")) {
    EXPECT_FALSE(NeverCarriesReading(c)) << static_cast<unsigned>(c);
  }
}

TEST(SentencePiecesTest, LongPlainRunsSkipAnalysisButForTheirMargins) {
  const std::string run(1000, 'a');
  const std::string spaced = [] {
    std::string s;
    while (s.size() < 1000) s += "word ";
    return s;
  }();
  const std::string short_run(kPlainRunBytes - 1, 'a');
  const size_t jp = std::string("漢字").size();  // 6
  using P = std::vector<SentencePiece>;
  struct Case {
    const char* name;
    std::string text;
    P want;
  } cases[] = {
      {"empty", "", {}},
      {"japanese only", "漢字を読む", {{0, 15, true}}},
      {"a short run stays", "漢字" + short_run + "漢字", {{0, jp + short_run.size() + jp, true}}},
      {"a run alone", run, {{0, 1000, false}}},
      {"a run after japanese keeps its first margin",
       "漢字" + run,
       {{0, jp + kPlainMarginBytes, true}, {jp + kPlainMarginBytes, jp + 1000, false}}},
      {"a run before japanese keeps its last margin",
       run + "漢字",
       {{0, 1000 - kPlainMarginBytes, false}, {1000 - kPlainMarginBytes, 1000 + jp, true}}},
      {"a run between",
       "漢字" + run + "漢字",
       {{0, jp + kPlainMarginBytes, true},
        {jp + kPlainMarginBytes, jp + 1000 - kPlainMarginBytes, false},
        {jp + 1000 - kPlainMarginBytes, jp + 1000 + jp, true}}},
      // "word " repeats every 5 bytes: the margins end after a space past the margin.
      {"margins end at spaces",
       "漢字" + spaced + "漢字",
       {{0, jp + 35, true}, {jp + 35, jp + 965, false}, {jp + 965, jp + spaced.size() + jp, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    P pieces = CutSentence(c.text);
    EXPECT_EQ(pieces, c.want);
    // In order, covering the text, never empty.
    size_t at = 0;
    for (const SentencePiece& p : pieces) {
      EXPECT_EQ(p.begin, at);
      EXPECT_LT(p.begin, p.end);
      at = p.end;
    }
    EXPECT_EQ(at, c.text.size());
  }
}

TEST(SentencePiecesTest, MarginsEndAtCharacterBoundaries) {
  // Full-width letters are three bytes each: a margin cut falls between them.
  std::string run;
  for (int i = 0; i < 200; ++i) run += "Ａ";
  std::string text = "漢" + run + "字";
  for (const SentencePiece& p : CutSentence(text)) {
    EXPECT_NE(static_cast<unsigned char>(text[p.begin]) & 0xC0, 0x80u) << p.begin;
  }
  EXPECT_EQ(CutSentence(text).size(), 3u);
}

}  // namespace
}  // namespace sorane
