// Kana removal: what is left of a text once kana, Latin letters and digits are gone, the
// characters the per-kanji lookup asks the service about.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// Returns the text without the characters of the three removal lists (hiragana with ー、。,
// katakana, ASCII and full-width letters and digits); every other character keeps its order.
// Delkana(U"漢字を読む") == U"漢字読".
std::u32string Delkana(std::u32string_view text);

}  // namespace sorane
