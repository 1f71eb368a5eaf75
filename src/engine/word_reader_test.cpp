#include "engine/word_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/grade_rules.h"
#include "reading/text.h"

namespace sorane {
namespace {

// UniDic's layout, as its dicrc lists the fields the engine reads.
DictionaryLayout UnidicLayout() {
  return *ReadDictionaryLayout(
      "; f[0]:  pos1\n; f[9]:  pron\n; f[12]: goshu\n; f[13]: iType\n; f[14]: iForm\n"
      "; f[15]: fType\n; f[19]: type\n; f[20]: kana\n; f[4]:  cType\n; f[6]:  lForm\n"
      "; f[16]: fForm\n;\n");
}

// Feature strings of UniDic 3.1.1 entries, as MeCab gives them.
constexpr const char* kIchi =
    "名詞,数詞,*,*,*,*,イチ,一,一,イチ,一,イチ,漢,*,*,チ促,基本形,N1,*,数,イチ,イチ,イチ,イチ,2,C3,"
    "*,"
    "563508399972864,2050";
// Differs from kIchi in f[15], ク促 instead of チ促, and the expected sokuon kind differs with it:
// kBeforeK here, kBeforeKstp there.
constexpr const char* kRoku =
    "名詞,数詞,*,*,*,*,ロク,六,六,ロク,六,ロク,漢,*,*,ク促,基本形,N6,*,数,ロク,ロク,ロク,ロク,2,C3,"
    "*,"
    "11251311144215040,40932";
// f[9] is ジュー but f[20] is ジュウ. The expected reading じゅう shows that the kana field is used and not
// the pronunciation.
constexpr const char* kJuu =
    "名詞,数詞,*,*,*,*,ジュウ,十,十,ジュー,十,ジュー,漢,*,*,十促,基本形,Nj,*,数,ジュウ,ジュウ,"
    "ジュウ,"
    "ジュウ,1,C3,*,4990975369945600,18157";
constexpr const char* kYotei =
    "名詞,普通名詞,サ変可能,*,*,*,ヨテイ,予定,予定,ヨテー,予定,ヨテー,漢,*,*,*,*,*,*,体,ヨテイ,"
    "ヨテイ,"
    "ヨテイ,ヨテイ,0,C2,*,10827449378152960,39390";
// f[18] is quoted because it holds a comma. A split that ignored the quotes would count it as two
// fields and find 体 at f[20] instead of トオリ.
constexpr const char* kToori =
    "名詞,普通名詞,助数詞可能,*,*,*,トオリ,通り,通り,トーリ,通り,トーリ,和,ト濁,基本形,*,*,*,"
    "\"B1WB2WB3WB4WBjS,B1WB2WB8SjS\",体,トオリ,トオリ,トオリ,トオリ,3,C2,*,7202643076325888,26203";
// f[6] is カワ while f[20] is ガワ, so the expected がわ depends on reading the right field. The form in
// f[14] is 濁音形, where kToori has 基本形: this entry is expected as voiced_form, that one as rendaku.
constexpr const char* kGawa =
    "名詞,普通名詞,一般,*,*,*,カワ,川,川,ガワ,川,ガワ,和,カ濁,濁音形,*,*,*,*,体,ガワ,ガワ,ガワ,"
    "カワ,2,"
    "C3,*,2021735629210112,7355";
constexpr const char* kMajiri =
    "接尾辞,名詞的,一般,*,*,*,マジリ,交じり,交じり,マジリ,交じり,マジリ,和,*,*,*,*,*,*,接尾体,"
    "マジリ,"
    "マジリ,マジリ,マジリ,1,C1,*,9811225789735424,35693";
constexpr const char* kIppan =
    "名詞,普通名詞,一般,*,*,*,イッパン,一般,一般,イッパン,一般,イッパン,漢,*,*,*,*,*,*,体,イッパン,"
    "イッパン,イッパン,イッパン,0,C2,*,619858303787520,2255";
constexpr const char* kTower =
    "名詞,普通名詞,一般,*,*,*,タワー,タワー-tower,タワー,タワー,タワー,タワー,外,*,*,*,*,*,*,体,"
    "タワー,タワー,タワー,タワー,1,C1,*,6256229785674240,22760";
constexpr const char* kGa =
    "助詞,格助詞,*,*,*,*,ガ,が,が,ガ,が,ガ,和,*,*,*,*,*,*,格助,ガ,ガ,ガ,ガ,*,\"動詞%F2@0,名詞%F1\","
    "*,"
    "2168520431510016,7889";
constexpr const char* kKuten =
    "補助記号,句点,*,*,*,*,*,。,。,*,。,*,記号,*,*,*,*,*,*,補助,*,*,*,*,*,*,*,6880571302400,25";
// Six part-of-speech fields and nothing after them, so a reader that looks for f[20] here finds no
// such field.
constexpr const char* kUnknownNoun = "名詞,普通名詞,一般,*,*,*";

TEST(WordReaderTest, DescribesDictionaryWords) {
  const WordReader reader(UnidicLayout(), true);
  ASSERT_TRUE(reader.sound_changes());
  WordScratch scratch;
  struct Case {
    const char* surface;
    const char* feature;
    bool unknown;
    const char* reading;  // "" for none
    unsigned grade_mask;
    SokuonKind sokuon;
    bool sino, rendaku, voiced_form, function_word;
    std::vector<ReadingPart> parts;
  } cases[] = {
      {"一",
       kIchi,
       false,
       "いち",
       GradeMaskOf(U'一'),
       SokuonKind::kBeforeKstp,
       true,
       false,
       false,
       false,
       {}},
      {"六",
       kRoku,
       false,
       "ろく",
       GradeMaskOf(U'六'),
       SokuonKind::kBeforeK,
       true,
       false,
       false,
       false,
       {}},
      {"十",
       kJuu,
       false,
       "じゅう",
       GradeMaskOf(U'十'),
       SokuonKind::kJuu,
       true,
       false,
       false,
       false,
       {}},
      {"予定",
       kYotei,
       false,
       "よてい",
       GradeMaskOf(U'予') | GradeMaskOf(U'定'),
       SokuonKind::kNone,
       true,
       false,
       false,
       false,
       {}},
      // A native noun that voices as a second part, aligned with its okurigana.
      {"通り",
       kToori,
       false,
       "とおり",
       GradeMaskOf(U'通'),
       SokuonKind::kNone,
       false,
       true,
       false,
       false,
       {{U"通", U"とお"}, {U"り", U"り"}}},
      // An entry in its voiced form.
      {"川",
       kGawa,
       false,
       "がわ",
       GradeMaskOf(U'川'),
       SokuonKind::kNone,
       false,
       false,
       true,
       false,
       {}},
      {"交じり",
       kMajiri,
       false,
       "まじり",
       GradeMaskOf(U'交'),
       SokuonKind::kNone,
       false,
       false,
       false,
       false,
       {{U"交", U"ま"}, {U"じり", U"じり"}}},
      {"一般",
       kIppan,
       false,
       "いっぱん",
       GradeMaskOf(U'一') | GradeMaskOf(U'般'),
       SokuonKind::kNone,
       true,
       false,
       false,
       false,
       {}},
      // Katakana carry their reading at every grade.
      {"タワー",
       kTower,
       false,
       "たわー",
       kEveryGrade,
       SokuonKind::kNone,
       false,
       false,
       false,
       false,
       {}},
      {"ｶﾞｽ",
       kUnknownNoun,
       true,
       "がす",
       kEveryGrade,
       SokuonKind::kNone,
       false,
       false,
       false,
       false,
       {}},
      // Function words are marked; kana and symbols get no reading.
      {"が", kGa, false, "", 0, SokuonKind::kNone, false, false, false, true, {}},
      {"。", kKuten, false, "", 0, SokuonKind::kNone, false, false, false, true, {}},
      // A kanji word MeCab does not know, or one without a feature, has no reading.
      {"龘", kUnknownNoun, true, "", 0, SokuonKind::kNone, false, false, false, false, {}},
      {"漢", nullptr, false, "", 0, SokuonKind::kNone, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    WordEntry entry;
    entry.xml = "stale";
    entry.uses = 3;
    reader.Describe(c.surface, c.feature, c.unknown, scratch, entry);
    EXPECT_EQ(entry.surface, c.surface);
    EXPECT_EQ(ToUtf8(entry.reading), c.reading);
    EXPECT_EQ(entry.grade_mask, c.grade_mask);
    EXPECT_EQ(entry.sokuon, c.sokuon);
    EXPECT_EQ(entry.sino, c.sino);
    EXPECT_EQ(entry.rendaku != Rendaku::kNever, c.rendaku);
    EXPECT_EQ(entry.voiced_form, c.voiced_form);
    EXPECT_EQ(entry.function_word, c.function_word);
    EXPECT_EQ(entry.parts, c.parts);
    EXPECT_TRUE(entry.xml.empty());
    EXPECT_EQ(entry.uses, 0u);
  }
}

// UniDic's own slips, a っ put into the reading of a word that does not inflect, read by the
// lemma; a っ the dictionary marks as a sound change, or that an inflecting word has, stays.
TEST(WordReaderTest, ReadsTheDictionarysSokuonSlipsByTheLemma) {
  const WordReader reader(UnidicLayout(), false);
  WordScratch scratch;
  struct Case {
    const char* name;
    const char* surface;
    const char* feature;
    const char* reading;
  } cases[] = {
      {"a slip (kana ラッチ, lemma ラチ)", "拉致",
       "名詞,普通名詞,サ変可能,*,*,*,ラチ,拉致,拉致,ラッチ,拉致,ラッチ,漢,*,*,*,*,*,*,体,ラッチ,"
       "ラッチ,"
       "ラッチ,ラッチ,1,C1,*,10918442555286016,39721",
       "らち"},
      {"a slip before the last kana", "読経",
       "名詞,普通名詞,サ変可能,*,*,*,ドキョウ,読経,読経,ドッキョー,読経,ドッキョー,漢,*,*,*,*,*,*,"
       "体,ドッキョウ,ドッキョウ,ドッキョウ,ドッキョウ,0,C2,*,7476421404533248,27199",
       "どきょう"},
      {"gemination the dictionary marks (促音添加形)", "三",
       "名詞,数詞,*,*,*,*,ミ,三,三,ミッ,三,ミッ,和,*,*,イ長促添,促音添加形,N3,*,数,ミッ,ミッ,ミッ,"
       "ミ,1,"
       "C3,*,9958560347859456,36229",
       "みっ"},
      {"an inflecting word keeps its reading", "湿気る",
       "動詞,一般,*,*,下一段-カ行,終止形-一般,シケル,湿気る,湿気る,シッケル,湿気る,シッケル,和,*,*,"
       "*,"
       "*,*,*,用,シッケル,シッケル,シッケル,シッケル,0,C1,*,0,0",
       "しっける"},
      {"a っ the lemma has too", "一般", kIppan, "いっぱん"},
  };
  for (const Case& c : cases) {
    WordEntry entry;
    reader.Describe(c.surface, c.feature, false, scratch, entry);
    EXPECT_EQ(ToUtf8(entry.reading), c.reading) << c.name;
  }
  EXPECT_TRUE(IsSokuonSlip(U"がっこ", U"がこ"));
  EXPECT_FALSE(IsSokuonSlip(U"がっこう", U"がこ"));
  EXPECT_FALSE(IsSokuonSlip(U"がっこ", U"かこ"));
  EXPECT_FALSE(IsSokuonSlip(U"がこっ", U"がこう"));
}

// In this layout the reading is field 7, which is the first イチ of the feature for 一.
TEST(WordReaderTest, WithoutUnidicFieldsNoSoundChanges) {
  // IPADIC's layout: a reading field and nothing for the sound changes.
  const WordReader reader(*ReadDictionaryLayout("node-format-yomi = %pS%f[7]\n"), false);
  EXPECT_FALSE(reader.sound_changes());
  WordScratch scratch;
  WordEntry entry;
  reader.Describe("一", "名詞,数,*,*,*,*,一,イチ,イチ", false, scratch, entry);
  EXPECT_EQ(entry.reading, U"いち");
  EXPECT_EQ(entry.sokuon, SokuonKind::kNone);
  EXPECT_FALSE(entry.sino);
  std::string buffer;
  // The same word 予定 joins a compound under UniDic's layout. Here the answer is false because the
  // fields that decide it are absent.
  EXPECT_FALSE(reader.JoinsCompound("名詞,一般,*,*,*,*,予定,ヨテイ,ヨテイ", buffer));
  // Asking directly works although this reader was built with marks_function_words false; that
  // flag governs only what Describe stores, as the last check shows.
  EXPECT_TRUE(reader.IsFunctionWord("助詞,格助詞,一般,*,*,*,が,ガ,ガ", buffer));
  // Function words are worked out only when asked for.
  reader.Describe("が", "助詞,格助詞,一般,*,*,*,が,ガ,ガ", false, scratch, entry);
  EXPECT_FALSE(entry.function_word);
}

TEST(WordReaderTest, WhatWordsJoinACompound) {
  // The flag is false here because JoinsCompound does not depend on it.
  const WordReader reader(UnidicLayout(), false);
  std::string buffer;
  EXPECT_TRUE(reader.JoinsCompound(kYotei, buffer));
  // 川 is marked 和 and 予定 漢, and both join, so the word's origin does not decide the matter.
  EXPECT_TRUE(reader.JoinsCompound(kGawa, buffer));
  EXPECT_FALSE(reader.JoinsCompound(kIchi, buffer));  // a numeral: 二通り にとおり
  EXPECT_FALSE(reader.JoinsCompound(kGa, buffer));
  EXPECT_FALSE(reader.JoinsCompound(nullptr, buffer));
  // This noun differs from the accepted ones in f[2], 副詞可能: it can serve as an adverb. The string
  // stops at f[20], the last field the layout names.
  EXPECT_FALSE(reader.JoinsCompound(
      "名詞,普通名詞,副詞可能,*,*,*,キョウ,今日,今日,キョー,今日,キョー,和,*,*,*,*,*,*,体,キョウ",
      buffer));
}

TEST(WordReaderTest, Affixes) {
  const WordReader unidic(UnidicLayout(), false);
  std::string buffer;
  EXPECT_TRUE(unidic.IsSuffix(kMajiri, buffer));
  EXPECT_FALSE(unidic.IsSuffix(kGawa, buffer));
  EXPECT_TRUE(unidic.IsPrefix("接頭辞,*,*,*,*,*,ダイ,大,大,ダイ,大,ダイ,漢", buffer));
  EXPECT_FALSE(unidic.IsPrefix(kIchi, buffer));
  const WordReader ipadic(*ReadDictionaryLayout("node-format-yomi = %pS%f[7]\n"), false);
  EXPECT_TRUE(ipadic.IsSuffix("名詞,接尾,一般,*,*,*,家,カ,カ", buffer));
  EXPECT_TRUE(ipadic.IsPrefix("接頭詞,名詞接続,*,*,*,*,お,オ,オ", buffer));
  EXPECT_FALSE(ipadic.IsSuffix(nullptr, buffer));
}

// One unusable character empties the whole reading: カ1 gives nothing rather than か. The long mark
// stays as it is, so ヨテー becomes よてー and not よてい.
TEST(WordReaderTest, DictionaryReadingField) {
  struct Case {
    const char* field;
    const char* want;
  } cases[] = {
      {"カンジ", "かんじ"},
      {"ヨテー", "よてー"},
      {"ヴァイオリン", "ゔぁいおりん"},
      {"ひらがな", "ひらがな"},
      {"", ""},
      {"*", ""},
      {"ABC", ""},
      {"カ1", ""},
      {"漢字", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ToUtf8(DictionaryReading(c.field)), c.want);
  }
  std::string buffer;
  // The 0 is the position of the first part-of-speech field. The second field then decides: 固有名詞
  // is accepted, while 普通名詞 in kYotei is not.
  EXPECT_TRUE(IsProperNoun("名詞,固有名詞,地名,一般,*,*,ナナイ", 0, buffer));
  EXPECT_FALSE(IsProperNoun(kYotei, 0, buffer));
}

}  // namespace
}  // namespace sorane
