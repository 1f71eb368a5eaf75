// Words read from their kanji where MeCab's reading of them cannot be right:
//   - a Sino-Japanese pair: two kanji that MeCab cuts into two content words of one kanji each
//     (nouns but numerals, verbs, adjectives, adjectival nouns), one of them read as a native
//     word, right before する, the particle の or the copula な, are one word of two kanji, read
//     by their on readings (睡臥する すいがする, where MeCab reads 睡 ねむ + 臥 ふせ); before
//     の and な only where the two are not both nouns, which may stand side by side (犬|猫の).
//     A prefix, a suffix, a pronoun or an adnominal makes a phrase of another kind (此|人,
//     神|様), and a name is read as a name;
//   - a single kanji that MeCab reads as a name or as a sign of the zodiac (亨 とおる, 申 さる),
//     right before the okurigana of one of its kun readings, takes that kun reading: a name or a
//     zodiac sign takes no okurigana (申上げる もうしあげる, not さる + あげる).
// Both are guesses from the kanji, listed for review as words read from their kanji.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reanalysis.h"
#include "engine/word_entry.h"
#include "engine/word_reader.h"

namespace sorane {

// The kun reading of a sign of the zodiac (子 ね, 丑 うし ... 亥 い), or empty for another kanji.
std::u32string_view ZodiacReading(char32_t kanji);

// Finds such words in a text's analysis, for one worker.
class KanjiWordFinder {
 public:
  explicit KanjiWordFinder(const WordReader& reader) : reader_(reader) {}

  // Appends to `settled` each Sino-Japanese pair among `words` (the analysis of `text`), read
  // by its on readings. The entries stay valid until the next call of either function.
  void FindPairs(std::string_view text, std::span<const TextWord> words,
                 std::vector<SettledWord>& settled);

  // Gives each single kanji among `words` that MeCab reads as a name or a zodiac sign right
  // before okurigana of one of its kun readings an entry of its own with that reading (the
  // kept entry stays as the dictionary word is).
  void ReadSingleKanji(std::string_view text, std::span<TextWord> words);

 private:
  WordEntry& NewEntry();
  // True for a noun that is no numeral, a verb, an adjective or an adjectival noun.
  bool IsContentKanji(const TextWord& word);

  const WordReader& reader_;
  std::string buffer_;
  std::deque<WordEntry> entries_;
  size_t used_ = 0;
};

}  // namespace sorane
