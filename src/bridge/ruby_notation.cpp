#include "bridge/ruby_notation.h"

#include <algorithm>

#include "reading/combining_marks.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// Index of the "》" that closes the reading opened at `open`, or npos when the reading is
// empty, unclosed or holds another notation character.
size_t ReadingClose(std::u32string_view line, size_t open) {
  for (size_t k = open + 1; k < line.size(); ++k) {
    if (line[k] == kRubyClose) return k > open + 1 ? k : std::u32string_view::npos;
    if (line[k] == kRubyOpen || line[k] == kRubyBar) return std::u32string_view::npos;
  }
  return std::u32string_view::npos;
}

}  // namespace

bool IsNotationChar(char32_t c) { return c == kRubyBar || c == kRubyOpen || c == kRubyClose; }

NotatedLine ParseNotatedLine(std::u32string_view line) {
  NotatedLine out;
  size_t plain_start = 0;  // where the text after the last ruby begins
  size_t i = 0;
  while (i < line.size()) {
    const char32_t c = line[i];
    if (c == kRubyBar) {
      size_t open = i + 1;
      while (open < line.size() && line[open] != kRubyOpen && line[open] != kRubyBar) ++open;
      if (open < line.size() && line[open] == kRubyOpen && open > i + 1) {
        const size_t close = ReadingClose(line, open);
        if (close != std::u32string_view::npos) {
          const size_t begin = out.text.size();
          out.text.append(line.substr(i + 1, open - i - 1));
          out.rubies.push_back({begin, out.text.size(),
                                std::u32string(line.substr(open + 1, close - open - 1)), true});
          plain_start = out.text.size();
          i = close + 1;
          continue;
        }
      }
    } else if (c == kRubyOpen) {
      // The run of kanji before 《, each with the combining marks after it (葛 + a selector).
      size_t begin = out.text.size();
      for (size_t at = begin;; begin = at) {
        while (at > plain_start && IsCombiningMark(out.text[at - 1])) --at;
        if (at == plain_start || !IsKanjiLike(out.text[at - 1])) break;
        --at;
      }
      const size_t close = begin < out.text.size() ? ReadingClose(line, i) : line.npos;
      if (close != std::u32string_view::npos) {
        out.rubies.push_back(
            {begin, out.text.size(), std::u32string(line.substr(i + 1, close - i - 1)), false});
        plain_start = out.text.size();
        i = close + 1;
        continue;
      }
    }
    out.text.push_back(c);
    ++i;
  }
  return out;
}

NotatedLine ReadNotatedLine(std::string_view well_formed) {
  if (well_formed.find(kRubyOpenUtf8) == std::string_view::npos) {
    return NotatedLine{ToU32WellFormed(well_formed), {}};
  }
  return ParseNotatedLine(ToU32WellFormed(well_formed));
}

std::u32string RenderNotatedLine(const NotatedLine& line, bool all_bars) {
  std::u32string out;
  size_t pos = 0;
  for (const NotatedRuby& ruby : line.rubies) {
    out.append(line.text, pos, ruby.begin - pos);
    const std::u32string_view base =
        std::u32string_view(line.text).substr(ruby.begin, ruby.end - ruby.begin);
    // A bare base would take in a kanji (or a mark, which may belong to one) before it.
    const bool follows_kanji = ruby.begin > pos && (IsKanjiLike(line.text[ruby.begin - 1]) ||
                                                    IsCombiningMark(line.text[ruby.begin - 1]));
    const bool bare = !all_bars && !ruby.bar && !follows_kanji && !base.empty() &&
                      IsKanjiLike(base.front()) &&
                      std::all_of(base.begin(), base.end(),
                                  [](char32_t c) { return IsKanjiLike(c) || IsCombiningMark(c); });
    if (!bare) out.push_back(kRubyBar);
    out.append(base);
    out.push_back(kRubyOpen);
    out.append(ruby.reading);
    out.push_back(kRubyClose);
    pos = ruby.end;
  }
  out.append(line.text, pos, std::u32string::npos);
  return out;
}

}  // namespace sorane
