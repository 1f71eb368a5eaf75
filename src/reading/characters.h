// Character sets that decide how a piece of text is treated: which surfaces get ruby one
// character at a time, and which characters the per-kanji lookup drops.
//
// All tests against these sets compare characters exactly: no folding of letter case, of
// full-width against ASCII letters, or of half-width against full-width katakana. A surface
// that begins with "Ａ" or "ｱ" is therefore neither a letter nor a katakana entry.
#pragma once

#include <string_view>

namespace sorane {

// The 81 katakana that make a surface a katakana entry. The long-vowel mark "ー" and the
// small or archaic forms ヮヰヱヵヶヷヸヹヺ are not in it; ヴ is.
inline constexpr std::u32string_view kKatakanaSet =
    U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
    U"ァィゥェォッャュョヴガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ";

// The 52 ASCII letters that make a surface a letter entry.
inline constexpr std::u32string_view kLetterSet =
    U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The three lists whose union the kana removal drops: 83 + 80 + 124 = 287 characters, no
// character twice. The katakana list lacks ヴ, which the katakana set holds.
inline constexpr std::u32string_view kRemovalHiragana =
    U"あいうえおぁぃぅぇぉかきくけこがぎぐげごさしすせそざじずぜぞたちつってとだぢづでど"
    U"なにぬねのはひふへほばびぶべぼぱぴぷぺぽまみむめもやゆよゃゅょらりるれろわをんー、。";
inline constexpr std::u32string_view kRemovalKatakana =
    U"アイウエオァィゥェォカキクケコガギグゲゴサシスセソザジズゼゾタチツッテトダヂヅデド"
    U"ナニヌネノハヒフヘホバビブベボパピプペポマミムメモヤユヨャュョラリルレロワヲン";
inline constexpr std::u32string_view kRemovalLettersAndDigits =
    U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    U"ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴ"
    U"ＵＶＷＸＹＺ"
    U"０１２３４５６７８９";

// True for the characters of kKatakanaSet.
bool IsKatakanaSetChar(char32_t c);
// True for the characters of kLetterSet.
bool IsLetterSetChar(char32_t c);
// True for the characters of the three removal lists.
bool IsRemovalChar(char32_t c);

}  // namespace sorane
