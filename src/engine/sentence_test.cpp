#include "engine/sentence.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/sentence_text.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The same sentence three ways: its UTF-8, its characters and its offsets agree.
void ExpectConsistent(const Sentence& sentence) {
  EXPECT_TRUE(IsWellFormedWithoutNul(sentence.utf8()));
  EXPECT_EQ(ToU32WellFormed(sentence.utf8()), sentence.chars());
  ASSERT_EQ(sentence.begins().size(), sentence.size() + 1);
  EXPECT_EQ(sentence.ByteOf(sentence.size()), sentence.utf8().size());
  for (size_t i = 0; i < sentence.size(); ++i)
    EXPECT_EQ(sentence.Utf8Of(i, i + 1), ToUtf8(sentence.chars().substr(i, 1))) << i;
}

TEST(SentenceTest, DecodesOnceAsTheEngineReadsIt) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string chars;
  };
  const Case cases[] = {
      {"empty", "", U""},
      {"every length", "a\u00E9漢𠮟😀", U"a\u00E9漢𠮟😀"},
      {"NUL", std::string("漢\0字", 7), U"漢\uFFFD字"},
      {"stray byte",
       "\xFF"
       "a",
       U"\uFFFDa"},
      {"cut short", "a\xE3\x81", U"a\uFFFD"},
      {"surrogate", "\xED\xA0\x80字", U"\uFFFD字"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Sentence sentence(c.bytes);
    EXPECT_EQ(sentence.chars(), c.chars);
    EXPECT_EQ(sentence.chars(), NormaliseSentence(c.bytes));
    ExpectConsistent(sentence);
    if (IsWellFormedWithoutNul(c.bytes)) {
      EXPECT_EQ(sentence.utf8(), c.bytes);
    }
  }
  EXPECT_EQ(Sentence("a漢𠮟").Utf8Of(1, 3), "漢𠮟");
}

TEST(SentenceTest, FromCharactersKeepsOnlyValidOnes) {
  std::u32string chars = U"/漢/字";
  chars += char32_t{0};
  chars += char32_t{0xDC00};
  chars += char32_t{0x110000};
  const Sentence sentence(chars);
  EXPECT_EQ(sentence.chars(), U"/漢/字\uFFFD\uFFFD\uFFFD");
  ExpectConsistent(sentence);
}

}  // namespace
}  // namespace sorane
