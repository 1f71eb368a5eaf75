#include "engine/context_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "reading/text.h"

namespace sorane {
namespace {

std::string Show(std::optional<std::u32string_view> reading) {
  return reading ? ToUtf8(*reading) : "(dictionary)";
}

// Each row with sentences of its own (the words around the target, as MeCab cuts them).
TEST(ContextRulesTest, WordsReadByTheWordsAroundThem) {
  struct Case {
    const char* sentence;
    const char* surface;
    Neighbours around;
    const char* want;
  } cases[] = {
      // 行っ: a destination, the means of going, an object.
      {"図書館に行った", "行っ", {"に", "助詞", "た", "助動詞", false}, "いっ"},
      {"海へ行ってみた", "行っ", {"へ", "助詞", "て", "助詞", false}, "いっ"},
      {"終点まで行った", "行っ", {"まで", "助詞", "た", "助動詞", false}, "いっ"},
      {"自転車で行った", "行っ", {"で", "助詞", "た", "助動詞", false}, "いっ"},
      {"みんなで行った", "行っ", {"で", "助詞", "た", "助動詞", false}, "いっ"},
      {"点検を行った", "行っ", {"を", "助詞", "た", "助動詞", false}, "おこなっ"},
      // With は, も, が or を earlier, で may mark where something was conducted: the
      // dictionary's choice stands.
      {"発表会は市民ホールで行った", "行っ", {"で", "助詞", "た", "助動詞", true}, "(dictionary)"},
      {"歩いて行った", "行っ", {"て", "助詞", "た", "助動詞", false}, "(dictionary)"},
      {"行ったり来たり", "行っ", {"", "", "たり", "助詞", false}, "(dictionary)"},
      // 何人: a count before a verb, か or も.
      {"教室に何人いた", "何人", {"に", "助詞", "い", "動詞", false}, "なんにん"},
      {"何人か集まった", "何人", {"", "", "か", "助詞", false}, "なんにん"},
      {"何人もの客", "何人", {"", "", "も", "助詞", false}, "なんにん"},
      {"彼は何人ですか", "何人", {"は", "助詞", "です", "助動詞", true}, "(dictionary)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_TRUE(IsReadByContext(c.surface));
    EXPECT_EQ(Show(ContextReading(c.surface, c.around)), c.want);
  }
  EXPECT_FALSE(IsReadByContext("行く"));
  EXPECT_FALSE(IsReadByContext("人"));
}

TEST(ContextRulesTest, HouseReadings) {
  EXPECT_EQ(Show(HouseReading("私", U"わたくし")), "わたし");
  EXPECT_EQ(Show(HouseReading("日本", U"にっぽん")), "にほん");
  // Another reading of the dictionary's, or another word, stands.
  EXPECT_EQ(Show(HouseReading("私", U"し")), "(dictionary)");
  EXPECT_EQ(Show(HouseReading("日本一", U"にっぽんいち")), "(dictionary)");
}

}  // namespace
}  // namespace sorane
