/*
 * Checks where a chunk ends for each kind of break, using text that puts one break just inside the
 * reach and the next beyond it.
 */
#include "engine/sentence_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace sorane {
namespace {

TEST(SentencePiecesTest, ChunksEndAtABreakWithinReach) {
  const std::string kanji = "漢";  // three bytes
  // Grows to 16284 bytes, 100 short of the reach. One break after it still fits, while anything
  // after a second filler lies outside. Two fillers without a break end at 16383, the last
  // multiple of three.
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

}  // namespace
}  // namespace sorane
