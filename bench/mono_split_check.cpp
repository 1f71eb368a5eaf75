// How well the per-kanji readings serve the mono-ruby split: for words read kanji by kanji the
// joined per-kanji readings must be as long as the word's reading (the split is taken), for
// words read as a whole they must not be (the word keeps one ruby). Prints each case and the
// share decided right.
//
// Usage: sorane_mono_split_check   (dictionary: $SORANE_MECAB_DICDIR, else UniDic, else IPADIC)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/answer_reader_testing.h"
#include "engine/furigana_engine.h"
#include "engine/kanji_table.h"
#include "reading/text.h"

int main() {
  std::string error;
  auto engine = sorane::FuriganaEngine::OpenFromEnvironment(&error);
  if (!engine) {
    std::fprintf(stderr, "sorane_mono_split_check: %s\n", error.c_str());
    return 1;
  }
  struct Case {
    const char* word;
    bool per_kanji;  // read kanji by kanji
  } cases[] = {
      // read kanji by kanji
      {"東京", true},
      {"学校", true},
      {"図書館", true},
      {"電話", true},
      {"新聞", true},
      {"大学", true},
      {"先生", true},
      {"会社", true},
      {"世界", true},
      {"時間", true},
      {"音楽", true},
      {"天気", true},
      {"勉強", true},
      {"電車", true},
      {"日本語", true},
      {"自動車", true},
      {"結婚", true},
      {"病院", true},
      {"教室", true},
      {"料理", true},
      // read as a whole
      {"今日", false},
      {"大人", false},
      {"部屋", false},
      {"果物", false},
      {"眼鏡", false},
      {"明日", false},
      {"昨日", false},
      {"一人", false},
      {"二人", false},
      {"時計", false},
      {"上手", false},
      {"下手", false},
      {"景色", false},
      {"土産", false},
      {"紅葉", false},
      {"梅雨", false},
      {"七夕", false},
      {"相撲", false},
      {"風邪", false},
      {"田舎", false},
  };
  int right = 0, total = 0;
  for (const Case& c : cases) {
    std::string reading;
    if (auto pairs = sorane::testing::ReadAnswerPairs(engine->Answer(c.word, ""))) {
      for (const auto& p : *pairs) reading += p.second;
    }
    std::string joined;
    for (char32_t k : sorane::ToU32(c.word))
      joined += sorane::ToUtf8(sorane::KanjiCompoundReading(k));
    bool split = sorane::ToU32(joined).size() == sorane::ToU32(reading).size();
    bool ok = split == c.per_kanji;
    right += ok;
    ++total;
    std::printf("%-4s %s: word %s, per kanji %s -> %s\n", ok ? "ok" : "MISS", c.word,
                reading.c_str(), joined.c_str(), split ? "split" : "kept whole");
  }
  std::printf("mono-ruby length test: %d of %d words decided right (%.0f%%)\n", right, total,
              100.0 * right / total);
  return 0;
}
