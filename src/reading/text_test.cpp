/*
 * Checks that mixed text survives a round trip, that the unchecked decoder stays within malformed
 * bytes, and that invalid input comes out as U+FFFD in both directions.
 */
#include "reading/text.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(TextTest, RoundTripsEveryPlane) {
  const std::u32string text = U"a漢字𠮟ー😀";
  EXPECT_EQ(ToU32(ToUtf8(text)), text);
  // Four bytes in UTF-8 but one element in UTF-32, where no surrogate pair is needed.
  EXPECT_EQ(ToU32("𠮟").size(), 1u);
}

TEST(TextTest, WellFormedDecodingAndEncodingAgree) {
  // One character of each UTF-8 length, at the edges of each length.
  const std::u32string text = U"\u0000a\u007F\u0080\u07FF\u0800漢\uFFFF\U00010000𠮟\U0010FFFF";
  const std::string bytes = ToUtf8(text);
  ASSERT_TRUE(IsWellFormedUtf8(bytes));
  EXPECT_EQ(ToU32WellFormed(bytes), text);
  EXPECT_EQ(ToU32(bytes), text);
  std::u32string seen;
  ForEachCodePoint(bytes, [&seen](char32_t c) { seen.push_back(c); });
  EXPECT_EQ(seen, text);
  std::string appended;
  for (char32_t c : text) AppendUtf8(c, appended);
  EXPECT_EQ(appended, bytes);
}

TEST(TextTest, WellFormedDecodingStaysInsideBrokenText) {
  // A broken precondition gives some value, but never reads past the end or stops moving.
  for (std::string_view bytes : {"\xE6\xBC", "\xF0", "\x80\x80", "a\xF4\x90"}) {
    size_t pos = 0;
    int steps = 0;
    // E6 announces three bytes, but only two are there, so the decoder clamps its end and stops at
    // 2 after one step. A stray 80 is taken as the lead of a two-byte form, so 80 80 is also used
    // up in one step.
    while (pos < bytes.size()) {
      NextCodePoint(bytes, pos);
      ++steps;
    }
    EXPECT_EQ(pos, bytes.size());
    // Each step must use up at least one byte, so there can be no more steps than bytes.
    EXPECT_LE(steps, static_cast<int>(bytes.size()));
  }
}

TEST(TextTest, InvalidInput) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"lone continuation", "a\x80z"},
      {"truncated sequence", "a\xE6\xBC"},
      {"overlong slash", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsWellFormedUtf8(c.bytes));
    const std::u32string decoded = ToU32(c.bytes);
    EXPECT_NE(decoded.find(U'\uFFFD'), std::u32string::npos);
    // The replacement is itself an ordinary character, so repaired text encodes to well-formed
    // bytes.
    EXPECT_TRUE(IsWellFormedUtf8(ToUtf8(decoded)));
  }
  // A lone surrogate has no UTF-8 form; the expected bytes are those of U+FFFD.
  EXPECT_EQ(ToUtf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace sorane
