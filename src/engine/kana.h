// Character classes and kana conversions of the built-in reading engine: which characters need
// a reading, turning katakana into hiragana, and the kunrei-style romanisation of a reading.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// True for CJK ideographs (unified, extensions, compatibility), the ones with a school grade.
bool IsIdeograph(char32_t c);

// True for the characters that are read like kanji inside a word: ideographs and 々 〆 〇 ヵ ヶ.
// ヵ and ヶ are counted here (一ヶ月), never as kana.
bool IsKanjiLike(char32_t c);

// True for hiragana letters (ぁ..ゖ, ゝ ゞ).
bool IsHiragana(char32_t c);

// True for full-width katakana letters (ァ..ヺ, ヽ ヾ) and half-width katakana (ｦ..ﾝ). Not ヵ ヶ.
bool IsKatakana(char32_t c);

// True for the characters a kana run of a word may hold: hiragana, katakana, ー, ・ and the
// (half-width) voicing marks.
bool IsKanaRunChar(char32_t c);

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
