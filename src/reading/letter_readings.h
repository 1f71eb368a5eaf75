// Letter readings: the katakana names of the Latin letters, used as ruby for letters.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// The katakana name of a Latin letter, ASCII or full-width ("A", "a", "Ａ" and "ａ" are all
// "エー"); empty for any other character.
std::u32string_view LetterName(char32_t letter);

// Returns the text with every letter of the letter set (ASCII and full-width) replaced in place
// by its katakana name and every other character unchanged. Alpha2kana(U"Ab1") == U"エービー1",
// Alpha2kana(U"ＡＢ") == U"エービー".
std::u32string Alpha2kana(std::u32string_view text);

}  // namespace sorane
