#include "reading/text.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(TextTest, RoundTripsEveryPlane) {
  const std::u32string text = U"a漢字𠮟ー😀";
  EXPECT_EQ(ToU32(ToUtf8(text)), text);
  EXPECT_EQ(ToU32("𠮟").size(), 1u);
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
    EXPECT_FALSE(IsValidUtf8(c.bytes));
    const std::u32string decoded = ToU32(c.bytes);
    EXPECT_NE(decoded.find(U'\uFFFD'), std::u32string::npos);
    EXPECT_TRUE(IsValidUtf8(ToUtf8(decoded)));
  }
  EXPECT_EQ(ToUtf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace sorane
