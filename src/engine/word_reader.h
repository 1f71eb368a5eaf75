// The reading of one dictionary word: what the engine makes of a word from its surface and
// MeCab's feature string for it (its reading as written, the grades that need it, its
// okurigana parts, and what the sound changes between words need to know of it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary.h"
#include "engine/word_entry.h"

namespace sorane {

// A reading from a dictionary's reading field, as hiragana; empty when the field holds no
// usable reading (empty, "*", or anything but kana, ー and ゔ).
std::u32string DictionaryReading(std::string_view field);

// True when the part-of-speech fields of a feature string, from `pos_field` on, say 名詞 and
// 固有名詞 (a proper noun), as both UniDic and IPADIC write them.
bool IsProperNoun(const char* feature, size_t pos_field, std::string& buffer);

// True when `reading` is `lemma_reading` (both hiragana) with one っ put in, and nothing else
// differs: UniDic's slips of that kind (らっち for らち).
bool IsSokuonSlip(std::u32string_view reading, std::u32string_view lemma_reading);

// Works out `entry` for a word whose reading is settled (a caller's fix, a numeral read by the
// numeral rules, a compound, a word read from its kanji): at the grades its kanji need one; a word
// without kanji at every grade where the reading is not the word itself (as hiragana), else never;
// a word that mixes kanji and kana with its okurigana parts where the reading aligns with them.
// `surface` is well-formed UTF-8; `reading` hiragana (katakana in it is taken as hiragana).
void DescribeSettledWord(std::string_view surface, std::u32string_view reading, WordEntry& entry);

// Room the reader works in, kept by each worker so that describing words allocates nothing.
struct WordScratch {
  std::string fields;    // unquoted feature fields
  std::u32string chars;  // the word being described, decoded
};

// Reads the words of one dictionary layout. Thread-safe; the scratch is the caller's.
class WordReader {
 public:
  // `marks_function_words`: work out WordEntry::function_word for words without kanji (the
  // compound finder asks for it; it costs a look at their feature).
  WordReader(DictionaryLayout layout, bool marks_function_words);

  const DictionaryLayout& layout() const { return layout_; }
  // True when the dictionary has what rendaku and the final change into っ need (UniDic).
  bool sound_changes() const { return sound_changes_; }

  // Works out `entry` for the word `surface` (well-formed UTF-8) with MeCab's `feature` string
  // for it (null for none); `unknown` for a word MeCab does not know, whose feature has no
  // reading. A word with kanji takes the dictionary's reading (or the house reading of
  // context_rules.h; a slip of the dictionary's, IsSokuonSlip, is read as its lemma); a
  // katakana word its own, as hiragana, at every grade; other words none.
  void Describe(std::string_view surface, const char* feature, bool unknown, WordScratch& scratch,
                WordEntry& entry) const;

  // True for a dictionary word after which a native noun starts voiced (a common noun that
  // is not used as an adverb: 予定 in 予定通り). False without UniDic's fields.
  bool JoinsCompound(const char* feature, std::string& buffer) const;

  // True when `entry`, right after the dictionary word `previous` with nothing between, starts
  // voiced as the second part of a compound: a native noun UniDic marks as voicing after a
  // common noun (予定|通り よていどおり), one of the mixed kind after a Sino-Japanese one that is
  // no settled word (誕生|日 たんじょうび).
  bool VoicesAfter(const TextWord& previous, const WordEntry& entry, std::string& buffer) const;

  // True when `word`, right after the dictionary word `previous`, may be the second part of a
  // compound with it, so that a voiced form (川 がわ, 鰹 がつお) may stand there: `previous` is a
  // noun that is no pronoun or adverbial noun (今度), the stem of a verb or an adjective (連用形,
  // 語幹: 書き|初め), a prefix but the honorific お, ご and 御 (お|係 おかかり), or a suffix; a
  // counter only before a suffix (三日|付 みっかづけ, but 四つ|鰹 かつお). Not after a particle, an
  // auxiliary, a symbol, an adjective or verb in another form, an adnominal (この, 小さな) or an
  // adverb: there a phrase starts, and a word there is read as it stands alone (小さな|鰹 かつお).
  // Without UniDic's fields: after a noun, a prefix or a suffix.
  bool TakesSecondPart(const TextWord& previous, const TextWord& word, std::string& buffer) const;

  // True for a particle, an auxiliary verb or a symbol: no compound holds one of them.
  bool IsFunctionWord(const char* feature, std::string& buffer) const;

  // The first part-of-speech field (UniDic pos1; IPADIC's first field): 名詞, 助詞, 動詞 ...
  std::string_view Pos1Of(const char* feature, std::string& buffer) const;

  // True for a prefix (接頭辞; IPADIC 接頭詞), and for a suffix (接尾辞; IPADIC's 名詞,接尾).
  bool IsPrefix(const char* feature, std::string& buffer) const;
  bool IsSuffix(const char* feature, std::string& buffer) const;

  // The word's dictionary forms in a feature string, decoded: as written (orthBase; IPADIC's
  // base form) and its lemma (UniDic); empty where the dictionary has none.
  std::u32string BaseFormOf(const char* feature, std::string& buffer) const;
  std::u32string LemmaOf(const char* feature, std::string& buffer) const;

  // The reading in a feature string, as DictionaryReading gives it; empty for none (null).
  std::u32string ReadingOf(const char* feature, std::string& buffer) const;

 private:
  DictionaryLayout layout_;
  bool marks_function_words_ = false;
  bool sound_changes_ = false;
  bool slips_ = false;  // the dictionary has what finding its slips needs (UniDic)
  // The feature fields read for a word with kanji, ascending, and where each field the reader
  // uses lands among them (by FeatureSlot, in the implementation).
  std::vector<size_t> feature_fields_;
  std::vector<size_t> slot_of_;
};

}  // namespace sorane
