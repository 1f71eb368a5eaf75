/*
 * Checks the byte-level shortcuts against slower or independent answers: the validator against the
 * general one plus a search for NUL, and the quick decoder against the checking one. Normalising
 * and the kanji test are held to fixed examples, the latter also to a full range of ideographs.
 */
#include "engine/sentence_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

TEST(SentenceTextTest, CleanUtf8AgreesWithTheValidator) {
  auto agree = [](const std::string& bytes) {
    // The general validator accepts NUL, so the expected answer excludes it separately.
    bool want = IsWellFormedUtf8(bytes) && bytes.find('\0') == std::string::npos;
    return IsCleanUtf8(bytes) == want;
  };
  std::vector<std::string> samples = {
      "", "abc", "漢字", "😀", std::string("a\0b", 3), "\xEF\xBF\xBF"};
  // Every one- and two-byte string, and three- and four-byte ones around the edges of the
  // lead and continuation byte ranges (overlongs, surrogates, beyond U+10FFFF, truncations).
  const int edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  for (int a = 0; a < 256; ++a) {
    samples.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) samples.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  // Trying all byte strings of these lengths would be too many. The edges suffice because
  // second-byte limits lie at 90 (leads F0 and F4) and A0 (leads E0 and ED).
  for (int lead = 0xC0; lead <= 0xFF; ++lead) {
    for (int b : edges) {
      for (int c : edges) {
        std::string three = {static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)};
        samples.push_back(three);
        for (int d : edges) samples.push_back(three + static_cast<char>(d));
      }
    }
  }
  for (const std::string& bytes : samples) {
    std::string hex;
    // Byte values are printed in decimal, since a broken sequence would be unreadable in the
    // failure message.
    for (unsigned char ch : bytes) hex += std::to_string(ch) + " ";
    ASSERT_TRUE(agree(bytes)) << hex;
    // Inside other text, a truncated sequence meets a letter instead of the end, and a wrong step
    // length would misread what follows.
    ASSERT_TRUE(agree("x" + bytes + "y")) << hex;
  }
}

TEST(SentenceTextTest, NormalisedSentenceReplacesOneForOne) {
  // The length is given because a plain literal would stop at the NUL: 3 + 1 + 3 bytes.
  EXPECT_EQ(NormaliseSentence(std::string("漢\0字", 7)), U"漢\uFFFD字");
  // The truncated pair E3 81 becomes one replacement character, not two. The literal is split so
  // that the a isn't taken into the hex escape.
  EXPECT_EQ(NormaliseSentence("\xFF"
                              "a\xE3\x81"),
            U"\uFFFDa\uFFFD");
}

TEST(SentenceTextTest, QuickDecodingOfWellFormedText) {
  for (const char* text : {"", "abc", "漢字かなカナ", "😀𠮟る", "\u00E9\u0080\uFFFF"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DecodeWellFormed(text), ToU32(text));
  }
}

TEST(SentenceTextTest, MayHoldKanjiLooksAtTheBytes) {
  // ヶ月 passes because of 月; ヶ alone is among the misses below.
  for (const char* text : {"漢", "a字", "々", "㐀", "𠮟", "ヶ月"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(MayHoldKanji(text));
  }
  for (const char* text : {"", "abc", "ひらがな", "カタカナ", "。、", "ＡＢＣ", "〆", "〇", "ヶ"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(MayHoldKanji(text));
  }
  // Every ideograph of extension A and the main block.
  for (char32_t c = 0x3400; c <= 0x9FFF; ++c)
    ASSERT_TRUE(MayHoldKanji(ToUtf8(std::u32string(1, c)))) << std::hex << unsigned(c);
}

}  // namespace
}  // namespace sorane
