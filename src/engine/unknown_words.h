// Readings of words the dictionaries do not know, built from their kanji's readings
// (KANJIDIC2), so that no kanji is left without one: 懼 く, 捲毛 けんもう, 懼れる おそ + れる.
// Such a reading is a guess, and the review lists it (ReadingOrigin::kKanjiReadings).
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// The reading of `word` (kanji, with hiragana or katakana among them) built from its kanji:
// the last kanji of a run with okurigana after it (in the word, or in `after`, the text right
// after the word) takes the kun reading whose okurigana the text has (懼 + れる: おそ of
// おそ.れる; an inflected ending matches the stem of the okurigana: 叱 + った: しか of しか.る);
// every other kanji its first on reading, else its first kun reading; 々 repeats the kanji
// before it. Between two kanji the first one's last kana turns into っ where words do so
// (く and き before a k sound, つ and ち before a k, s, t or h sound, which turns into p: がく +
// こう → がっこう, はつ + ひょう → はっぴょう). Kana stay as they are, as hiragana. A variant
// ideograph reads as its standard form. Empty when a kanji has no reading in the table or the
// word holds anything but kanji and kana.
std::u32string ReadingFromKanji(std::u32string_view word, std::u32string_view after);

// The kun reading of `kanji` whose okurigana `kana` (the hiragana after it) begins with; else
// one whose okurigana stands there inflected: all of it but the last kana, and then a kana
// that ending inflects into or, for a longer okurigana, anything (叱 + った: しか of しか.る). The
// stem of the first match, or nothing.
std::u32string_view KunBeforeOkurigana(char32_t kanji, std::u32string_view kana);

}  // namespace sorane
