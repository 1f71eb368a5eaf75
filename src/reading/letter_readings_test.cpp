#include "reading/letter_readings.h"

#include <gtest/gtest.h>

#include "reading/text.h"

namespace sorane {
namespace {

TEST(Alpha2kanaTest, Examples) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"A", "エー"},
      {"a", "エー"},
      {"W", "ダブリュー"},
      {"Z", "ゼット"},
      {"", ""},
      {"7", "7"},
      {"か", "か"},
      {"漢", "漢"},
      {" ", " "},
      {"Ab1", "エービー1"},
      {"x-y", "エックス-ワイ"},
      {"é", "é"},
      // Full-width letters have the names of their ASCII forms.
      {"Ａ", "エー"},
      {"ｗ", "ダブリュー"},
      {"Ｚｚ", "ゼットゼット"},
      {"Ｗｅｂ２", "ダブリューイービー２"},
      {"＠［｀｛", "＠［｀｛"},  // beside the letters in the full-width block, no letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToUtf8(Alpha2kana(ToU32(c.text))), c.expected);
  }
}

TEST(Alpha2kanaTest, EveryNameIsKatakanaWithLongVowelMark) {
  for (char32_t c = U'a'; c <= U'z'; ++c) {
    const std::u32string_view name = LetterName(c);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name, LetterName(c - U'a' + U'A'));
    EXPECT_EQ(name, LetterName(c - U'a' + U'ａ'));
    EXPECT_EQ(name, LetterName(c - U'a' + U'Ａ'));
    for (char32_t k : name) {
      EXPECT_TRUE(k >= 0x30A1 && k <= 0x30FC) << static_cast<uint32_t>(k);
    }
  }
}

}  // namespace
}  // namespace sorane
