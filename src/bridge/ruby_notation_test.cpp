#include "bridge/ruby_notation.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(RubyNotationTest, ParseNotatedLine) {
  struct Case {
    const char* name;
    std::u32string line;
    std::u32string text;
    std::vector<NotatedRuby> rubies;
  };
  const Case cases[] = {
      {"plain", U"東京タワー", U"東京タワー", {}},
      {"with bar", U"｜漢字《かんじ》を", U"漢字を", {{0, 2, U"かんじ", true}}},
      {"bar over kana and letters",
       U"｜ABCかな《えーびーしー》",
       U"ABCかな",
       {{0, 5, U"えーびーしー", true}}},
      {"without bar takes the kanji run",
       U"かな大東京《だいとうきょう》",
       U"かな大東京",
       {{2, 5, U"だいとうきょう", false}}},
      {"kanji marks",
       U"一ヶ月《いっかげつ》人々《ひとびと》",
       U"一ヶ月人々",
       {{0, 3, U"いっかげつ", false}, {3, 5, U"ひとびと", false}}},
      {"other kanji marks",
       U"三ヵ国《さんかこく》時〻《じじ》",
       U"三ヵ国時〻",
       {{0, 3, U"さんかこく", false}, {3, 5, U"じじ", false}}},
      {"outside the basic plane", U"𠮟《しか》る", U"𠮟る", {{0, 1, U"しか", false}}},
      {"the kanji run holds the marks after its kanji",
       U"の葛\U000E0100飾\u0301《かつしか》",
       U"の葛\U000E0100飾\u0301",
       {{1, 5, U"かつしか", false}}},
      {"a mark after kana is no kanji", U"か\u3099《が》", U"か\u3099《が》", {}},
      {"run stops at the ruby before",
       U"｜日本《にほん》語《ご》",
       U"日本語",
       {{0, 2, U"にほん", true}, {2, 3, U"ご", false}}},
      {"no kanji before", U"カナ《かな》", U"カナ《かな》", {}},
      {"empty reading", U"漢字《》", U"漢字《》", {}},
      {"unclosed reading", U"漢字《かんじ", U"漢字《かんじ", {}},
      {"reading holding a bar", U"｜東京《とう｜きょう》", U"｜東京《とう｜きょう》", {}},
      {"reading holding an opening", U"漢《か《ん》", U"漢《か《ん》", {}},
      {"lone bar", U"｜東京", U"｜東京", {}},
      {"empty base", U"｜《よみ》", U"｜《よみ》", {}},
      {"later bar wins", U"｜｜東京《とうきょう》", U"｜東京", {{1, 3, U"とうきょう", true}}},
      {"stray closing stays", U"東京《とうきょう》》", U"東京》", {{0, 2, U"とうきょう", false}}},
      {"base may hold a closing", U"｜a》b《c》", U"a》b", {{0, 3, U"c", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NotatedLine parsed = ParseNotatedLine(c.line);
    EXPECT_EQ(parsed.text, c.text);
    EXPECT_EQ(parsed.rubies, c.rubies);
    // What was read is written back unchanged.
    EXPECT_EQ(RenderNotatedLine(parsed, false), c.line);
  }
}

TEST(RubyNotationTest, RenderAddsBarsWhereNeeded) {
  struct Case {
    const char* name;
    NotatedLine line;
    bool all_bars;
    std::u32string expected;
  };
  const Case cases[] = {
      {"all bars", {U"漢字を", {{0, 2, U"かんじ", false}}}, true, U"｜漢字《かんじ》を"},
      {"bare ruby after a kanji gets a bar",
       {U"日本東京", {{0, 1, U"ひ", true}, {2, 4, U"とうきょう", false}}},
       false,
       U"｜日《ひ》本｜東京《とうきょう》"},
      {"a base with a selector stays bare",
       {U"の葛\U000E0100飾", {{1, 4, U"かつしか", false}}},
       false,
       U"の葛\U000E0100飾《かつしか》"},
      {"bare ruby after a kanji's mark gets a bar",
       {U"東\u0301京", {{2, 3, U"きょう", false}}},
       false,
       U"東\u0301｜京《きょう》"},
      {"bare ruby right after a ruby stays bare",
       {U"日本語", {{0, 2, U"にほん", true}, {2, 3, U"ご", false}}},
       false,
       U"｜日本《にほん》語《ご》"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RenderNotatedLine(c.line, c.all_bars), c.expected);
  }
}

}  // namespace
}  // namespace sorane
