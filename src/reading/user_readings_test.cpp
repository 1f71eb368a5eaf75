#include "reading/user_readings.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "reading/text.h"

namespace sorane {
namespace {

// Entries written as space-separated surface:reading[:piece+piece] items.
std::string Describe(const UserReadings& readings) {
  // Entries are written in stored order, so a comparison checks their order too. Their parts are
  // not shown; PartsOfAWord covers those.
  std::string out;
  for (const UserReading& entry : readings.entries()) {
    if (!out.empty()) out += ' ';
    out += ToUtf8(entry.surface) + ":" + ToUtf8(entry.reading);
    if (!entry.pieces.empty()) {
      out += ':';
      for (size_t i = 0; i < entry.pieces.size(); ++i) {
        out += (i ? "+" : "") + ToUtf8(entry.pieces[i]);
      }
    }
  }
  return out;
}

// Pairs written as space-separated surface:reading items; a surface alone reads as itself.
std::vector<ReadingPair> Pairs(const std::string& text) {
  std::vector<ReadingPair> pairs;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    // Without a colon this is npos, so substr takes the whole item as the surface and the reading
    // is set equal to it.
    const size_t colon = item.find(':');
    const std::string surface = item.substr(0, colon);
    const std::string reading = colon == std::string::npos ? surface : item.substr(colon + 1);
    pairs.push_back({ToU32(surface), ToU32(reading)});
  }
  return pairs;
}

// The inverse of Pairs. A kana pair such as り read り prints as り alone, just as it is written in
// the tables.
std::string Describe(const std::vector<ReadingPair>& pairs) {
  std::string out;
  for (const ReadingPair& pair : pairs) {
    if (!out.empty()) out += ' ';
    out += ToUtf8(pair.surface);
    if (pair.reading != pair.surface) out += ":" + ToUtf8(pair.reading);
  }
  return out;
}

TEST(UserReadingsParseTest, GoodLines) {
  struct Case {
    const char* name;
    const char* file;
    const char* entries;
  };
  const Case cases[] = {
      {"two columns", "葉蔵\tようぞう\n", "葉蔵:ようぞう"},
      {"split column", "日本\tにほん\tに+ほん\n", "日本:にほん:に+ほん"},
      {"katakana reading becomes hiragana", "日本\tニホン\tニ+ホン\n", "日本:にほん:に+ほん"},
      {"half-width katakana reading", "日本\tﾆﾎﾝ\n", "日本:にほん"},
      {"long-vowel mark in a reading", "羅馬\tろーま\n", "羅馬:ろーま"},
      {"comments and blank lines", "# names\n\n  # indented comment\n \t\n私\tわたし\n",
       "私:わたし"},
      {"byte-order mark and CRLF", "\xEF\xBB\xBF葉蔵\tようぞう\r\n日本\tにほん\r\n",
       "葉蔵:ようぞう 日本:にほん"},
      {"no final line end", "私\tわたし", "私:わたし"},
      {"spaces around fields dropped", " 葉蔵 \t ようぞう\u3000\t よう + ぞう \n",
       "葉蔵:ようぞう:よう+ぞう"},
      {"an empty split column is none", "日本\tにほん\t\n", "日本:にほん"},
      {"later line for the same surface applies", "日本\tにっぽん\n日本\tにほん\n", "日本:にほん"},
      {"kanji and kana", "取り扱い\tとりあつかい\n", "取り扱い:とりあつかい"},
      {"character outside the BMP", "𠮟る\tしかる\n", "𠮟る:しかる"},
      {"marks read as kanji", "一ヶ月\tいっかげつ\n", "一ヶ月:いっかげつ"},
  };
  for (const Case& c : cases) {
    UserReadingProblems problems;
    const UserReadings readings = UserReadings::Parse(c.file, &problems);
    EXPECT_EQ(Describe(readings), c.entries) << c.name;
    EXPECT_TRUE(problems.empty()) << c.name;
  }
}

TEST(UserReadingsParseTest, BadLinesAreSkippedAndReported) {
  struct Case {
    const char* name;
    const char* line;
    UserReadingFault fault;
  };
  std::string long_line = "日本\t";
  for (int i = 0; i < 300; ++i) long_line += "に";
  const Case cases[] = {
      {"no tab", "日本 にほん", UserReadingFault::kNoTab},
      {"longer than 256 characters", long_line.c_str(), UserReadingFault::kTooLong},
      {"four columns", "日本\tにほん\tに+ほん\tx", UserReadingFault::kTooManyColumns},
      {"empty surface", "\tにほん", UserReadingFault::kEmptySurface},
      {"surface of spaces", " \u3000\tにほん", UserReadingFault::kEmptySurface},
      // No document could take ruby over these: the marks would not read back, and a line
      // break ends the line or paragraph that would hold the base.
      {"surface holding ｜", "東｜京\tとうきょう", UserReadingFault::kNotationInSurface},
      {"surface holding 《》", "東《京》\tとうきょう", UserReadingFault::kNotationInSurface},
      {"surface holding a carriage return", "東\r京\tとうきょう",
       UserReadingFault::kNotationInSurface},
      {"surface holding a line separator", "東\u2028京\tとうきょう",
       UserReadingFault::kNotationInSurface},
      {"surface holding a paragraph separator", "東京\u2029\tとうきょう",
       UserReadingFault::kNotationInSurface},
      {"surface without kanji", "そらね\tそらね", UserReadingFault::kNoKanji},
      {"katakana surface", "ソラネ\tそらね", UserReadingFault::kNoKanji},
      {"reading with kanji", "日本\t日ほん", UserReadingFault::kReadingNotKana},
      {"reading in Latin letters", "日本\tnihon", UserReadingFault::kReadingNotKana},
      {"empty reading", "日本\t", UserReadingFault::kReadingNotKana},
      {"split spelling another reading", "日本\tにほん\tに+っぽん",
       UserReadingFault::kSplitMismatch},
      {"split with a piece too few", "日本人\tにほんじん\tにほん+じん",
       UserReadingFault::kSplitMismatch},
      {"split with an empty piece", "日本\tにほん\tにほん+", UserReadingFault::kSplitMismatch},
      {"split not kana", "日本\tにほん\tni+hon", UserReadingFault::kSplitMismatch},
      {"kana of the surface missing from the reading", "取り扱い\tとらあつかい",
       UserReadingFault::kKanaMismatch},
      {"not UTF-8", "日本\t\xE3\x81", UserReadingFault::kNotUtf8},
  };
  for (const Case& c : cases) {
    const std::string file = std::string("葉蔵\tようぞう\n") + c.line + "\r\n私\tわたし\n";
    UserReadingProblems problems;
    const UserReadings readings = UserReadings::Parse(file, &problems);
    EXPECT_EQ(Describe(readings), "葉蔵:ようぞう 私:わたし") << c.name;
    EXPECT_EQ(problems.named, (std::vector<UserReadingProblem>{{2, c.fault}})) << c.name;
    EXPECT_EQ(problems.count, 1u) << c.name;
  }
}

TEST(UserReadingsParseTest, LineNumbersCountCommentsAndBlankLines) {
  UserReadingProblems problems;
  UserReadings::Parse("# header\n\nそら\tそら\n日本\tにほん\n日本\n", &problems);
  EXPECT_EQ(problems.named, (std::vector<UserReadingProblem>{{3, UserReadingFault::kNoKanji},
                                                             {5, UserReadingFault::kNoTab}}));
}

// A file of bad lines names the first few and counts the rest, however many there are.
TEST(UserReadingsParseTest, OnlyTheFirstBadLinesAreKept) {
  std::string file = "日本\tにほん\n";
  for (int i = 0; i < 1000; ++i) file += "x\n";
  file += "葉蔵\tようぞう\n";
  UserReadingProblems problems;
  const UserReadings readings = UserReadings::Parse(file, &problems);
  EXPECT_EQ(Describe(readings), "日本:にほん 葉蔵:ようぞう");
  EXPECT_EQ(problems.count, 1000u);
  ASSERT_EQ(problems.named.size(), UserReadingProblems::kNamed);
  EXPECT_EQ(problems.named.front(), (UserReadingProblem{2, UserReadingFault::kNoTab}));
  EXPECT_EQ(problems.named.back(), (UserReadingProblem{21, UserReadingFault::kNoTab}));
}

TEST(UserReadingsParseTest, HeaderOfANewFileHasNoEntriesAndNoProblems) {
  UserReadingProblems problems;
  EXPECT_TRUE(UserReadings::Parse(UserReadingsFileHeader(), &problems).empty());
  EXPECT_TRUE(problems.empty());
}

TEST(UserReadingsParseTest, PartsOfAWord) {
  struct Case {
    const char* name;
    const char* line;
    const char* parts;
  };
  // In 思い出す the kana い and す fix the cuts: おもいだす falls into おも, い, だ and す. For タワー the part keeps
  // the katakana surface while its reading is hiragana, so the two differ and Describe prints
  // both.
  const Case cases[] = {
      {"kanji only: the whole word", "日本\tにほん", "日本:にほん"},
      {"okurigana", "取り扱い\tとりあつかい", "取:と り 扱:あつか い"},
      {"katakana run meets its reading in hiragana", "東京タワー\tとうきょうたわー",
       "東京:とうきょう タワー:たわー"},
      {"shortest part that lets the rest fit", "思い出す\tおもいだす", "思:おも い 出:だ す"},
      {"the split says where the kana lie", "取り扱い\tとりあつかい\tと+り+あつか+い",
       "取:と り 扱:あつか い"},
      {"other characters: the whole word", "Ｘ線\tえっくすせん", "Ｘ線:えっくすせん"},
      {"a middle dot: the whole word", "山田・花子\tやまだはなこ", "山田・花子:やまだはなこ"},
  };
  for (const Case& c : cases) {
    const UserReadings readings = UserReadings::Parse(c.line);
    // Must stop the test on failure, because entries()[0] below needs an entry to exist.
    ASSERT_EQ(readings.size(), 1u) << c.name;
    EXPECT_EQ(Describe(readings.entries()[0].parts), c.parts) << c.name;
  }
}

TEST(UserReadingsParseTest, ALongLineOfRunsStaysQuick) {
  // Kanji and kana runs in turn whose kana never meet the reading: every way of cutting the
  // reading fails, and the aligner must not try them all.
  std::string surface, reading;
  for (int i = 0; i < 63; ++i) {
    surface += "亜あ";
    reading += "いい";
  }
  UserReadingProblems problems;
  UserReadings::Parse(surface + "\t" + reading + "\n", &problems);
  EXPECT_EQ(problems.named,
            (std::vector<UserReadingProblem>{{1, UserReadingFault::kKanaMismatch}}));
}

// Writes each match as begin-end:reading, with the end exclusive. The matches point into
// `readings`, which the caller keeps alive throughout.
std::string MatchText(const UserReadings& readings, const std::u32string& text) {
  std::string out;
  for (const UserReadingMatch& match : readings.Matches(text)) {
    if (!out.empty()) out += ' ';
    out += std::to_string(match.begin) + "-" + std::to_string(match.end) + ":" +
           ToUtf8(match.entry->reading);
  }
  return out;
}

TEST(UserReadingsMatchTest, LeftmostLongest) {
  const UserReadings readings = UserReadings::Parse(
      "日本\tにほん\n日本語\tにほんご\n本語\tほんご\n語学\tごがく\n葉蔵\tようぞう\n"
      "𠮟\tしっ\n");
  struct Case {
    const char* name;
    const char* text;
    const char* matches;
  };
  // In 日本語学 the match 日本語 takes 0-3 and the search goes on at 3, so 語学, which begins at 2, is
  // never tried. In the last row 𠮟 counts as one position although it takes four bytes in UTF-8,
  // so 日本 begins at 1.
  const Case cases[] = {
      {"no surface", "今日は雨", ""},
      {"longest at the first position", "日本語を話す", "0-3:にほんご"},
      {"shorter one where the longer does not fit", "日本人", "0-2:にほん"},
      {"leftmost wins over a longer one later", "日本語学", "0-3:にほんご"},
      {"two in a row", "葉蔵と日本", "0-2:ようぞう 3-5:にほん"},
      {"back to back", "日本葉蔵", "0-2:にほん 2-4:ようぞう"},
      {"a match begins inside another's span only after it ends", "本語学", "0-2:ほんご"},
      {"positions count characters", "𠮟日本", "0-1:しっ 1-3:にほん"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchText(readings, ToU32(c.text)), c.matches) << c.name;
  }
}

// Leftmost-longest as its definition reads, trying every surface at every position: the
// yardstick for the automaton.
std::string NaiveMatchText(const UserReadings& readings, const std::u32string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const UserReading* best = nullptr;
    for (const UserReading& entry : readings.entries()) {
      if (text.compare(at, entry.surface.size(), entry.surface) == 0 &&
          (!best || entry.surface.size() > best->surface.size())) {
        best = &entry;
      }
    }
    if (!best) {
      ++at;
      continue;
    }
    if (!out.empty()) out += ' ';
    out += std::to_string(at) + "-" + std::to_string(at + best->surface.size()) + ":" +
           ToUtf8(best->reading);
    at += best->surface.size();
  }
  return out;
}

// Surfaces that overlap, nest and share beginnings and ends, over three kanji, against texts of
// the same kanji: the automaton finds what the definition finds.
TEST(UserReadingsMatchTest, SameAsTryingEverySurfaceEverywhere) {
  const std::u32string kanji = U"日本語";
  const std::u32string kana = U"あいうえお";
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string file;
    const int entries = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < entries; ++e) {
      std::u32string surface;
      for (size_t k = 1 + random() % 5; k > 0; --k) surface += kanji[random() % kanji.size()];
      file +=
          ToUtf8(surface) + "\t" + ToUtf8(std::u32string(1, kana[random() % kana.size()])) + "\n";
    }
    std::u32string text;
    for (size_t k = random() % 30; k > 0; --k) text += kanji[random() % kanji.size()];
    const UserReadings readings = UserReadings::Parse(file);
    ASSERT_EQ(MatchText(readings, text), NaiveMatchText(readings, text))
        << "dictionary:\n"
        << file << "text: " << ToUtf8(text);
  }
}

TEST(ApplyUserReadingsTest, RewritesTheWalkedAnswer) {
  const UserReadings readings = UserReadings::Parse(
      "葉蔵\tようぞう\n日本\tにほん\tに+ほん\n私\tわたし\n取り扱い\tとりあつかい\n"
      "大和\tやまと\n");
  struct Case {
    const char* name;
    const char* pairs;
    bool mono;
    const char* expected;
  };
  // A match may join or split pairs but must begin and end on their boundaries. In 日本人 as one
  // pair, 日本 ends at 2, inside it; in 東日 本 it begins at 1, inside the first pair. Both stay
  // untouched. 方 has no entry and is copied after the replaced word.
  const Case cases[] = {
      {"a match on word boundaries becomes one word", "葉:は 蔵:くら は 笑う:わらう", false,
       "葉蔵:ようぞう は 笑う:わらう"},
      {"one word read otherwise", "私:わたくし は", false, "私:わたし は"},
      {"a match cutting a word leaves it", "日本人:にっぽんじん", false, "日本人:にっぽんじん"},
      {"a match starting inside a word leaves it", "東日:とうじつ 本", false, "東日:とうじつ 本"},
      {"mono with the split: one pair per character", "日本:にっぽん は", true, "日:に 本:ほん は"},
      {"mono without the split: the whole word for the split check", "大和:だいわ", true,
       "大和:やまと"},
      {"kana parts of a mixed word", "取:と り 扱:あつか い 方:かた", false,
       "取:と り 扱:あつか い 方:かた"},
      {"a mixed word the service read otherwise", "取り扱い:とりあつかい", false,
       "取:と り 扱:あつか い"},
      {"words the grade leaves bare stay bare", "日本 は", false, "日本 は"},
      {"one part with a reading is enough", "日 本:ほん", false, "日本:にほん"},
      {"several matches", "私:わたくし と 日本:にっぽん と 葉蔵:はぞう", false,
       "私:わたし と 日本:にほん と 葉蔵:ようぞう"},
  };
  // `mono` changes only entries that have a split. 大和 has none, so it comes out as one whole word
  // even with the flag set.
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(ApplyUserReadings(Pairs(c.pairs), readings, c.mono)), c.expected) << c.name;
  }
}

// Rewriting may move the boundaries between pairs, but the joined surfaces must stay the same. In
// 日本語日本 the entry 日本 matches at 0-2 and 3-5, and 本語 is passed over because it begins inside the
// first match.
TEST(ApplyUserReadingsTest, SurfacesStillSpellTheText) {
  const UserReadings readings = UserReadings::Parse("日本\tにほん\n本語\tほんご\n");
  const std::vector<ReadingPair> pairs = Pairs("日:にち 本:ほん 語:ご 日本:にっぽん");
  std::u32string before, after;
  for (const ReadingPair& pair : pairs) before += pair.surface;
  for (const ReadingPair& pair : ApplyUserReadings(pairs, readings, true)) after += pair.surface;
  EXPECT_EQ(after, before);
}

// A dictionary built without Parse has no entries, so the pairs are returned before any matching.
TEST(ApplyUserReadingsTest, EmptyDictionaryChangesNothing) {
  const std::vector<ReadingPair> pairs = Pairs("私:わたくし は");
  EXPECT_EQ(ApplyUserReadings(pairs, UserReadings(), false), pairs);
}

}  // namespace
}  // namespace sorane
