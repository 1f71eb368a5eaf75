// Character classes and kana conversions shared by the reading engine and the ruby notation:
// which characters are kanji (and so need a reading, or make a base without "｜"), turning
// katakana into hiragana, and the kunrei-style romanisation of a reading.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// True for CJK ideographs: the unified ones (the basic block, extension A, and extensions B and
// later in planes 2 and 3) and the compatibility ideographs. Only these can have a school grade.
inline bool IsIdeograph(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The one kanji class of the tree: ideographs and the marks written and read as kanji,
// 々 〻 〆 〇 ヵ ヶ. A word's kanji runs, the characters that need a reading, and the base a ruby
// without "｜" takes are all made of these. ヵ and ヶ are counted here (一ヶ月), never as kana.
inline bool IsKanjiLike(char32_t c) {
  return IsIdeograph(c) || c == U'々' || c == U'〻' || c == U'〆' || c == U'〇' || c == U'ヵ' ||
         c == U'ヶ';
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

// A full-width katakana letter (ァ..ヶ, ヽ ヾ) as its hiragana (ぁ..ゖ, ゝ ゞ); every other
// character as it is, half-width katakana included.
inline char32_t KatakanaToHiragana(char32_t c) {
  return (c >= 0x30A1 && c <= 0x30F6) || c == U'ヽ' || c == U'ヾ' ? c - 0x60 : c;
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
