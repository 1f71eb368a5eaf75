#include "engine/unknown_words.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(UnknownWords, ReadingsFromKanji) {
  struct Case {
    const char* name;
    std::u32string word, after, reading;
  } cases[] = {
      {"one kanji alone: its first on reading", U"懼", U"", U"く"},
      {"one kanji before a particle: not okurigana", U"懼", U"は", U"く"},
      {"two kanji: on readings", U"捲毛", U"", U"けんもう"},
      {"okurigana after the word: the kun reading that takes it", U"懼", U"れる", U"おそ"},
      {"inflected okurigana", U"叱", U"った", U"しか"},
      {"okurigana inside the word", U"叱る", U"", U"しかる"},
      {"a variant reads as its standard form", U"\U00020B9F", U"られた", U"しか"},
      {"っ between on readings before a k sound", U"学校", U"", U"がっこう"},
      {"っ and p before an h sound", U"発表", U"", U"はっぴょう"},
      {"no っ before a voiced sound", U"学院", U"", U"がくいん"},
      {"々 repeats the kanji before it", U"懼々", U"", U"くく"},
      {"katakana become hiragana", U"懼カ", U"", U"くか"},
      {"a character that is neither kanji nor kana", U"懼a", U"", U""},
      {"a kanji without readings in the table", U"\U0002A6A5", U"", U""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadingFromKanji(c.word, c.after), c.reading) << c.name;
}

}  // namespace
}  // namespace sorane
