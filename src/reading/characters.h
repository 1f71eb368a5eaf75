// Character sets that decide how a piece of text is treated: which surfaces get ruby one
// character at a time, and which characters the per-kanji lookup drops.
//
// All tests against these sets compare characters exactly, with no folding of letter case or
// width. Full-width Latin letters are letters for the surface tests beside the ASCII ones: a
// surface that begins with "Ａ" is a letter entry, and takes the letter's name as its ruby.
// Half-width katakana are katakana for the surface tests: a surface that begins with "ｱ" is a
// katakana entry. Kana removal keeps its own lists, which hold no half-width katakana.
#pragma once

#include <string_view>

namespace sorane {

// The 81 katakana that make a surface a katakana entry. The long-vowel mark "ー" and the
// small or archaic forms ヮヰヱヵヶヷヸヹヺ are not in it; ヴ is.
inline constexpr std::u32string_view kKatakanaSet =
    U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
    U"ァィゥェォッャュョヴガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ";

// The half-width katakana that count as katakana beside kKatakanaSet: the half-width forms of
// its letters (ｦ..ｯ, ｱ..ﾝ) and the separate sound marks ﾞ ﾟ, which join the letter before them
// (ﾊﾟ is ぱ). The half-width long-vowel mark "ｰ" is not in it, as "ー" is not in the set.
inline constexpr std::u32string_view kHalfWidthKatakana =
    U"ｦｧｨｩｪｫｬｭｮｯｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";

// The 52 ASCII letters that make a surface a letter entry.
inline constexpr std::u32string_view kLetterSet =
    U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The 52 full-width Latin letters (U+FF21..U+FF3A, U+FF41..U+FF5A), letters beside kLetterSet:
// Japanese text often sets Latin letters full-width.
inline constexpr std::u32string_view kFullWidthLetterSet =
    U"ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴ"
    U"ＵＶＷＸＹＺ";

// The three lists whose union the kana removal drops: 83 + 80 + 124 = 287 characters, no
// character twice. The katakana list lacks ヴ, which the katakana set holds, and half-width
// katakana.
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

// True for the characters of kKatakanaSet and kHalfWidthKatakana.
bool IsKatakanaSetChar(char32_t c);
// True for the half-width sound marks ﾞ and ﾟ.
inline bool IsHalfWidthSoundMark(char32_t c) { return c == U'ﾞ' || c == U'ﾟ'; }
// True for the half-width katakana letters a sound mark may follow (ｦ..ﾝ, not ｰ).
inline bool IsHalfWidthKatakanaLetter(char32_t c) { return (c >= U'ｦ' && c <= U'ﾝ') && c != U'ｰ'; }
// True for the characters of kLetterSet and kFullWidthLetterSet.
bool IsLetterSetChar(char32_t c);
// True for the long-vowel marks ー and its half-width form ｰ. A surface made of them alone
// takes no ruby; inside a katakana entry they take the reading at their place like any letter.
inline bool IsLongVowelMark(char32_t c) { return c == U'ー' || c == U'ｰ'; }
// True for the characters of the three removal lists.
bool IsRemovalChar(char32_t c);

}  // namespace sorane
