// The common ruby notation of plain-text documents: "｜base《reading》", or "base《reading》"
// when the base is the run of kanji (IsKanjiLike: ideographs and 々 〻 〆 〇 ヵ ヶ) right
// before "《".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

// One ruby of a line, over the characters [begin, end) of the line's text without notation.
struct NotatedRuby {
  size_t begin = 0;
  size_t end = 0;
  std::u32string reading;
  bool bar = false;  // written with "｜" in the document
  bool operator==(const NotatedRuby&) const = default;
};

// A line as text without notation plus its rubies, in text order, never overlapping.
struct NotatedLine {
  std::u32string text;
  std::vector<NotatedRuby> rubies;
};

inline constexpr char32_t kRubyBar = U'｜';
inline constexpr char32_t kRubyOpen = U'《';
inline constexpr char32_t kRubyClose = U'》';
// The same in UTF-8, for what works on a line's bytes.
inline constexpr std::string_view kRubyBarUtf8 = "\xEF\xBD\x9C";
inline constexpr std::string_view kRubyOpenUtf8 = "\xE3\x80\x8A";
inline constexpr std::string_view kRubyCloseUtf8 = "\xE3\x80\x8B";

// True for "｜", "《" and "》", which cannot stand in a base or a reading.
bool IsNotationChar(char32_t c);

// Reads one line (no line end). "｜" opens a base that runs to the next "《"; a "《" opens a
// reading that runs to the next "》". Anything that does not complete a ruby is plain text:
// a "｜" followed by another "｜" before any "《", an empty base or reading, a reading
// holding "《" or "｜", a "《" with no kanji right before it (when no "｜" opened a base).
NotatedLine ParseNotatedLine(std::u32string_view line);

// ParseNotatedLine of a line of well-formed UTF-8; a line without "《" holds no ruby and is its
// own text, read without a parse.
NotatedLine ReadNotatedLine(std::string_view well_formed);

// Writes a line back. Rubies with `bar` off stay without "｜" where that still reads back as
// the same ruby (their base is kanji only and follows no kanji); every other ruby gets "｜",
// or every ruby when `all_bars`. The caller checks that the result reads back to `line`.
std::u32string RenderNotatedLine(const NotatedLine& line, bool all_bars);

}  // namespace sorane
