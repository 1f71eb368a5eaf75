#include "engine/numeral_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

DictionaryLayout UnidicLayout() {
  return *ReadDictionaryLayout(
      "; f[0]:  pos1\n; f[7]:  lemma\n; f[9]:  pron\n; f[10]: orthBase\n; f[12]: goshu\n"
      "; f[13]: iType\n; f[14]: iForm\n; f[15]: fType\n; f[19]: type\n; f[20]: kana\n;\n");
}

// UniDic entries the finder looks into: a verb of duration, あと, 付 and で, and 分 as ぶん
// (a part).
constexpr const char* kKakaru =
    "動詞,非自立可能,*,*,五段-ラ行,終止形-一般,カカル,掛かる,かかる,カカル,かかる,カカル,和,*,*,*,*"
    ","
    "*,*,用,カカル,カカル,カカル,カカル,2,C1,*,1653674111804075,6016";
constexpr const char* kAto =
    "名詞,普通名詞,副詞可能,*,*,*,アト,後,あと,アト,あと,アト,和,*,*,*,*,*,*,体,アト,アト,アト,"
    "アト";
constexpr const char* kTsuke =
    "接尾辞,名詞的,一般,*,*,*,ツケ,付け,付,ズケ,付,ズケ,和,ツ濁,濁音形,*,*,*,*,接尾体,ヅケ,ヅケ,"
    "ヅケ,ツケ";
constexpr const char* kDe = "助詞,格助詞,*,*,*,*,デ,で,で,デ,で,デ,和,*,*,*,*,*,*,格助,デ,デ,デ,デ";
constexpr const char* kBun =
    "接尾辞,名詞的,サ変可能,*,*,*,ブン,分,分,ブン,分,ブン,漢,*,*,*,*,*,*,接尾体,ブン,ブン,ブン,"
    "ブン";

// The words of `cut` ("a|b c": "|" between words, a space is text between two words), with
// the feature strings given for some of them.
struct Analysis {
  std::string text;
  std::vector<TextWord> words;
};
Analysis Analyse(const std::string& cut,
                 std::vector<std::pair<std::string, const char*>> features) {
  Analysis a;
  size_t start = 0;
  auto end_word = [&] {
    if (a.text.size() == start) return;
    TextWord& w = a.words.emplace_back();
    w.start = start;
    w.length = a.text.size() - start;
    for (auto& [surface, feature] : features) {
      if (a.text.substr(start) == surface) w.feature = feature;
    }
  };
  for (char c : cut) {
    if (c == '|' || c == ' ') {
      end_word();
      if (c == ' ') a.text += ' ';
      start = a.text.size();
    } else {
      a.text += c;
    }
  }
  end_word();
  return a;
}

TEST(NumeralWordsTest, NumbersAndTheirCountersAmongTheWords) {
  const WordReader reader(UnidicLayout(), false);
  using Features = std::vector<std::pair<std::string, const char*>>;
  // 分 as the dictionary reads it in a part (百分率), and the words read by their context.
  const Features part = {{"分", kBun}};
  const Features words = {{"かかる", kKakaru}, {"あと", kAto}, {"付", kTsuke}, {"で", kDe}};
  struct Case {
    const char* cut;
    std::string want;  // the settled pieces, surface:reading
    const Features& features;
  } cases[] = {
      // Short words of one number, with a counter after them or in the last of them.
      {"千|四百|万|人|が", "千四百万:せんよんひゃくまん 人:にん", part},
      {"三|本|の", "三:さん 本:ぼん", part},
      {"十|四日", "十四:じゅうよっ 日:か", part},
      {"何|本|も", "何:なん 本:ぼん", part},
      {"二|十|日|間", "二十日:はつか 間:かん", part},
      // The counter covers whole words only: 十|日|中国, not 日中.
      {"十|日|中国", "十:とお 日:か", part},
      // Digits written one by one read as the number they write (vertical text).
      {"一|二|三", "一二三:ひゃくにじゅうさん", part},
      // Not a number: one word that goes on with something else, or two digits side by side
      // ("two or three"); one word without a counter keeps the dictionary's reading.
      {"一般", "", part},
      {"二|一般", "", part},
      {"二|三|日", "", part},
      {"船|が|三|隻", "", part},
      // A space between: no run.
      {"三 本", "", part},
      // One dictionary word keeps its reading unless the words around decide.
      {"一日", "", part},
      {"五|月|一日", "五:ご 月:がつ 一日:ついたち", part},
      {"十分|ある", "", part},
      {"十分|かかる", "十:じゅっ 分:ぷん", words},
      // 分 that the dictionary reads ぶん is a part, not minutes.
      {"百|分|率", "百:ひゃく 分:ぶん", part},
      // Minutes by the words around: after a count of hours, after あと, before the particle
      // で; else 十分 is "enough".
      {"一|時間|十|分", "一:いち 時間:じかん 十:じゅっ 分:ぷん", words},
      {"あと|十|分", "十:じゅっ 分:ぷん", words},
      {"十|分|で|着く", "十:じゅっ 分:ぷん", words},
      {"十|分|だ", "十:じゅう 分:ぶん", words},
      // A date beats a name: the one word 四月一日 is a month and a day; a day dated by 付.
      {"四月一日|付", "四:し 月:がつ 一日:ついたち", words},
      {"一|日|付", "一日:ついたち", words},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    Analysis a = Analyse(c.cut, c.features);
    NumeralFinder finder(reader);
    std::vector<SettledWord> settled;
    finder.Find(a.text, a.words, settled);
    std::string got;
    for (const SettledWord& s : settled) {
      if (!got.empty()) got += ' ';
      got += a.text.substr(s.begin, s.end - s.begin) + ":" + ToUtf8(s.entry->reading);
    }
    EXPECT_EQ(got, c.want);
  }
}

}  // namespace
}  // namespace sorane
