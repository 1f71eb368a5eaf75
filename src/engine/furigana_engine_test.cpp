#include "engine/furigana_engine.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/engine_testing.h"
#include "engine/mecab_session.h"
#include "engine/per_kanji_answer.h"
#include "engine/sentence_text.h"
#include "protocol/answer_walk.h"
#include "protocol/furigana_v1.h"
#include "reading/reading_table.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The engine over UniDic, opened once for the whole test program.
const FuriganaEngine& Unidic() {
  static const std::unique_ptr<FuriganaEngine> engine = [] {
    auto e = FuriganaEngine::Open("/var/lib/mecab/dic/unidic");
    if (!e) ADD_FAILURE() << e.description();
    return std::move(*e);
  }();
  return *engine;
}

testing::ReadPairs Pairs(const std::string& sentence, const std::string& grade = "") {
  auto pairs = testing::ReadAnswerPairs(Unidic().Answer(sentence, grade));
  EXPECT_TRUE(pairs.has_value()) << sentence;
  return pairs.value_or(testing::ReadPairs{});
}

// The sentence as the client reads it back: each piece's reading, or the piece itself.
std::string JoinedReadingOf(const FuriganaEngine& engine, const std::string& sentence,
                            const std::string& grade = "") {
  auto pairs = testing::ReadAnswerPairs(engine.Answer(sentence, grade));
  EXPECT_TRUE(pairs.has_value()) << sentence;
  std::string out;
  for (const auto& p : pairs.value_or(testing::ReadPairs{})) out += p.second;
  return out;
}

std::string JoinedReading(const std::string& sentence, const std::string& grade = "") {
  return JoinedReadingOf(Unidic(), sentence, grade);
}

// The first word of the answer that has `surface`.
AnswerWord WordOf(const std::string& sentence, const std::u32string& surface, int grade = 1) {
  for (AnswerWord& w : Unidic().Words(Sentence(sentence), grade)) {
    if (w.surface == surface) return w;
  }
  ADD_FAILURE() << "no word " << ToUtf8(surface) << " in " << sentence;
  return {};
}

TEST(FuriganaEngineTest, UsesUnidicKanaField) {
  EXPECT_EQ(Unidic().layout().name, "unidic");
  EXPECT_EQ(Unidic().layout().reading_field, 20u);
}

TEST(FuriganaEngineTest, HardReadings) {
  struct Case {
    const char* text;
    const char* reading;
  } cases[] = {
      {"一人", "ひとり"},
      {"二人", "ふたり"},
      {"三百", "さんびゃく"},
      {"正しく", "ただしく"},
      {"送り仮名", "おくりがな"},
      {"今日", "きょう"},
      {"大人", "おとな"},
      {"東京", "とうきょう"},
      {"漢字", "かんじ"},
      // A Sino-Japanese word whose last kana turns into っ before a voiceless consonant.
      {"一回", "いっかい"},
      {"六回", "ろっかい"},
      {"十回", "じゅっかい"},  // the numeral rules: じゅっ, as school material has it
      {"一泊", "いっぱく"},
      {"一歩", "いっぽ"},
      {"百回", "ひゃっかい"},
      {"数学科", "すうがっか"},
      // Only before a one-kanji morpheme: a word of two kanji after it is a word of its own.
      {"化学工業", "かがくこうぎょう"},
      {"核開発", "かくかいはつ"},
      {"数学教師", "すうがくきょうし"},
      {"一家族", "いちかぞく"},
      {"一日", "いちにち"},
      {"三回", "さんかい"},
      {"学者", "がくしゃ"},
      {"一 回", "いち かい"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JoinedReading(c.text), c.reading);
  }
}

TEST(FuriganaEngineTest, RendakuInsideCompounds) {
  struct Case {
    const char* text;
    const char* reading;
  } cases[] = {
      // A native noun that UniDic marks as voicing starts voiced right after a common noun.
      {"予定通り", "よていどおり"},
      {"子供部屋", "こどもべや"},
      {"改札口", "かいさつぐち"},
      {"運動靴", "うんどうぐつ"},
      {"学校帰り", "がっこうがえり"},
      {"露天風呂", "ろてんぶろ"},
      {"回転寿司", "かいてんずし"},
      {"計画通りに進む", "けいかくどおりにすすむ"},
      // 日 voices after a Sino-Japanese noun only (UniDic's mixed kind).
      {"記念日", "きねんび"},
      {"予定日", "よていび"},
      {"休みの日", "やすみのひ"},
      // Not after a numeral, a pronoun-like word, a verb, a particle, an adverbial noun or a
      // space; and not for Sino-Japanese words.
      {"二通り", "にとおり"},
      {"その通り", "そのとおり"},
      {"言った通り", "いったとおり"},
      {"駅の口", "えきのくち"},
      {"今日花を買う", "きょうはなをかう"},
      {"予定 通り", "よてい とおり"},
      {"自転車", "じてんしゃ"},
      // A word in its voiced form with nothing before it to be the second part of starts
      // voiceless; after a noun it keeps its voiced form.
      {"川沿い", "かわぞい"},
      {"線路沿い", "せんろぞい"},
      {"山小屋に泊まる", "やまごやにとまる"},
      // A phrase starts after an adnominal, an adjective, a particle or the prefix of respect:
      // a voiced form there is read as the word stands alone (MeCab's best path took 川 がわ,
      // 鰹 がつお, 合戦 がっせん, 係 がかり in their voiced forms).
      {"大きな川が流れる", "おおきなかわがながれる"},
      {"その川へ行く", "そのかわへいく"},
      {"大きな鰹を釣った", "おおきなかつおをつった"},
      {"古い合戦の話", "ふるいかっせんのはなし"},
      {"お係の人", "おかかりのひと"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JoinedReading(c.text), c.reading);
  }
  // The voiced reading is aligned with the okurigana like any other.
  AnswerWord w = WordOf("予定通り", U"通り");
  EXPECT_EQ(w.parts, (std::vector<ReadingPart>{{U"通", U"どお"}, {U"り", U"り"}}));
  // The same word keeps its own reading where it stands alone, also when met again.
  EXPECT_EQ(JoinedReading("予定通り。通り。予定通り"), "よていどおり。とおり。よていどおり");
}

// The engine over UniDic with IPADIC as its compound dictionary, as the front ends open it.
const FuriganaEngine& UnidicWithCompounds() {
  static const std::unique_ptr<FuriganaEngine> engine = [] {
    auto e = FuriganaEngine::Open("/var/lib/mecab/dic/unidic", "/var/lib/mecab/dic/ipadic-utf8");
    if (!e) ADD_FAILURE() << e.description();
    return std::move(*e);
  }();
  return *engine;
}

TEST(FuriganaEngineTest, CompoundDictionaryReadsCompoundsWhole) {
  auto pairs = [](const std::string& sentence, const std::string& grade = "") {
    auto read = testing::ReadAnswerPairs(UnidicWithCompounds().Answer(sentence, grade));
    EXPECT_TRUE(read.has_value()) << sentence;
    return read.value_or(testing::ReadPairs{});
  };
  using P = testing::ReadPairs;
  // UniDic cuts these into short words read 金曜 + 日 きんよう + ひ, 富士 + 山 ふじ + やま.
  EXPECT_EQ(pairs("金曜日に"), (P{{"金曜日", "きんようび"}, {"に", "に"}}));
  EXPECT_EQ(pairs("富士山に登る"),
            (P{{"富士山", "ふじさん"}, {"に", "に"}, {"登", "のぼ"}, {"る", "る"}}));
  // With the house reading 日本 にほん the short words agree with 日本語 にほんご and stay.
  EXPECT_EQ(pairs("日本語を話す"),
            (P{{"日本", "にほん"}, {"語", "ご"}, {"を", "を"}, {"話", "はな"}, {"す", "す"}}));
  // A name keeps the compound dictionary's reading (日本銀行 にっぽんぎんこう); a common word
  // that has only the dictionary's other reading does not (日本人 にっぽんじん).
  EXPECT_EQ(JoinedReadingOf(UnidicWithCompounds(), "日本銀行と日本人"),
            "にっぽんぎんこうとにほんじん");
  // A compound read as its parts are keeps the short words, so that a grade can leave the
  // part it has taught bare (館 is taught in grade 3, 図書 in grade 2).
  EXPECT_EQ(pairs("図書館"), (P{{"図書", "としょ"}, {"館", "かん"}}));
  EXPECT_EQ(pairs("図書館", "3"), (P{{"図書", "図書"}, {"館", "かん"}}));
  // The compound word gets its reading while any of its kanji is not yet taught (曜: grade 2).
  EXPECT_EQ(pairs("金曜日", "2"), (P{{"金曜日", "きんようび"}}));
  EXPECT_EQ(pairs("金曜日", "3"), (P{{"金曜日", "金曜日"}}));
  // Of the entries of one spelling the likeliest decides: 一時 いちじ agrees with 一 + 時 and
  // keeps them (not ひととき, a rarer entry); 大文字 おおもじ replaces 大 + 文字 だい + もじ.
  EXPECT_EQ(JoinedReadingOf(UnidicWithCompounds(), "一時状態の大文字"),
            "いちじじょうたいのおおもじ");
  // A name stands for short words only where they begin with one: 名内 is a place, but in
  // シンボル名内 it is 名 + 内, めい + ない.
  EXPECT_EQ(JoinedReadingOf(UnidicWithCompounds(), "シンボル名内に"), "しんぼるめいないに");
  // A compound read whole without the voicing its short words would take vetoes it (味噌 +
  // 汁 would be みそ + じる); one that reads as they would, voiced, keeps them.
  EXPECT_EQ(JoinedReadingOf(UnidicWithCompounds(), "味噌汁と明太子と絵手紙"),
            "みそしるとめんたいことえてがみ");
  EXPECT_EQ(pairs("予定通り"), (P{{"予定", "よてい"}, {"通", "どお"}, {"り", "り"}}));
  // Met again, from the words the engine keeps, and between other words.
  EXPECT_EQ(JoinedReadingOf(UnidicWithCompounds(), "金曜日と金曜日、富士山。"),
            "きんようびときんようび、ふじさん。");
  EXPECT_TRUE(Unidic().compound_dictionary_dir().empty());
}

// A compound the best path did not give is fixed in the lattice and the words around it cut
// again: UniDic's best path reads 一|日中|雨 and 一|日中|家, taking 雨 and 家 for suffixes (う,
// か); with 一日中 as one word they are nouns again.
TEST(FuriganaEngineTest, NeighboursOfACompoundAreCutAgain) {
  struct Case {
    const char* sentence;
    const char* word;
    const char* reading;
  } cases[] = {
      {"今日は一日中雨が降っていた。", "雨", "あめ"},
      {"休みの日は一日中家にいた。", "家", "いえ"},
      {"一日中雨だった", "雨", "あめ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    bool found = false;
    for (const AnswerWord& w : UnidicWithCompounds().Words(Sentence(c.sentence), 1)) {
      if (w.surface == U"一日中") {
        EXPECT_EQ(w.reading, U"いちにちじゅう");
      }
      if (w.surface == ToU32(c.word)) {
        EXPECT_EQ(ToUtf8(w.reading), c.reading);
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
}

// Readings the caller fixes: one word each, graded like any other, and the words around them
// analysed again.
TEST(FuriganaEngineTest, FixedReadings) {
  auto pairs = [](const FuriganaEngine& engine, const std::string& sentence,
                  std::vector<FixedReading> fixed, const std::string& grade = "") {
    auto read = testing::ReadAnswerPairs(engine.Answer(sentence, grade, fixed));
    EXPECT_TRUE(read.has_value()) << sentence;
    return read.value_or(testing::ReadPairs{});
  };
  using P = testing::ReadPairs;
  // A reading of the caller's own for a word the dictionary reads otherwise.
  EXPECT_EQ(pairs(Unidic(), "明日は晴れ", {{0, 2, U"あす"}}),
            (P{{"明日", "あす"}, {"は", "は"}, {"晴", "は"}, {"れ", "れ"}}));
  // Several words of the path as one, with its okurigana parts.
  EXPECT_EQ(pairs(Unidic(), "東京タワーへ", {{0, 5, U"とうきょうたわー"}}),
            (P{{"東京", "とうきょう"}, {"タワー", "たわー"}, {"へ", "へ"}}));
  // The words around it are cut again (without a compound dictionary, UniDic alone reads
  // 一|日中|雨, the last as a suffix).
  std::string joined;
  for (const auto& p : pairs(Unidic(), "一日中雨が降る", {{0, 3, U"いちにちじゅう"}}))
    joined += p.second;
  EXPECT_EQ(joined, "いちにちじゅうあめがふる");
  // Graded like any other word: bare once its kanji are taught.
  EXPECT_EQ(pairs(Unidic(), "明日", {{0, 2, U"あす"}}, "3"), (P{{"明日", "明日"}}));
  // A fixed word wins over a compound that overlaps it.
  EXPECT_EQ(pairs(UnidicWithCompounds(), "金曜日", {{0, 2, U"きんよ"}}),
            (P{{"金曜", "きんよ"}, {"日", "ひ"}}));
  // Spans left out: overlapping, empty, past the end.
  EXPECT_EQ(pairs(Unidic(), "漢字", {{0, 2, U"かんじ"}, {1, 2, U"じ"}, {2, 2, U"x"}, {1, 5, U"y"}}),
            (P{{"漢字", "かんじ"}}));
  // A per-kanji sentence takes none.
  EXPECT_EQ(pairs(Unidic(), "/漢/字", {{1, 2, U"から"}}), pairs(Unidic(), "/漢/字", {}));
  // Counted in the sentence's characters, combining marks among them: the mark stays in the
  // fixed word.
  EXPECT_EQ(pairs(Unidic(), "東\u0301京へ", {{0, 3, U"とうきょう"}}),
            (P{{"東\u0301京", "とうきょう"}, {"へ", "へ"}}));
  // In a long sentence, past the first chunk and inside a run that would skip analysis.
  std::string filler;
  while (filler.size() < 20000) filler += "吾輩は猫である。";
  std::string latin(1000, 'a');
  std::string sentence = filler + "明日" + latin;
  std::u32string chars = ToU32(sentence);
  size_t at = chars.size() - latin.size() - 2;
  size_t in_latin = chars.size() - 500;
  std::vector<AnswerWord> words = Unidic().Words(
      Sentence(sentence), 1,
      std::vector<FixedReading>{{at, at + 2, U"あす"}, {in_latin, in_latin + 3, U"えー"}});
  std::u32string spelled;
  int found = 0;
  for (const AnswerWord& w : words) {
    spelled += w.surface;
    if (w.surface == U"明日" && w.reading == U"あす") ++found;
    if (w.surface == U"aaa" && w.reading == U"えー") ++found;
  }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(spelled, chars);
}

// The reading of `span` in the answer of `sentence`: the readings of the words that spell it
// (a word without one reads as written); "(cut)" when a word reaches over either end.
std::string SpanReading(const FuriganaEngine& engine, const std::string& sentence,
                        const std::string& span) {
  const std::u32string text = ToU32(sentence), wanted = ToU32(span);
  const size_t begin = text.find(wanted), end = begin + wanted.size();
  std::string reading;
  size_t at = 0;
  for (const AnswerWord& w : engine.Words(Sentence(sentence), 1)) {
    size_t next = at + w.surface.size();
    if (next > begin && at < end) {
      if (at < begin || next > end) return "(cut)";
      reading += ToUtf8(w.reading.empty() ? w.surface : w.reading);
    }
    at = next;
  }
  return reading;
}

// Numbers in kanji with their counters, read whole by the numeral rules where UniDic's short
// words cut them (三十|五|万人 was さんじゅうごばんにん), with the readings that depend on the
// words around.
TEST(FuriganaEngineTest, NumbersWithTheirCounters) {
  struct Case {
    const char* sentence;
    const char* span;
    const char* reading;
  } cases[] = {
      {"鉛筆を六本買った。", "六本", "ろっぽん"},
      {"水を二杯ください。", "二杯", "にはい"},
      {"子供が四人いる。", "四人", "よにん"},
      {"切符は二千五百円です。", "二千五百円", "にせんごひゃくえん"},
      {"人口は二十三万人を超えた。", "二十三万人", "にじゅうさんまんにん"},
      {"三月十四日に会う。", "十四日", "じゅうよっか"},
      {"三月十四日に会う。", "三月", "さんがつ"},
      {"六月一日から始まる。", "一日", "ついたち"},
      {"五分で着く。", "五分", "ごふん"},
      {"三時十分に始める。", "十分", "じゅっぷん"},
      {"バスを十分待った。", "十分", "じゅっぷん"},
      {"十分に気をつける。", "十分", "じゅうぶん"},
      // Dates beat names and wrong cuts: a month and a day that UniDic also has as a surname,
      // a day dated by 付 that the compound 日付 would cut, a day before a word that dates it.
      {"四月一日から新しい学期だ。", "四月一日", "しがつついたち"},
      {"三日付の手紙を読んだ。", "三日付", "みっかづけ"},
      {"一日以降に届く。", "一日", "ついたち"},
      {"一日限りの公演", "一日", "いちにち"},
      // Minutes where the words around make a span of time; じゅうぶん where it means enough.
      {"あと十分で終わる。", "十分", "じゅっぷん"},
      {"一時間十分かかった。", "十分", "じゅっぷん"},
      {"駅までは十分で着きます。", "十分", "じゅっぷん"},
      {"残り十分を切った。", "十分", "じゅっぷん"},
      {"準備は十分である。", "十分", "じゅうぶん"},
      {"もう十分だ。", "十分", "じゅうぶん"},
      {"百分の一の縮尺", "百分", "ひゃくぶん"},
      {"何本ありますか。", "何本", "なんぼん"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(SpanReading(UnidicWithCompounds(), c.sentence, c.span), c.reading);
    EXPECT_EQ(SpanReading(Unidic(), c.sentence, c.span), c.reading);
  }
  // The pieces are words of their own, each graded by its kanji: 円 (grade 1) bare, 杯 not.
  EXPECT_EQ(JoinedReading("二杯と千円", "2"), "二はいと千円");
}

// The rows of context_rules.h in sentences, through the whole engine.
TEST(FuriganaEngineTest, WordsReadByTheirContext) {
  struct Case {
    const char* sentence;
    const char* span;
    const char* reading;
  } cases[] = {
      {"図書館に行った。", "行った", "いった"},
      {"自転車で行った。", "行った", "いった"},
      {"点検を行った。", "行った", "おこなった"},
      {"発表会は市民ホールで行った。", "行った", "おこなった"},
      {"会議には何人いた？", "何人", "なんにん"},
      {"私は医者です。", "私", "わたし"},
      {"日本の山は高い。", "日本", "にほん"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(SpanReading(UnidicWithCompounds(), c.sentence, c.span), c.reading);
  }
}

TEST(FuriganaEngineTest, CompoundDictionarySetting) {
  auto none = FuriganaEngine::OpenFromSetting("/var/lib/mecab/dic/unidic", "none");
  ASSERT_TRUE(none) << none.description();
  EXPECT_TRUE((*none)->compound_dictionary_dir().empty());
  auto beside_unidic = FuriganaEngine::OpenFromSetting("/var/lib/mecab/dic/unidic", "");
  ASSERT_TRUE(beside_unidic) << beside_unidic.description();
  EXPECT_EQ((*beside_unidic)->compound_dictionary_dir(), "/var/lib/mecab/dic/ipadic-utf8");
  // IPADIC keeps its compounds whole itself.
  auto ipadic = FuriganaEngine::OpenFromSetting("/var/lib/mecab/dic/ipadic-utf8", "");
  ASSERT_TRUE(ipadic) << ipadic.description();
  EXPECT_TRUE((*ipadic)->compound_dictionary_dir().empty());
}

TEST(FuriganaEngineTest, ReadsAsWrittenNotAsPronounced) {
  // UniDic pronounces these きょー and とーきょー; the reading as written keeps う.
  EXPECT_EQ(JoinedReading("今日は東京へ行く"), "きょうはとうきょうへいく");
}

TEST(FuriganaEngineTest, OkuriganaSubWords) {
  struct Case {
    const char* sentence;
    std::u32string surface;
    std::vector<ReadingPart> parts;
  } cases[] = {
      {"漢字交じり", U"交じり", {{U"交", U"ま"}, {U"じり", U"じり"}}},
      {"読み書き", U"読み書き", {{U"読", U"よ"}, {U"み", U"み"}, {U"書", U"か"}, {U"き", U"き"}}},
      {"思い出す", U"思い出す", {{U"思", U"おも"}, {U"い", U"い"}, {U"出", U"だ"}, {U"す", U"す"}}},
      {"言い分", U"言い分", {{U"言", U"い"}, {U"い", U"い"}, {U"分", U"ぶん"}}},
      {"渡り鳥", U"渡り鳥", {{U"渡", U"わた"}, {U"り", U"り"}, {U"鳥", U"どり"}}},
      {"裏切る", U"裏切る", {{U"裏切", U"うらぎ"}, {U"る", U"る"}}},
      {"正しく", U"正しく", {{U"正", U"ただ"}, {U"しく", U"しく"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    AnswerWord w = WordOf(c.sentence, c.surface);
    EXPECT_EQ(w.parts, c.parts);
  }
  // The walk takes the sub-words of such a word, not its whole reading.
  EXPECT_EQ(Pairs("読み書き"),
            (testing::ReadPairs{{"読", "よ"}, {"み", "み"}, {"書", "か"}, {"き", "き"}}));
}

TEST(FuriganaEngineTest, WhatGetsAReading) {
  struct Case {
    const char* name;
    const char* sentence;
    const char* grade;
    testing::ReadPairs want;
  } cases[] = {
      {"katakana at every grade", "タワー", "8", {{"タワー", "たわー"}}},
      {"half-width katakana", "ｶﾞｽ", "8", {{"ｶﾞｽ", "がす"}}},
      {"hiragana bare", "ひらがな", "", {{"ひらがな", "ひらがな"}}},
      {"punctuation bare", "。", "", {{"。", "。"}}},
      {"latin bare", "ab", "", {{"a", "a"}, {"b", "b"}}},
      {"digits bare", "12", "", {{"1", "1"}, {"2", "2"}}},
      {"a kanji no table reads stays bare", "龘", "", {{"龘", "龘"}}},
      {"漢字 at grade 3", "漢字", "3", {{"漢字", "かんじ"}}},
      {"漢字 bare at grade 4", "漢字", "4", {{"漢字", "漢字"}}},
      {"一般 leaves jouyou kanji bare", "一般", "8", {{"一般", "一般"}}},
      {"中学生以上 reads jouyou beyond school", "一般", "7", {{"一般", "いっぱん"}}},
      {"中学生以上 leaves elementary kanji bare", "漢字", "7", {{"漢字", "漢字"}}},
      {"一般 reads kanji outside jouyou", "薔薇", "8", {{"薔薇", "ばら"}}},
      {"全ルビ", "学校", "", {{"学校", "がっこう"}}},
      {"grade 1 reads every kanji", "一", "1", {{"一", "いち"}}},
      {"grade 2 leaves grade 1 bare", "一", "2", {{"一", "一"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pairs(c.sentence, c.grade), c.want);
  }
}

// Combining marks and variation selectors stay with their character, inside its word; variant
// ideographs the dictionaries do not know are read as their standard form; words with kanji
// the dictionaries do not know are read from their kanji.
TEST(FuriganaEngineTest, MarksVariantsAndUnknownWords) {
  struct Case {
    const char* name;
    const char* sentence;
    const char* grade;
    testing::ReadPairs want;
  } cases[] = {
      {"an accent inside a word", "東\u0301京", "", {{"東\u0301京", "とうきょう"}}},
      {"a selector inside a word",
       "葛\U000E0100飾区",
       "",
       {{"葛\U000E0100飾", "かつしか"}, {"区", "く"}}},
      {"a selector at the end of a word", "辻\U000E0101", "", {{"辻\U000E0101", "つじ"}}},
      {"decomposed katakana", "カ\u3099イト\u3099", "8", {{"カ\u3099イト\u3099", "がいど"}}},
      {"compatibility ideograph", "\uF9DC起", "", {{"\uF9DC起", "りゅうき"}}},
      {"variant outside JIS X 0208", "髙橋さん", "", {{"髙橋", "たかはし"}, {"さん", "さん"}}},
      {"variant of the compatibility block", "﨑", "", {{"﨑", "さき"}}},
      {"jouyou form the dictionary lacks", "𠮟る", "", {{"𠮟", "しか"}, {"る", "る"}}},
      {"a variant spelling the dictionary knows keeps its reading",
       "德川",
       "",
       {{"德川", "とくがわ"}}},
      {"old forms cut apart as written are one word in the modern form",
       "戰場の體操",
       "",
       {{"戰場", "せんじょう"}, {"の", "の"}, {"體操", "たいそう"}}},
      {"old forms UniDic takes for names (廣 ひろし, 實 みのる, 團 a surname)",
       "廣告の實驗と團體",
       "",
       {{"廣告", "こうこく"},
        {"の", "の"},
        {"實驗", "じっけん"},
        {"と", "と"},
        {"團體", "だんたい"}}},
      {"an old form before okurigana",
       "舊い寫眞",
       "",
       {{"舊", "ふる"}, {"い", "い"}, {"寫眞", "しゃしん"}}},
      {"an old spelling read as a surname where the modern form is a common word",
       "澤山ある",
       "",
       {{"澤山", "たくさん"}, {"ある", "ある"}}},
      {"a given name against a common word of the same span",
       "實に",
       "",
       {{"實", "じつ"}, {"に", "に"}}},
      {"an old spelling UniDic knows keeps its reading", "學校", "", {{"學校", "がっこう"}}},
      {"an old-form name keeps the name's reading",
       "廣田さん",
       "",
       {{"廣田", "ひろた"}, {"さん", "さん"}}},
      {"unknown kanji: the first on reading", "懼", "", {{"懼", "く"}}},
      {"unknown kanji before a particle", "懼は", "", {{"懼", "く"}, {"は", "は"}}},
      {"unknown kanji with okurigana: the kun reading",
       "懼れる",
       "",
       {{"懼", "おそ"}, {"れる", "れる"}}},
      {"unknown word of two kanji", "捲毛", "", {{"捲毛", "けんもう"}}},
      {"no kanji left bare at 一般", "懼", "8", {{"懼", "く"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pairs(c.sentence, c.grade), c.want);
  }
  EXPECT_EQ(WordOf("髙橋", U"髙橋").origin, ReadingOrigin::kVariantForm);
  EXPECT_EQ(WordOf("懼", U"懼").origin, ReadingOrigin::kKanjiReadings);
  EXPECT_EQ(WordOf("\uF9DC起", U"\uF9DC起").origin, ReadingOrigin::kDictionary);
  EXPECT_EQ(WordOf("德川", U"德川").origin, ReadingOrigin::kDictionary);
  EXPECT_EQ(WordOf("廣告", U"廣告").origin, ReadingOrigin::kVariantForm);
  EXPECT_EQ(WordOf("學校", U"學校").origin, ReadingOrigin::kDictionary);
}

// Compound verbs and nouns written without some of their okurigana keep their spelling and are
// read by the word they write, inflected as the text has it: MeCab takes the kanji for a name,
// an unknown word, or cuts them apart.
TEST(FuriganaEngineTest, WordsWrittenWithoutTheirOkurigana) {
  struct Case {
    const char* sentence;
    const char* span;
    const char* reading;
  } cases[] = {
      {"駅で友人を呼止た。", "呼止た", "よびとめた"},
      {"秘密を打明た夜", "打明た", "うちあけた"},
      {"橋の上で立止った。", "立止った", "たちどまった"},
      {"荷物の取扱に注意する。", "取扱", "とりあつかい"},
      {"答を書入れる。", "書入れる", "かきいれる"},
      // Words MeCab reads as it should stay: a count and its suffix, a word it knows.
      {"一番目の箱", "番目", "ばんめ"},
      {"大学の先生", "大学", "だいがく"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(SpanReading(Unidic(), c.sentence, c.span), c.reading);
  }
  // The spelling stays, the ruby over the kanji holds what was left out.
  EXPECT_EQ(Pairs("呼止た"), (testing::ReadPairs{{"呼止", "よびとめ"}, {"た", "た"}}));
}

// Words read from their kanji where MeCab's reading cannot be right: a pair of kanji it cuts
// into two native words right before する is one Sino-Japanese word; a kanji it reads as a name
// right before okurigana takes the kun reading they belong to.
TEST(FuriganaEngineTest, WordsReadFromTheirKanji) {
  struct Case {
    const char* sentence;
    const char* span;
    const char* reading;
  } cases[] = {
      {"しばらく睡臥する。", "睡臥", "すいが"},
      {"遠くを凝望する。", "凝望", "ぎょうぼう"},
      {"道が亨る。", "亨", "とお"},
      // Two nouns side by side before の stay as MeCab reads them.
      {"犬猫の世話", "犬猫", "いぬねこ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(SpanReading(Unidic(), c.sentence, c.span), c.reading);
  }
  EXPECT_EQ(WordOf("しばらく睡臥する。", U"睡臥").origin, ReadingOrigin::kKanjiReadings);
}

// The review lists words read from their kanji, words read through a variant, and words that
// MeCab's next best analyses within the margin read otherwise, by the sentence's characters.
TEST(FuriganaEngineTest, ReviewNotesEachReason) {
  const ReviewSettings wide{3000, 8};
  auto note_at = [](const std::vector<ReviewNote>& notes, size_t at) -> const ReviewNote* {
    for (const ReviewNote& note : notes) {
      if (note.begin <= at && at < note.end) return &note;
    }
    return nullptr;
  };
  const std::vector<ReviewNote> notes = Unidic().Review("葛\U000E0100飾の髙橋さんが懼を見た", wide);
  const ReviewNote* variant = note_at(notes, 5);
  ASSERT_NE(variant, nullptr);
  EXPECT_EQ(variant->why, ReviewReason::kVariant);
  EXPECT_EQ(variant->begin, 4u) << "counted in the sentence's characters, the selector among them";
  EXPECT_EQ(variant->end, 6u);
  const ReviewNote* unknown = note_at(notes, 9);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->why, ReviewReason::kUnknown);
  EXPECT_EQ(note_at(notes, 0), nullptr) << "葛飾 has no other reading nearly as likely";

  // 行った after a topic and で: the analyses read it おこなった or いった (without the topic, as
  // in 新幹線で行った, the context rules read いった on every one).
  const std::string sentence = "会議は本社で行った";
  const std::vector<ReviewNote> doubtful = Unidic().Review(sentence, wide);
  const ReviewNote* ambiguous = note_at(doubtful, 6);
  ASSERT_NE(ambiguous, nullptr);
  EXPECT_EQ(ambiguous->why, ReviewReason::kHomograph) << "another analysis reads the same word";
  ASSERT_FALSE(ambiguous->alternatives.empty());
  EXPECT_EQ(ambiguous->alternatives[0], (ReviewAlternative{6, 7, U"い"}))
      << "the kanji's part of the other reading";
  // Alternatives are readings of the word itself, never a name of a single kanji.
  for (const ReviewNote& note : Unidic().Review("廣い庭の隅", wide)) {
    for (const ReviewAlternative& alternative : note.alternatives)
      EXPECT_NE(alternative.reading, U"ひろし");
  }
  const std::string longer = "会議は本社で行った。彼は何人ですか。";
  EXPECT_LT(Unidic().Review(longer, {0, 8}).size(), Unidic().Review(longer, wide).size())
      << "a narrower margin lists fewer";
  EXPECT_TRUE(Unidic().Review("/漢/字", wide).empty()) << "per-kanji sentences are not reviewed";
  // A homograph the context does not settle, with the other reading the dictionaries give.
  const std::vector<ReviewNote> heart = Unidic().Review("彼の心中を察する。", wide);
  const ReviewNote* homograph = note_at(heart, 2);
  ASSERT_NE(homograph, nullptr);
  EXPECT_EQ(homograph->why, ReviewReason::kHomograph);
  EXPECT_NE(std::find(homograph->alternatives.begin(), homograph->alternatives.end(),
                      ReviewAlternative{2, 4, U"しんじゅう"}),
            homograph->alternatives.end());
  // A piece longer than a long sentence is looked at more briefly, not left out: its unknown
  // word is listed still.
  std::string list_line;
  while (list_line.size() < 3000) list_line += "東京、大阪、";
  list_line += "懼";
  const std::vector<ReviewNote> long_notes = Unidic().Review(list_line, wide);
  ASSERT_FALSE(long_notes.empty());
  EXPECT_EQ(long_notes.back().why, ReviewReason::kUnknown);
}

// MeCab's best analyses come with their cost beyond the best, and each word of the best path
// with how nearly another path reads it otherwise.
TEST(FuriganaEngineTest, BestPathsAndGaps) {
  auto dictionary = MecabDictionary::Open(Unidic().dictionary_dir());
  ASSERT_TRUE(dictionary) << dictionary.description();
  MecabSession session(**dictionary);
  std::vector<std::vector<TextWord>> paths;
  std::vector<long> extra;
  std::vector<PathGap> gaps;
  const std::string text = "会議は本社で行った";
  ASSERT_TRUE(session.ParseBestPaths(text, 3000, 8, paths, extra, gaps));
  ASSERT_FALSE(paths.empty());
  ASSERT_EQ(extra.size(), paths.size());
  EXPECT_EQ(extra[0], 0);
  EXPECT_TRUE(std::is_sorted(extra.begin(), extra.end()));
  ASSERT_EQ(gaps.size(), paths[0].size()) << "one gap for each word of the best path";
  auto gap_of = [&](std::string_view surface) {
    for (size_t w = 0; w < paths[0].size(); ++w)
      if (text.substr(paths[0][w].start, paths[0][w].length) == surface) return gaps[w];
    ADD_FAILURE() << surface << " is not a word of the best path";
    return PathGap{};
  };
  EXPECT_LT(gap_of("行っ").extra, 3000) << "read おこなっ nearly as likely";
  EXPECT_LT(gap_of("行っ").extra, gap_of("会議").extra) << "会議 has no reading nearly as likely";
  EXPECT_GE(gap_of("会議").extra, 0);
  // A line too long for a sentence is still analysed, with at least the best path.
  std::string line;
  for (int k = 0; k < 2000; ++k) line += "七";
  ASSERT_TRUE(session.ParseBestPaths(line, 3000, 2, paths, extra, gaps));
  EXPECT_LE(paths.size(), 2u);
  EXPECT_EQ(gaps.size(), paths[0].size());
}

TEST(FuriganaEngineTest, BadGradeGivesErrorAnswer) {
  for (const char* grade : {"0", "9", "10", "a", " 1"}) {
    SCOPED_TRACE(grade);
    EXPECT_NE(Unidic().Answer("漢字", grade).find("<Error><Message>"), std::string::npos);
  }
}

TEST(FuriganaEngineTest, PerKanjiSentence) {
  // The characters are read as text (漢字 + 読), each kanji answered with its piece.
  EXPECT_EQ(Pairs("/漢/字/読"),
            (testing::ReadPairs{
                {"/", "/"}, {"漢", "かん"}, {"/", "/"}, {"字", "じ"}, {"/", "/"}, {"読", "よみ"}}));
  // Each kanji keeps its reading whatever the grade, so the mono-ruby split can cut any word.
  EXPECT_EQ(Pairs("/一", "8"), (testing::ReadPairs{{"/", "/"}, {"一", "いち"}}));
  EXPECT_EQ(Pairs("/、/ヴ/々"),
            (testing::ReadPairs{
                {"/", "/"}, {"、", "、"}, {"/", "/"}, {"ヴ", "ゔ"}, {"/", "/"}, {"々", "々"}}));
  EXPECT_TRUE(Pairs("").empty());
  // A variant the tables lack is keyed by its standard form's reading in its word.
  EXPECT_EQ(Pairs("/髙/橋"),
            (testing::ReadPairs{{"/", "/"}, {"髙", "たか"}, {"/", "/"}, {"橋", "はし"}}));
}

// The whole mono-ruby road over `engine`: the per-kanji answer fills the key table, the answer
// for the text fills the reading table through the split. The entries whose surface differs
// from their reading.
std::string MonoEntries(const FuriganaEngine& engine, const std::string& text) {
  ReadingTable table;
  const WalkedAnswer keys = WalkAnswer(engine.Answer(PerKanjiSentence(text), ""));
  EXPECT_EQ(keys.status, RequestStatus::kOK);
  for (const ReadingPair& key : keys.pairs) table.SetKanjiKeyAry(key.surface, key.reading);
  const WalkedAnswer words = WalkAnswer(engine.Answer(text, ""));
  EXPECT_EQ(words.status, RequestStatus::kOK);
  for (const ReadingPair& word : words.pairs) {
    table.SetKanjiAry(word.surface, word.reading, /*mono=*/true);
  }
  std::string entries;
  for (size_t i = 0; i < table.tKanji().size(); ++i) {
    if (table.tKanji()[i] == table.tFurigana()[i]) continue;
    if (!entries.empty()) entries += ' ';
    entries += ToUtf8(table.tKanji()[i]) + ":" + ToUtf8(table.tFurigana()[i]);
  }
  return entries;
}

// Words read kanji by kanji are cut into the pieces they have; words read as a whole keep one
// ruby.
TEST(FuriganaEngineTest, MonoSplitOverTheEngine) {
  struct Case {
    const char* text;
    const char* entries;
  } cases[] = {
      {"東京タワーへ行く", "東:とう 京:きょう タワー:たわー 行:い"},
      {"学校の図書館で", "学:がっ 校:こう 図:と 書:しょ 館:かん"},
      {"手綱と火花と一生", "手:た 綱:づな 火:ひ 花:ばな 一:いっ 生:しょう"},
      {"靴屋の小屋", "靴:くつ 屋:や 小:こ 屋:や"},
      {"今日は大人と部屋で果物を", "今日:きょう 大人:おとな 部屋:へや 果物:くだもの"},
      {"二人の時計と眼鏡", "二人:ふたり 時計:とけい 眼鏡:めがね"},
      // The second part of a compound, voiced (山|小屋 やま + ごや); a last kana that the word
      // after changes (数学|科 すうがっ + か); a voiced ち written じ (世界|中 せ + かい + じゅう).
      {"山小屋と数学科", "山:やま 小:ご 屋:や 数:すう 学:がっ 科:か"},
      {"世界中を", "世:せ 界:かい 中:じゅう"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MonoEntries(Unidic(), c.text), c.entries);
  }
  // A compound of the compound dictionary, split by its short words: 達 of 姉|達 is a suffix,
  // with the reading たち that KANJIDIC2 gives it as one (あね + たち, not the ねえ of 姉 alone).
  EXPECT_EQ(MonoEntries(UnidicWithCompounds(), "姉達が世界中を"),
            "姉:あね 達:たち 世:せ 界:かい 中:じゅう");
}

// The surfaces the walk reads back spell the sentence exactly, whatever it holds.
TEST(FuriganaEngineTest, SurfacesSpellTheSentence) {
  std::string long_text;
  for (int i = 0; i < 3000; ++i) long_text += "吾輩は猫である。名前はまだ無い。金曜日\n";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain", "漢字を読む"},
      {"spaces tabs breaks", " 漢字\tを  読む\n\nタワー\r\n。 "},
      {"only spaces", "   "},
      {"ideographic space", "東京\u3000大阪"},
      {"half-width katakana", "ｱｲｳｴｵ ｶﾞｷﾞｸﾞ ﾊﾟﾋﾟﾌﾟ"},
      {"emoji", "😀漢字👍🏽👨‍👩‍👧"},
      {"combining marks", "e\u0301か\u3099漢\u0308"},
      {"control characters", "漢\u0001字\u0007\u001B[0m\u007F\u0085\uFFFE\uFFFF"},
      {"latin digits", "Hello, World! 123 ４５６ ＡＢＣ"},
      {"same word in two widths", "ABC ＡＢＣ ABC ＡＢＣ ｶﾀｶﾅ カタカナ ｶﾀｶﾅ"},
      {"markup", "<Word>&amp;</Word> \"'"},
      {"outside the BMP", "𠮟る𠮟責"},
      {"per-kanji shaped", "/ /\t/\n"},
      {"slashes", "//漢/"},
      {"nul", std::string("漢\0字", 7)},
      {"invalid utf-8", "\xFF漢\xC3字\xE3\x81"},
      {"long", long_text},
      {"compounds", "金曜日 富士山日本語\n図書館金曜日、"},
      {"long latin run",
       "漢字" + std::string(3000, 'a') + " x y\tz" + std::string(300, '-') + "かな"},
      {"selectors and variants", "葛\U000E0100飾区の髙橋さんと﨑\uFE00 \uF9DC起𠮟る懼れる"},
      {"marks everywhere", "\u0301東\u0301\u0302京\n\u3099カ\u3099 \u0301a\u0301\U000E0100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [engine, grade] : {std::pair{&Unidic(), ""},
                                 {&Unidic(), "8"},
                                 {&UnidicWithCompounds(), ""},
                                 {&UnidicWithCompounds(), "3"}}) {
      std::string answer = engine->Answer(c.text, grade);
      const std::string want = ToUtf8(NormaliseSentence(c.text));
      auto pairs = testing::ReadAnswerPairs(answer);
      ASSERT_TRUE(pairs.has_value());
      EXPECT_EQ(testing::JoinSurfaces(*pairs), want);
    }
  }
}

// Long runs of characters that never carry a reading (Latin text, digits, symbols, spaces)
// skip analysis but for a margin at each end: the words beside them read as with a short run,
// and the run's middle comes back as one plain word.
TEST(FuriganaEngineTest, LongRunsWithoutReadingsSkipAnalysis) {
  auto repeat = [](const std::string& piece, size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
  };
  struct Case {
    const char* name;
    std::string before, run, after;
  } cases[] = {
      {"english between", "今日は", repeat("the quick brown fox ", 2000), "と書いた。"},
      {"one letter", "東京タワーへ", repeat("a", 1 << 16), "行った"},
      {"digits and symbols", "金曜日に", repeat("12,345-678 ", 400), "円を払う"},
      {"full-width letters", "漢字", repeat("ＡＢＣ", 600), "読む"},
      {"a run first", "", repeat("x = y + 1; ", 300), "と書く"},
      {"a run last", "一日中", repeat("!?", 300), ""},
  };
  auto reading_words = [](const std::vector<AnswerWord>& words) {
    std::vector<std::pair<std::u32string, std::u32string>> out;
    for (const AnswerWord& w : words) {
      if (!w.reading.empty()) out.push_back({w.surface, w.reading});
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.before + c.run + c.after;
    std::vector<AnswerWord> words = UnidicWithCompounds().Words(Sentence(text), 1);
    // The same text with a run too short to skip anything.
    const std::string short_run = c.run.substr(0, 40) + c.run.substr(c.run.size() - 40);
    std::vector<AnswerWord> short_words =
        UnidicWithCompounds().Words(Sentence(c.before + short_run + c.after), 1);
    EXPECT_EQ(reading_words(words), reading_words(short_words));
    size_t long_words = 0;
    std::u32string spelled;
    for (const AnswerWord& w : words) {
      long_words += w.surface.size() > 100;
      spelled += w.surface;
    }
    EXPECT_EQ(long_words, 1u);
    EXPECT_EQ(spelled, ToU32(text));
  }
}

TEST(FuriganaEngineTest, ManyThreadsGetTheSameAnswers) {
  const std::string texts[] = {"漢字を読む", "思い出す", "東京タワー", "一人で二人金曜日"};
  for (const FuriganaEngine* engine : {&Unidic(), &UnidicWithCompounds()}) {
    std::string want[4];
    for (int i = 0; i < 4; ++i) want[i] = engine->Answer(texts[i], "");
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int n = 0; n < 200; ++n) {
          int i = (t + n) % 4;
          if (engine->Answer(texts[i], "") != want[i]) ++mismatches[t];
        }
      });
    }
    for (std::thread& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
  }
}

TEST(FuriganaEngineTest, IpadicReadingField) {
  auto ipadic = FuriganaEngine::Open("/var/lib/mecab/dic/ipadic-utf8");
  ASSERT_TRUE(ipadic) << ipadic.description();
  EXPECT_EQ((*ipadic)->layout().name, "ipadic");
  auto pairs = testing::ReadAnswerPairs((*ipadic)->Answer("漢字を読む", ""));
  ASSERT_TRUE(pairs.has_value());
  EXPECT_EQ(*pairs,
            (testing::ReadPairs{{"漢字", "かんじ"}, {"を", "を"}, {"読", "よ"}, {"む", "む"}}));
}

TEST(FuriganaEngineTest, OpenFailsClearly) {
  auto missing = FuriganaEngine::Open("/no/such/dictionary");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.description().find("/no/such/dictionary"), std::string::npos);
  EXPECT_FALSE(FuriganaEngine::OpenFromSetting("/no/such/dictionary", ""));
  auto compounds = FuriganaEngine::Open("/var/lib/mecab/dic/unidic", "/no/such/compounds");
  EXPECT_FALSE(compounds);
  const std::string& why = compounds.description();
  EXPECT_NE(why.find("compound dictionary: "), std::string::npos) << why;
  EXPECT_NE(why.find("/no/such/compounds"), std::string::npos) << why;
}

TEST(FuriganaEngineTest, PerKanjiSentenceShape) {
  EXPECT_TRUE(IsPerKanjiSentence(U"/漢/字"));
  EXPECT_FALSE(IsPerKanjiSentence(U"/漢字"));
  EXPECT_FALSE(IsPerKanjiSentence(U""));
}

}  // namespace
}  // namespace sorane
