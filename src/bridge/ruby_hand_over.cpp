#include "bridge/ruby_hand_over.h"

#include <algorithm>

#include "reading/text.h"

namespace sorane {
namespace {

// Control characters (tabs, line breaks), the Unicode line and paragraph separators and what is
// no character at all have no place in ruby text; nor U+FFFE and U+FFFF, which no XML document
// may hold, so that a package written with the ruby could not be read again.
bool HasControlOrBreak(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == U'\u2028' || c == U'\u2029' ||
           (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
  });
}

}  // namespace

std::vector<NewRuby> CheckRubySpans(int32_t item, size_t item_length, const RubySpans& spans) {
  std::vector<NewRuby> rubies;
  rubies.reserve(spans.size());
  for (size_t k = 0; k < spans.size(); ++k) {
    const size_t begin = spans.begin(k);
    const size_t end = spans.end(k);
    if (begin >= end || end > item_length) {
      // Said as the lists say it: from 1, the end included.
      throw BridgeError("setruby: the range " + std::to_string(begin + 1) + "-" +
                        std::to_string(end) + " is outside item " + std::to_string(item) + " (" +
                        std::to_string(item_length) + " characters)");
    }
    const std::u32string_view reading = spans.reading(k);
    if (HasControlOrBreak(reading)) {
      std::string shown;
      for (const char32_t c : reading) {
        if (!HasControlOrBreak(std::u32string_view(&c, 1))) AppendUtf8(c, shown);
      }
      throw BridgeError("setruby: the reading \"" + shown + "\" holds a control character");
    }
    rubies.push_back(NewRuby{begin, end, reading, spans.kind(k)});
  }
  std::vector<const NewRuby*> sorted;
  sorted.reserve(rubies.size());
  for (const NewRuby& ruby : rubies) sorted.push_back(&ruby);
  std::sort(sorted.begin(), sorted.end(),
            [](const NewRuby* a, const NewRuby* b) { return a->begin < b->begin; });
  for (size_t k = 1; k < sorted.size(); ++k) {
    if (Overlaps(sorted[k - 1]->begin, sorted[k - 1]->end, sorted[k]->begin, sorted[k]->end)) {
      throw BridgeError("setruby: two new rubies share character " +
                        std::to_string(sorted[k]->begin + 1));
    }
  }
  return rubies;
}

}  // namespace sorane
