#include "engine/sentence_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

TEST(SentenceTextTest, WellFormedWithoutNul) {
  EXPECT_TRUE(IsWellFormedWithoutNul(""));
  EXPECT_TRUE(IsWellFormedWithoutNul("漢字とかな😀"));
  EXPECT_FALSE(IsWellFormedWithoutNul(std::string("漢\0字", 7)));
  EXPECT_FALSE(IsWellFormedWithoutNul("\xFF"));
  EXPECT_FALSE(IsWellFormedWithoutNul("\xE3\x81"));      // cut short
  EXPECT_FALSE(IsWellFormedWithoutNul("\xED\xA0\x80"));  // a surrogate
}

TEST(SentenceTextTest, NormalisedSentenceReplacesOneForOne) {
  EXPECT_EQ(NormaliseSentence(std::string("漢\0字", 7)), U"漢\uFFFD字");
  EXPECT_EQ(NormaliseSentence("\xFF"
                              "a\xE3\x81"),
            U"\uFFFDa\uFFFD");
}

TEST(SentenceTextTest, MayHoldKanjiLooksAtTheBytes) {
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
