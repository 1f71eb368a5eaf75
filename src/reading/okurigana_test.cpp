#include "reading/okurigana.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

using Parts = std::vector<ReadingPart>;

TEST(OkuriganaTest, AlignsKanjiAndKanaRuns) {
  struct Case {
    const char* name;
    std::u32string surface, reading;
    Parts want;
  } cases[] = {
      {"交じり", U"交じり", U"まじり", {{U"交", U"ま"}, {U"じり", U"じり"}}},
      {"読み書き",
       U"読み書き",
       U"よみかき",
       {{U"読", U"よ"}, {U"み", U"み"}, {U"書", U"か"}, {U"き", U"き"}}},
      {"思い出す",
       U"思い出す",
       U"おもいだす",
       {{U"思", U"おも"}, {U"い", U"い"}, {U"出", U"だ"}, {U"す", U"す"}}},
      {"言い分", U"言い分", U"いいぶん", {{U"言", U"い"}, {U"い", U"い"}, {U"分", U"ぶん"}}},
      {"渡り鳥", U"渡り鳥", U"わたりどり", {{U"渡", U"わた"}, {U"り", U"り"}, {U"鳥", U"どり"}}},
      {"裏切る", U"裏切る", U"うらぎる", {{U"裏切", U"うらぎ"}, {U"る", U"る"}}},
      {"大きい", U"大きい", U"おおきい", {{U"大", U"おお"}, {U"きい", U"きい"}}},
      {"生き生き",
       U"生き生き",
       U"いきいき",
       {{U"生", U"い"}, {U"き", U"き"}, {U"生", U"い"}, {U"き", U"き"}}},
      {"katakana run", U"ドル箱", U"どるばこ", {{U"ドル", U"どる"}, {U"箱", U"ばこ"}}},
      {"leading kana", U"お茶", U"おちゃ", {{U"お", U"お"}, {U"茶", U"ちゃ"}}},
      {"iteration mark", U"人々と", U"ひとびとと", {{U"人々", U"ひとびと"}, {U"と", U"と"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = AlignOkurigana(c.surface, c.reading);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
  }
}

TEST(OkuriganaTest, LeavesWordsItCannotCut) {
  struct Case {
    const char* name;
    std::u32string surface, reading;
  } cases[] = {
      {"kanji only", U"漢字", U"かんじ"},
      {"kana only", U"ひらがな", U"ひらがな"},
      {"kana not in the reading", U"交じり", U"まざり"},
      {"kanji run without reading", U"読み", U"み"},
      {"other characters", U"3人", U"さんにん"},
      {"latin inside", U"Ｔシャツ", U"てぃーしゃつ"},
      {"empty reading", U"送り", U""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(AlignOkurigana(c.surface, c.reading).has_value());
  }
}

}  // namespace
}  // namespace sorane
