// Character classes and kana conversions of the built-in reading engine: which characters need
// a reading, turning katakana into hiragana, and the kunrei-style romanisation of a reading.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// True for CJK ideographs (unified, extensions, compatibility), the ones with a school grade.
inline bool IsIdeograph(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

// True for the characters that are read like kanji inside a word: ideographs and 々 〆 〇 ヵ ヶ.
// ヵ and ヶ are counted here (一ヶ月), never as kana.
inline bool IsKanjiLike(char32_t c) {
  return IsIdeograph(c) || c == U'々' || c == U'〆' || c == U'〇' || c == U'ヵ' || c == U'ヶ';
}

// True for hiragana letters (ぁ..ゖ, ゝ ゞ).
inline bool IsHiragana(char32_t c) {
  return (c >= 0x3041 && c <= 0x3096) || c == U'ゝ' || c == U'ゞ';
}

// True for full-width katakana letters (ァ..ヺ, ヽ ヾ) and half-width katakana (ｦ..ﾝ). Not ヵ ヶ.
inline bool IsKatakana(char32_t c) {
  if (c == U'ヵ' || c == U'ヶ') return false;
  return (c >= 0x30A1 && c <= 0x30FA) || c == U'ヽ' || c == U'ヾ' || (c >= 0xFF66 && c <= 0xFF9D);
}

// True for the characters a kana run of a word may hold: hiragana, katakana, ー, ・ and the
// (half-width) voicing marks.
inline bool IsKanaRunChar(char32_t c) {
  return IsHiragana(c) || IsKatakana(c) || c == U'ー' || c == U'・' || c == 0xFF70 || c == 0xFF9E ||
         c == 0xFF9F || c == 0x309B || c == 0x309C;
}

// Full-width katakana become hiragana, half-width katakana become full-width hiragana (a voicing
// mark joins the letter before it: ｶﾞ → が), everything else stays. ヷヸヹヺ have no hiragana
// and stay as they are.
std::u32string ToHiragana(std::u32string_view text);

// Kunrei-style romanisation of a hiragana reading (しゃ → sya, ち → ti, っ doubles the next
// consonant, ん before a vowel or y → n'). ー becomes "-"; characters that are not hiragana are
// copied through as UTF-8. Never empty for a non-empty reading.
std::string KunreiRoman(std::u32string_view hiragana);

// Appends KunreiRoman(hiragana) to `out`.
void AppendKunreiRoman(std::u32string_view hiragana, std::string& out);

// The most bytes KunreiRoman writes for one character; one byte more may close the text.
inline constexpr size_t kKunreiRomanMaxBytesPerChar = 5;

// Writes KunreiRoman(hiragana) at `out`, which must have room for
// kKunreiRomanMaxBytesPerChar * hiragana.size() + 1 bytes; returns the end of what it wrote.
char* PutKunreiRoman(std::u32string_view hiragana, char* out);

}  // namespace sorane
