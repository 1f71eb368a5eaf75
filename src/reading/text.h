// Conversions between UTF-8, used at every edge (HTTP, XML, files, scripts, the window), and
// UTF-32, used inside the rules so that one character is one element of a string.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// Decodes UTF-8. Never fails: each invalid sequence becomes U+FFFD.
std::u32string ToU32(std::string_view utf8);

// Encodes UTF-32 as UTF-8. Surrogates and values above U+10FFFF become U+FFFD.
std::string ToUtf8(std::u32string_view text);

// Appends the UTF-8 form of `text` to `out`; same replacements as ToUtf8.
void AppendUtf8(std::u32string_view text, std::string& out);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

}  // namespace sorane
