#include "command/ruby_lists.h"

#include <charconv>

#include "reading/characters.h"
#include "reading/letter_readings.h"
#include "reading/text.h"

namespace sorane {
namespace {

void AddNumber(std::string& list, size_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  list.append(digits, result.ptr);
  list += ',';
}

void AddRuby(RubyLists& lists, size_t start, size_t end, std::u32string_view reading,
             char kind) {
  AddNumber(lists.start, start);
  AddNumber(lists.end, end);
  AppendUtf8(reading, lists.reading);
  lists.reading += ',';
  lists.kind += kind;
  lists.kind += ',';
}

// The k-th character of `text` (from 0), or nothing when the text is shorter.
std::u32string_view CharAt(const std::u32string& text, size_t k) {
  return k < text.size() ? std::u32string_view(text).substr(k, 1) : std::u32string_view{};
}

}  // namespace

RubyLists BuildRubyLists(const ReadingTable& table, bool kana, bool alpha, bool mono) {
  RubyLists lists;
  size_t p = 1;
  const auto& surfaces = table.tKanji();
  const auto& readings = table.tFurigana();
  for (size_t i = 0; i < surfaces.size(); ++i) {
    const std::u32string& s = surfaces[i];
    const std::u32string& r = readings[i];
    const size_t n = s.size();
    // An empty surface covers no character: it gives no ruby and moves nothing.
    if (n == 0) continue;
    if (IsKatakanaSetChar(s[0])) {
      if (kana) {
        for (size_t k = 0; k < n; ++k) AddRuby(lists, p + k, p + k, CharAt(r, k), 'm');
      }
    } else if (IsLetterSetChar(s[0])) {
      if (alpha) {
        for (size_t k = 0; k < n; ++k) AddRuby(lists, p + k, p + k, Alpha2kana(CharAt(r, k)), 'm');
      }
    } else if (s != r) {
      AddRuby(lists, p, p + n - 1, r, mono && n == 1 ? 'm' : 'g');
    }
    p += n;
  }
  return lists;
}

}  // namespace sorane
