#include "reading/kana_removal.h"

#include <gtest/gtest.h>

#include "reading/text.h"

namespace sorane {
namespace {

TEST(DelkanaTest, Examples) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"ひらがな", ""},
      {"カタカナ", ""},
      {"ABC１２３", ""},
      {"漢字かな", "漢字"},
      {"送り仮名", "送仮名"},
      {"「東京」、大阪。", "「東京」大阪"},
      {"コーヒー", ""},
      {"ヴァイオリン", "ヴ"},
      {"3ヶ月", "ヶ月"},
      {"人々", "人々"},
      {"今日は 晴れ！", "今日 晴！"},
      {"𠮟られる", "𠮟"},
      {"ｱｲｳ", "ｱｲｳ"},  // the removal lists hold no half-width katakana
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToUtf8(Delkana(ToU32(c.text))), c.expected);
  }
}

}  // namespace
}  // namespace sorane
