// The sentence as the engine reads it: well-formed UTF-8 without NUL, and the quick decoding
// its inner loops use on text known to be so.
#pragma once

#include <string>
#include <string_view>

#include "reading/text.h"

namespace sorane {

// True when `text` is well-formed UTF-8 without NUL, which the engine takes as it is.
bool IsCleanUtf8(std::string_view text);

// The sentence as the engine reads it: each invalid UTF-8 sequence and each NUL becomes U+FFFD,
// one character for one, so the surfaces of an answer spell exactly this text.
std::u32string NormaliseSentence(std::string_view sentence);

// Decodes UTF-8 that is known to be well-formed (the normalised sentence), without checks.
std::u32string DecodeWellFormed(std::string_view utf8);

// True when a word's UTF-8 holds a character from U+3400 to U+9FFF (extension A and the main
// block of ideographs, with the few other characters of that range), one beyond the BMP, or 々:
// a quick test on the bytes for the kanji that start a compound lookup. It does not see 〆, 〇,
// ヶ or the compatibility ideographs.
bool MayHoldKanji(std::string_view utf8);

}  // namespace sorane
