#include "engine/kanji_words.h"

#include "engine/dictionary.h"
#include "engine/unknown_words.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The one kanji `surface` is (no 々), or 0. A kanji takes three bytes of UTF-8, or four
// beyond the main plane.
char32_t OneKanji(std::string_view surface) {
  size_t at = 0;
  if (surface.size() != 3 && surface.size() != 4) return 0;
  const char32_t c = NextCodePoint(surface, at);
  return at == surface.size() && IsKanjiLike(c) && c != U'々' ? c : 0;
}

// The hiragana right after byte `at` of the text, a few at most (okurigana are short).
std::u32string HiraganaAt(std::string_view text, size_t at) {
  std::u32string kana;
  while (at < text.size() && kana.size() < 8) {
    const char32_t c = NextCodePoint(text, at);
    if (!IsHiragana(c)) break;
    kana.push_back(c);
  }
  return kana;
}

// True when a kanji stands right before byte `at` of the text.
bool KanjiBefore(std::string_view text, size_t at) {
  if (at == 0) return false;
  size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const char32_t c = NextCodePoint(text, start);
  return IsKanjiLike(c);
}

bool KanjiAt(std::string_view text, size_t at) {
  return at < text.size() && IsKanjiLike(NextCodePoint(text, at));
}

}  // namespace

std::u32string_view ZodiacReading(char32_t kanji) {
  static constexpr std::u32string_view kSigns = U"子丑寅卯辰巳午未申酉戌亥";
  static constexpr std::u32string_view kReadings[] = {U"ね",   U"うし", U"とら", U"う",
                                                      U"たつ", U"み",   U"うま", U"ひつじ",
                                                      U"さる", U"とり", U"いぬ", U"い"};
  const size_t at = kSigns.find(kanji);
  return at == std::u32string_view::npos ? std::u32string_view() : kReadings[at];
}

WordEntry& KanjiWordFinder::NewEntry() {
  if (used_ == entries_.size()) entries_.emplace_back();
  return entries_[used_++];
}

bool KanjiWordFinder::IsContentKanji(const TextWord& word) {
  const std::string_view pos1 = reader_.Pos1Of(word.feature, buffer_);
  if (pos1 == "名詞") {
    const size_t pos = reader_.layout().pos_field.value_or(0);
    return FeatureFieldOf(word.feature, pos + 1, buffer_) != "数詞";
  }
  return pos1 == "動詞" || pos1 == "形容詞" || pos1 == "形状詞";
}

void KanjiWordFinder::FindPairs(std::string_view text, std::span<const TextWord> words,
                                std::vector<SettledWord>& settled) {
  used_ = 0;
  auto adjacent = [&](size_t a, size_t b) {
    return words[a].start + words[a].length == words[b].start;
  };
  for (size_t i = 0; i + 2 < words.size(); ++i) {
    const TextWord& first = words[i];
    const TextWord& second = words[i + 1];
    const TextWord& next = words[i + 2];
    // Two words of one kanji each (three or four bytes), known to the dictionary.
    if ((first.length != 3 && first.length != 4) || (second.length != 3 && second.length != 4))
      continue;
    if (!first.entry || !second.entry || first.unknown || second.unknown || !adjacent(i, i + 1) ||
        !adjacent(i + 1, i + 2))
      continue;
    // What may follow, by its first kana: する (す, し, さ, せ), の, な.
    const std::string_view after = text.substr(next.start, next.length);
    if (!(after.starts_with("す") || after.starts_with("し") || after.starts_with("さ") ||
          after.starts_with("せ") || after == "の" || after == "な"))
      continue;
    const std::string_view a = text.substr(first.start, first.length),
                           b = text.substr(second.start, second.length);
    const char32_t ka = OneKanji(a), kb = OneKanji(b);
    if (!ka || !kb || KanjiBefore(text, first.start) || KanjiAt(text, next.start)) continue;
    if (first.entry->proper_noun || second.entry->proper_noun) continue;
    // Two content words, one of them read as a native word: a prefix, a suffix, a pronoun, a
    // numeral or an adnominal makes a phrase of its own kind (此|人, 彼|等, 神|様, 一|尾), and
    // two Sino-Japanese words are read as such already.
    if (!IsContentKanji(first) || !IsContentKanji(second) ||
        (first.entry->sino && second.entry->sino))
      continue;
    // What follows: する in any form, the particle の, the copula な.
    const std::u32string lemma = reader_.LemmaOf(next.feature, buffer_);
    const std::string_view pos1 = reader_.Pos1Of(next.feature, buffer_);
    const bool suru = pos1 == "動詞" && lemma == U"為る";
    const bool no_or_na = (after == "の" && pos1 == "助詞") || (after == "な" && pos1 == "助動詞");
    if (!suru && !no_or_na) continue;
    if (!suru) {
      // Before の and な: two nouns may stand side by side (犬|猫の), and the stem of a verb or
      // an adjective before a noun makes a native compound (焼|魚の).
      const std::string_view first_pos1 = reader_.Pos1Of(first.feature, buffer_);
      if (first_pos1 == "動詞" || first_pos1 == "形容詞") continue;
      if (first_pos1 == "名詞" && reader_.Pos1Of(second.feature, buffer_) == "名詞") continue;
    }
    const std::u32string reading = ReadingFromKanji(std::u32string{ka, kb}, U"");
    if (reading.empty() || reading == first.entry->reading + second.entry->reading) continue;
    WordEntry& entry = NewEntry();
    DescribeSettledWord(text.substr(first.start, a.size() + b.size()), reading, entry);
    entry.origin = ReadingOrigin::kKanjiReadings;
    settled.push_back({first.start, second.start + second.length, &entry, true});
    ++i;
  }
}

void KanjiWordFinder::ReadSingleKanji(std::string_view text, std::span<TextWord> words) {
  for (TextWord& word : words) {
    // A word of one kanji (three or four bytes): a name, or one read as short as a zodiac sign
    // (three kana at most).
    if ((word.length != 3 && word.length != 4) || !word.entry || word.settled || word.unknown)
      continue;
    const size_t read = word.entry->reading.size();
    if (!word.entry->proper_noun && (read == 0 || read > 3)) continue;
    const char32_t kanji = OneKanji(text.substr(word.start, word.length));
    if (!kanji || KanjiBefore(text, word.start)) continue;
    const bool name = word.entry->proper_noun;
    const std::u32string_view zodiac = ZodiacReading(kanji);
    if (!name && (zodiac.empty() || word.entry->reading != zodiac)) continue;
    const std::u32string kana = HiraganaAt(text, word.start + word.length);
    if (kana.empty()) continue;
    const std::u32string_view kun = KunBeforeOkurigana(kanji, kana);
    if (kun.empty() || kun == word.entry->reading) continue;
    WordEntry& entry = NewEntry();
    DescribeSettledWord(text.substr(word.start, word.length), kun, entry);
    entry.grade_mask = word.entry->grade_mask;
    entry.origin = ReadingOrigin::kKanjiReadings;
    word.entry = &entry;
  }
}

}  // namespace sorane
