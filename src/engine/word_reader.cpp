#include "engine/word_reader.h"

#include <algorithm>
#include <utility>

#include "engine/context_rules.h"
#include "engine/grade_rules.h"
#include "engine/sentence_text.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The feature fields a word with kanji is read for.
enum FeatureSlot : size_t {
  kSlotReading,
  kSlotGoshu,
  kSlotFinalChange,
  kSlotPos1,
  kSlotPos2,
  kSlotInitialChange,
  kSlotInitialForm,
  kSlotConjugation,
  kSlotLemmaReading,
  kSlotFinalForm,
  kSlotCount
};

bool IsReadingChar(char32_t c) { return IsHiragana(c) || c == U'ー' || c == U'ゔ'; }

}  // namespace

std::u32string DictionaryReading(std::string_view field) {
  if (field.empty() || field == "*") return {};
  std::u32string reading;
  reading.reserve(field.size() / 3 + 1);
  // The dictionary's text is well-formed; anything but kana is no reading this engine can use.
  for (size_t pos = 0; pos < field.size();) {
    char32_t c = KatakanaToHiragana(NextCodePoint(field, pos));
    if (!IsReadingChar(c) && !IsKatakana(c)) return {};
    reading.push_back(c);
  }
  return reading;
}

bool IsProperNoun(const char* feature, size_t pos_field, std::string& buffer) {
  const size_t indices[] = {pos_field, pos_field + 1};
  std::string_view fields[2];
  FeatureFieldsOf(feature, indices, 2, fields, buffer);
  return fields[0] == "名詞" && fields[1] == "固有名詞";
}

WordReader::WordReader(DictionaryLayout layout, bool marks_function_words)
    : layout_(std::move(layout)), marks_function_words_(marks_function_words) {
  sound_changes_ = layout_.goshu_field && layout_.final_change_field && layout_.pos_field &&
                   layout_.initial_change_field && layout_.initial_form_field;
  // UniDic names where its parts of speech are; IPADIC has them first.
  const size_t pos = layout_.pos_field.value_or(0);
  std::vector<std::pair<size_t, size_t>> wanted = {
      {layout_.reading_field, kSlotReading}, {pos, kSlotPos1}, {pos + 1, kSlotPos2}};
  if (sound_changes_) {
    wanted.push_back({*layout_.goshu_field, kSlotGoshu});
    wanted.push_back({*layout_.final_change_field, kSlotFinalChange});
    wanted.push_back({*layout_.initial_change_field, kSlotInitialChange});
    wanted.push_back({*layout_.initial_form_field, kSlotInitialForm});
  }
  slips_ = layout_.conjugation_field && layout_.lemma_reading_field && layout_.final_form_field;
  if (slips_) {
    wanted.push_back({*layout_.conjugation_field, kSlotConjugation});
    wanted.push_back({*layout_.lemma_reading_field, kSlotLemmaReading});
    wanted.push_back({*layout_.final_form_field, kSlotFinalForm});
  }
  std::sort(wanted.begin(), wanted.end());
  slot_of_.assign(kSlotCount, 0);
  for (auto& [field, slot] : wanted) {
    if (feature_fields_.empty() || feature_fields_.back() != field)
      feature_fields_.push_back(field);
    slot_of_[slot] = feature_fields_.size() - 1;
  }
}

void WordReader::Describe(std::string_view surface, const char* feature, bool unknown,
                          WordScratch& scratch, WordEntry& entry) const {
  entry.surface.assign(surface);
  entry.Reset();
  bool kanji = false, katakana = false, kana = false, all_kana = true;
  unsigned kanji_mask = 0;
  std::u32string& chars = scratch.chars;
  chars.clear();
  ForEachCodePoint(surface, [&](char32_t c) {
    chars.push_back(c);
    bool kanji_like = IsKanjiLike(c);
    bool kana_run = !kanji_like && IsKanaRunChar(c);
    kanji = kanji || kanji_like;
    kana = kana || kana_run;
    katakana = katakana || (kana_run && IsKatakana(c));
    all_kana = all_kana && kana_run;
    if (kanji_like) kanji_mask |= GradeMaskOf(c);
  });
  if (kanji) {
    // A word the dictionaries know without a reading, or do not know, is read from its kanji
    // when it is answered (the okurigana after it decide).
    entry.unread_kanji = true;
    if (kanji_mask == 0 || unknown || !feature) return;
    // The reading, and with UniDic the fields of its sound changes, in one pass.
    std::string_view fields[kSlotCount];
    FeatureFieldsOf(feature, feature_fields_.data(), feature_fields_.size(), fields,
                    scratch.fields);
    auto field = [&](FeatureSlot slot) { return fields[slot_of_[slot]]; };
    entry.reading = DictionaryReading(field(kSlotReading));
    if (entry.reading.empty()) return;
    entry.unread_kanji = false;
    // The dictionary's own slips: a word that does not inflect, whose reading is its lemma's
    // with a っ the spelling does not show and no sound change accounts for (UniDic has 拉致
    // ラッチ beside its lemma ラチ, 読経 ドッキョウ beside ドキョウ), is read as its lemma.
    // Gemination the dictionary marks (三 ミッ before a counter, 真 マッ: 促音添加形) stays.
    if (slips_ && entry.reading.find(U'っ') != std::u32string::npos &&
        chars.find(U'っ') == std::u32string::npos && chars.find(U'ッ') == std::u32string::npos &&
        field(kSlotConjugation) == "*" && field(kSlotFinalForm) == "*") {
      std::u32string lemma = DictionaryReading(field(kSlotLemmaReading));
      if (IsSokuonSlip(entry.reading, lemma)) entry.reading = std::move(lemma);
    }
    if (std::optional<std::u32string_view> house = HouseReading(surface, entry.reading))
      entry.reading = *house;
    entry.grade_mask = kanji_mask;
    entry.proper_noun = field(kSlotPos1) == "名詞" && field(kSlotPos2) == "固有名詞";
    if (sound_changes_) {
      std::string_view goshu = field(kSlotGoshu);
      entry.sino = goshu == "漢";
      if (entry.sino && !kana) entry.sokuon = SokuonKindOf(field(kSlotFinalChange));
      if (goshu == "和" && field(kSlotPos1) == "名詞" && field(kSlotInitialForm) == "基本形" &&
          VoicedReading(entry.reading).has_value())
        entry.rendaku = RendakuOf(field(kSlotInitialChange), entry.reading);
      entry.voiced_form =
          field(kSlotInitialForm) == "濁音形" && UnvoicedReading(entry.reading).has_value();
    }
    if (kana) {
      if (auto aligned = AlignOkurigana(chars, entry.reading)) {
        entry.parts = std::move(*aligned);
      }
    }
    return;
  }
  if (marks_function_words_ && !unknown && feature)
    entry.function_word = IsFunctionWord(feature, scratch.fields);
  if (katakana) {
    // Katakana words carry their reading at every grade; one that mixes in other characters
    // (Ｔシャツ) takes the dictionary's reading where there is one.
    if (!all_kana && !unknown && feature) entry.reading = ReadingOf(feature, scratch.fields);
    if (entry.reading.empty()) entry.reading = ToHiragana(chars);
    if (entry.reading != chars) entry.grade_mask = kEveryGrade;
  }
}

bool IsSokuonSlip(std::u32string_view reading, std::u32string_view lemma_reading) {
  if (reading.size() != lemma_reading.size() + 1) return false;
  size_t at = 0;
  while (at < lemma_reading.size() && reading[at] == lemma_reading[at]) ++at;
  return reading[at] == U'っ' && reading.substr(at + 1) == lemma_reading.substr(at);
}

bool WordReader::JoinsCompound(const char* feature, std::string& buffer) const {
  if (!sound_changes_ || !feature) return false;
  const size_t pos = *layout_.pos_field;
  const size_t indices[] = {pos, pos + 1, pos + 2};
  std::string_view fields[3];
  FeatureFieldsOf(feature, indices, 3, fields, buffer);
  return fields[0] == "名詞" && fields[1] == "普通名詞" && fields[2] != "副詞可能";
}

bool WordReader::VoicesAfter(const TextWord& previous, const WordEntry& entry,
                             std::string& buffer) const {
  return entry.rendaku != Rendaku::kNever &&
         (entry.rendaku == Rendaku::kAfterNoun ||
          (previous.entry && previous.entry->sino && !previous.settled)) &&
         JoinsCompound(previous.feature, buffer);
}

bool WordReader::TakesSecondPart(const TextWord& previous, const TextWord& word,
                                 std::string& buffer) const {
  if (!previous.feature) return false;
  if (!sound_changes_ || !layout_.conjugation_form_field)
    return Pos1Of(previous.feature, buffer) == "名詞" || IsPrefix(previous.feature, buffer) ||
           IsSuffix(previous.feature, buffer);
  const size_t pos = *layout_.pos_field;
  const size_t indices[] = {pos, pos + 1, pos + 2, *layout_.conjugation_form_field};
  std::string_view f[4];
  FeatureFieldsOf(previous.feature, indices, 4, f, buffer);
  const std::string_view pos1 = f[0], pos3 = f[2], form = f[3];
  if (pos1 == "名詞") return pos3 != "副詞可能";
  if (pos1 == "動詞" || pos1 == "形容詞") return form.starts_with("連用形") || form == "語幹";
  if (pos1 == "接頭辞") {
    const std::u32string surface = previous.entry ? ToU32(previous.entry->surface) : U"";
    return surface != U"お" && surface != U"ご" && surface != U"御";
  }
  // After a count only a suffix (三日|付 みっかづけ, 三人|組 さんにんぐみ), not a noun (四つ|鰹).
  if (pos1 == "接尾辞") return pos3 != "助数詞" || IsSuffix(word.feature, buffer);
  return false;
}

bool WordReader::IsFunctionWord(const char* feature, std::string& buffer) const {
  const std::string_view pos1 = Pos1Of(feature, buffer);
  return pos1 == "助詞" || pos1 == "助動詞" || pos1 == "補助記号" || pos1 == "記号" ||
         pos1 == "空白";
}

std::string_view WordReader::Pos1Of(const char* feature, std::string& buffer) const {
  if (!feature) return {};
  // UniDic names where its parts of speech are; IPADIC has them first.
  return FeatureFieldOf(feature, layout_.pos_field.value_or(0), buffer);
}

bool WordReader::IsPrefix(const char* feature, std::string& buffer) const {
  const std::string_view pos1 = Pos1Of(feature, buffer);
  return pos1 == "接頭辞" || pos1 == "接頭詞";
}

bool WordReader::IsSuffix(const char* feature, std::string& buffer) const {
  if (!feature) return false;
  const size_t pos = layout_.pos_field.value_or(0);
  const size_t indices[] = {pos, pos + 1};
  std::string_view fields[2];
  FeatureFieldsOf(feature, indices, 2, fields, buffer);
  return fields[0] == "接尾辞" || (fields[0] == "名詞" && fields[1] == "接尾");
}

namespace {

std::u32string FieldOf(const char* feature, std::optional<size_t> field, std::string& buffer) {
  if (!feature || !field) return {};
  std::string_view text = FeatureFieldOf(feature, *field, buffer);
  if (text == "*") return {};
  return ToU32(text);
}

}  // namespace

std::u32string WordReader::BaseFormOf(const char* feature, std::string& buffer) const {
  return FieldOf(feature, layout_.base_form_field, buffer);
}

std::u32string WordReader::LemmaOf(const char* feature, std::string& buffer) const {
  return FieldOf(feature, layout_.lemma_field, buffer);
}

void DescribeSettledWord(std::string_view surface, std::u32string_view reading, WordEntry& entry) {
  entry.surface.assign(surface);
  entry.Reset();
  entry.reading = ToHiragana(reading);
  std::u32string chars = ToU32WellFormed(surface);
  bool kana = false;
  for (char32_t c : chars) {
    entry.grade_mask |= GradeMaskOf(c);
    kana = kana || IsKanaRunChar(c);
  }
  if (entry.grade_mask == 0) {
    if (entry.reading != ToHiragana(chars)) entry.grade_mask = kEveryGrade;
  } else if (kana) {
    if (auto aligned = AlignOkurigana(chars, entry.reading)) entry.parts = std::move(*aligned);
  }
}

std::u32string WordReader::ReadingOf(const char* feature, std::string& buffer) const {
  if (!feature) return {};
  return DictionaryReading(FeatureFieldOf(feature, layout_.reading_field, buffer));
}

}  // namespace sorane
