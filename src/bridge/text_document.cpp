#include "bridge/text_document.h"

#include <algorithm>
#include <utility>

#include "bridge/bridge.h"
#include "bridge/ruby_hand_over.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool HasBreakOrNotation(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    return IsNotationChar(c) || c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
  });
}

bool RubiesOverlap(const NotatedRuby& a, const NotatedRuby& b) {
  return Overlaps(a.begin, a.end, b.begin, b.end);
}

bool SameRubies(const std::vector<NotatedRuby>& a, const std::vector<NotatedRuby>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const NotatedRuby& x, const NotatedRuby& y) {
                      return x.begin == y.begin && x.end == y.end && x.reading == y.reading;
                    });
}

BridgeError NotationInReading(std::u32string_view reading) {
  return BridgeError("setruby: the reading \"" + ToUtf8(reading) +
                     "\" holds a line break or one of ｜《》");
}

BridgeError NotationInBase(const NewRuby& ruby) {
  return BridgeError("setruby: the characters " + std::to_string(ruby.begin + 1) + "-" +
                     std::to_string(ruby.end) +
                     " hold a line break or one of ｜《》 and cannot take ruby");
}

}  // namespace

TextDocument::TextDocument(std::string_view bytes) {
  bom_ = bytes.substr(0, kBom.size()) == kBom;
  if (bom_) bytes.remove_prefix(kBom.size());
  size_t from = 0;
  while (from < bytes.size()) {
    const size_t newline = bytes.find('\n', from);
    Line line;
    if (newline == std::string_view::npos) {
      line.raw = bytes.substr(from);
      from = bytes.size();
    } else {
      const bool crlf = newline > from && bytes[newline - 1] == '\r';
      line.raw = bytes.substr(from, newline - from - (crlf ? 1 : 0));
      line.end = crlf ? LineEnd::kCrLf : LineEnd::kLf;
      from = newline + 1;
    }
    if (!IsWellFormedUtf8(line.raw)) {
      throw BridgeError("the document is not UTF-8 text (line " +
                        std::to_string(lines_.size() + 1) + ")");
    }
    lines_.push_back(std::move(line));
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i].raw.empty()) items_.push_back(i);
  }
}

size_t TextDocument::LineIndex(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > items_.size()) {
    throw BridgeError("the document has no item " + std::to_string(item) + " (it has " +
                      std::to_string(items_.size()) + ")");
  }
  return items_[static_cast<size_t>(item) - 1];
}

std::string TextDocument::ItemText(int32_t item) const {
  const Line& line = lines_[LineIndex(item)];
  if (line.raw.find(kRubyOpenUtf8) == std::string::npos) return line.raw;
  return ToUtf8(ReadNotatedLine(line.raw).text);
}

NotatedLine TextDocument::ItemRuby(int32_t item) const {
  return ReadNotatedLine(lines_[LineIndex(item)].raw);
}

int32_t TextDocument::LineOfItem(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > items_.size()) return 0;
  return static_cast<int32_t>(items_[static_cast<size_t>(item) - 1] + 1);
}

bool TextDocument::SetRubyOnPlainLine(int32_t item, Line& line, const RubySpans& rubies) {
  const std::string& raw = line.raw;
  for (const std::string_view mark : {kRubyOpenUtf8, kRubyBarUtf8, kRubyCloseUtf8}) {
    if (raw.find(mark) != std::string::npos) return false;
  }
  size_t length = 0;  // characters: the bytes that start one
  for (const char b : raw) length += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
  const std::vector<NewRuby> checked = CheckRubySpans(item, length, rubies);
  std::vector<const NewRuby*> fresh;  // the new rubies that set something, in text order
  for (const NewRuby& ruby : checked) {
    if (HasBreakOrNotation(ruby.reading)) throw NotationInReading(ruby.reading);
    if (!ruby.reading.empty()) fresh.push_back(&ruby);
  }
  if (fresh.empty()) return true;
  std::sort(fresh.begin(), fresh.end(),
            [](const NewRuby* a, const NewRuby* b) { return a->begin < b->begin; });

  // "｜base《reading》" over text without notation reads back as it was set, so the line is
  // written straight from its bytes; a base holding a line break is refused.
  std::string out;
  out.reserve(raw.size() + 24 * fresh.size());
  size_t at = 0;  // the character that starts at `byte`
  size_t byte = 0;
  size_t copied = 0;  // the bytes of `raw` before this are in `out`
  for (const NewRuby* ruby : fresh) {
    for (; at < ruby->begin; ++at) NextCodePoint(raw, byte);
    const size_t base = byte;
    for (; at < ruby->end; ++at) {
      const char32_t c = NextCodePoint(raw, byte);
      if (c == U'\r' || c == U'\u2028' || c == U'\u2029') throw NotationInBase(*ruby);
    }
    out.append(raw, copied, base - copied);
    out += kRubyBarUtf8;
    out.append(raw, base, byte - base);
    out += kRubyOpenUtf8;
    AppendUtf8(ruby->reading, out);
    out += kRubyCloseUtf8;
    copied = byte;
  }
  out.append(raw, copied, std::string::npos);
  line.raw = std::move(out);
  line.plain_ruby = true;
  return true;
}

void TextDocument::SetRuby(int32_t item, const RubySpans& rubies, bool overwrite) {
  Line& line = lines_[LineIndex(item)];
  if (SetRubyOnPlainLine(item, line, rubies)) return;
  const NotatedLine notated = ReadNotatedLine(line.raw);
  const std::u32string& text = notated.text;
  const std::vector<NewRuby> checked = CheckRubySpans(item, text.size(), rubies);

  std::vector<NotatedRuby> fresh;  // the new rubies that set something
  for (const NewRuby& ruby : checked) {
    if (HasBreakOrNotation(ruby.reading)) throw NotationInReading(ruby.reading);
    if (HasBreakOrNotation(std::u32string_view(text).substr(ruby.begin, ruby.end - ruby.begin))) {
      throw NotationInBase(ruby);
    }
    if (!ruby.reading.empty()) {
      fresh.push_back({ruby.begin, ruby.end, std::u32string(ruby.reading), true});
    }
  }

  NotatedLine next{text, {}};
  const std::vector<NotatedRuby>& old = notated.rubies;
  for (const NotatedRuby& ruby : old) {
    const bool hit = std::any_of(fresh.begin(), fresh.end(),
                                 [&](const NotatedRuby& f) { return RubiesOverlap(ruby, f); });
    if (!overwrite || !hit) next.rubies.push_back(ruby);
  }
  for (const NotatedRuby& ruby : fresh) {
    const bool hit = std::any_of(old.begin(), old.end(),
                                 [&](const NotatedRuby& o) { return RubiesOverlap(ruby, o); });
    if (overwrite || !hit) next.rubies.push_back(ruby);
  }
  std::sort(next.rubies.begin(), next.rubies.end(),
            [](const NotatedRuby& a, const NotatedRuby& b) { return a.begin < b.begin; });
  if (SameRubies(next.rubies, old)) return;

  const std::u32string rendered = RenderNotatedLine(next, false);
  const NotatedLine check = ParseNotatedLine(rendered);
  if (check.text != next.text || !SameRubies(check.rubies, next.rubies)) {
    throw BridgeError("setruby: the ruby cannot be written into item " + std::to_string(item) +
                      " so that its text reads back the same");
  }
  line.raw = ToUtf8(rendered);
  line.plain_ruby = false;
}

std::string TextDocument::Text() const {
  std::string out;
  out.reserve(kBom.size() + LineBytes() + 2 * lines_.size());
  if (bom_) out = kBom;
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.end_bytes();
  }
  return out;
}

size_t TextDocument::LineBytes() const {
  size_t bytes = 0;
  for (const Line& line : lines_) bytes += line.raw.size();
  return bytes;
}

}  // namespace sorane
