// Letter readings: the katakana names of the Latin letters, used as ruby for letters.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// The katakana name of an ASCII letter ("A" and "a" are both "エー"); empty for any other
// character.
std::u32string_view LetterName(char32_t letter);

// Returns the text with every ASCII letter replaced in place by its katakana name and every
// other character unchanged. Alpha2kana(U"Ab1") == U"エービー1".
std::u32string Alpha2kana(std::u32string_view text);

}  // namespace sorane
