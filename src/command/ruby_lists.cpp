#include "command/ruby_lists.h"

#include <algorithm>

#include "reading/characters.h"
#include "reading/combining_marks.h"
#include "reading/letter_readings.h"
#include "reading/text.h"

namespace sorane {
namespace {

// True for the sound marks a reading may hold for a bare one: ゛ ゜ ﾞ ﾟ.
bool IsSoundMark(char32_t c) { return c == U'゛' || c == U'゜' || IsHalfWidthSoundMark(c); }

// The k-th character of `text` (from 0), or nothing when the text is shorter.
std::u32string_view CharAt(const std::u32string& text, size_t k) {
  return k < text.size() ? std::u32string_view(text).substr(k, 1) : std::u32string_view{};
}

// A katakana entry, one ruby per letter: the k-th letter takes the k-th character of the
// reading. A half-width letter with its sound mark (ﾊﾟ, read ぱ) is one letter: one ruby over
// both characters, as group ruby so the reading stands centred over the pair, which sets as
// wide as one full-width letter. A sound mark with no half-width letter before it takes no
// ruby, and a reading character only where the reading has a sound mark there too. Combining
// marks (a voicing mark U+3099 after カ, read が) take no ruby of their own either: they stand
// inside the base of their letter's ruby, which is group ruby then, and the reading's own
// combining marks after its character go with it.
void AddKatakanaRuby(RubySpans& lists, size_t p, const std::u32string& s, const std::u32string& r) {
  size_t j = 0;  // the next character of the reading
  for (size_t k = 0; k < s.size();) {
    if (IsHalfWidthSoundMark(s[k])) {
      if (j < r.size() && IsSoundMark(r[j])) ++j;
      ++k;
      continue;
    }
    size_t end = k + 1;
    if (end < s.size() && IsHalfWidthKatakanaLetter(s[k]) && IsHalfWidthSoundMark(s[end])) ++end;
    while (end < s.size() && IsCombiningMark(s[end])) ++end;
    size_t reading_end = std::min(j + 1, r.size());
    while (reading_end < r.size() && IsCombiningMark(r[reading_end])) ++reading_end;
    const std::u32string_view reading =
        j < r.size() ? std::u32string_view(r).substr(j, reading_end - j) : std::u32string_view{};
    lists.Add(p + k, p + end, reading, end - k == 1 ? RubyKind::kMono : RubyKind::kGroup);
    j = reading_end;
    k = end;
  }
}

// A letter entry, one ruby per letter with the name of the reading's letter at its place; an
// accent or other combining mark after a letter stands inside its base, as group ruby, and takes
// no ruby of its own. Where the reading holds no letter at that place (a service that reads
// full-width letters in kana), the surface's own letter is named.
void AddLetterRuby(RubySpans& lists, size_t p, const std::u32string& s, const std::u32string& r) {
  for (size_t k = 0; k < s.size();) {
    const size_t length = ClusterLength(s, k);
    const std::u32string_view read = CharAt(r, k);
    const std::u32string name =
        read.empty() || !IsLetterSetChar(read[0]) ? Alpha2kana(CharAt(s, k)) : Alpha2kana(read);
    lists.Add(p + k, p + k + length, name, length == 1 ? RubyKind::kMono : RubyKind::kGroup);
    k += length;
  }
}

// True for a surface of long-vowel marks alone (ー, ｰ, ーー), which takes no ruby.
bool OnlyLongVowelMarks(const std::u32string& s) {
  return std::all_of(s.begin(), s.end(), IsLongVowelMark);
}

}  // namespace

RubySpans BuildRubyLists(const ReadingTable& table, bool kana, bool alpha, bool mono) {
  RubySpans lists;
  size_t p = 0;  // where the entry's surface begins in the item
  const auto& surfaces = table.tKanji();
  const auto& readings = table.tFurigana();
  for (size_t i = 0; i < surfaces.size(); ++i) {
    const std::u32string& s = surfaces[i];
    const std::u32string& r = readings[i];
    const size_t n = s.size();
    // An empty surface covers no character: it gives no ruby and moves nothing.
    if (n == 0) continue;
    if (IsKatakanaSetChar(s[0])) {
      if (kana) AddKatakanaRuby(lists, p, s, r);
    } else if (IsLetterSetChar(s[0])) {
      if (alpha) AddLetterRuby(lists, p, s, r);
    } else if (s != r && !OnlyLongVowelMarks(s)) {
      lists.Add(p, p + n, r, mono && ClusterCount(s) == 1 ? RubyKind::kMono : RubyKind::kGroup);
    }
    p += n;
  }
  return lists;
}

}  // namespace sorane
