// The sentence as the engine reads it: well-formed UTF-8 without NUL.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// True when `text` is well-formed UTF-8 (IsWellFormedUtf8) and holds no NUL: the engine takes
// such a sentence as it is, and normalises any other.
bool IsWellFormedWithoutNul(std::string_view text);

// The sentence as the engine reads it: each invalid UTF-8 sequence and each NUL becomes U+FFFD,
// one character for one, so the surfaces of an answer spell exactly this text.
std::u32string NormaliseSentence(std::string_view sentence);

// True when a word's UTF-8 holds a character from U+3400 to U+9FFF (extension A and the main
// block of ideographs, with the few other characters of that range), one beyond the BMP, or 々:
// a quick test on the bytes for the kanji that start a compound lookup. It does not see 〆, 〇,
// ヶ or the compatibility ideographs.
bool MayHoldKanji(std::string_view utf8);

}  // namespace sorane
