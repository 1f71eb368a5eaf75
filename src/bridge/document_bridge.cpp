#include "bridge/document_bridge.h"

#include <algorithm>
#include <utility>

#include "bridge/markup_escape.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kOpenUtf8 = "\xE3\x80\x8A";  // 《, without which no ruby is read

// The line as text and rubies; a line without "《" holds no ruby and is its own text.
NotatedLine Notated(const std::string& raw) {
  if (raw.find(kOpenUtf8) == std::string::npos) return NotatedLine{ToU32WellFormed(raw), {}};
  return ParseNotatedLine(ToU32WellFormed(raw));
}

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

}  // namespace

void DocumentBridge::Open(std::string_view bytes) {
  const bool bom = bytes.substr(0, kBom.size()) == kBom;
  if (bom) bytes.remove_prefix(kBom.size());
  std::vector<Line> lines;
  size_t from = 0;
  while (from < bytes.size()) {
    size_t newline = bytes.find('\n', from);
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
      throw BridgeError("the document is not UTF-8 text (line " + std::to_string(lines.size() + 1) +
                        ")");
    }
    lines.push_back(std::move(line));
  }
  open_ = true;
  bom_ = bom;
  lines_ = std::move(lines);
  items_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i].raw.empty()) items_.push_back(i);
  }
  lists_record_.clear();
}

void DocumentBridge::OpenFile(const std::filesystem::path& path) {
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, kMaxDocumentBytes, &error)) throw BridgeError(error);
  try {
    Open(bytes);
  } catch (const BridgeError& error) {
    throw BridgeError(path.string() + ": " + error.what());
  }
}

std::string DocumentBridge::frontAppli() { return kToolName; }

std::string DocumentBridge::getselectclass() { return std::to_string(items_.size()); }

int32_t DocumentBridge::LineOfItem(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > items_.size()) return 0;
  return static_cast<int32_t>(items_[static_cast<size_t>(item) - 1] + 1);
}

DocumentBridge::Line& DocumentBridge::ItemLine(int32_t item) {
  return const_cast<Line&>(std::as_const(*this).ItemLine(item));
}

const DocumentBridge::Line& DocumentBridge::ItemLine(int32_t item) const {
  if (item < 1 || static_cast<size_t>(item) > items_.size()) {
    throw BridgeError("the document has no item " + std::to_string(item) + " (it has " +
                      std::to_string(items_.size()) + ")");
  }
  return lines_[items_[item - 1]];
}

NotatedLine DocumentBridge::ItemRuby(int32_t item) const { return Notated(ItemLine(item).raw); }

std::string DocumentBridge::getselectcontents(int32_t item) {
  const Line& line = ItemLine(item);
  if (line.raw.find(kOpenUtf8) == std::string::npos) return line.raw;
  return ToUtf8(ParseNotatedLine(ToU32WellFormed(line.raw)).text);
}

void DocumentBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  Line& line = ItemLine(item);
  const NotatedLine notated = Notated(line.raw);
  const std::u32string& text = notated.text;
  const std::vector<NewRuby> checked = CheckRubySpans(item, text.size(), rubies);

  std::vector<NotatedRuby> fresh;  // the new rubies that set something
  for (const NewRuby& ruby : checked) {
    if (HasBreakOrNotation(ruby.reading)) {
      throw BridgeError("setruby: the reading \"" + ToUtf8(ruby.reading) +
                        "\" holds one of ｜《》");
    }
    if (HasBreakOrNotation(std::u32string_view(text).substr(ruby.begin, ruby.end - ruby.begin))) {
      throw BridgeError("setruby: the characters " + std::to_string(ruby.begin + 1) + "-" +
                        std::to_string(ruby.end) + " hold one of ｜《》 and cannot take ruby");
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

  if (!SameRubies(next.rubies, old)) {
    const std::u32string rendered = RenderNotatedLine(next, false);
    const NotatedLine check = ParseNotatedLine(rendered);
    if (check.text != next.text || !SameRubies(check.rubies, next.rubies)) {
      throw BridgeError("setruby: the ruby cannot be written into item " + std::to_string(item) +
                        " so that its text reads back the same");
    }
    line.raw = ToUtf8(rendered);
  }
  if (keep_lists_record_) AppendListsRecord(item, rubies, overwrite, lists_record_);
}

bool DocumentBridge::Activate() { return open_; }

std::string DocumentBridge::Text() const {
  size_t size = kBom.size();
  for (const Line& line : lines_) size += line.raw.size() + 2;
  std::string out;
  out.reserve(size);
  if (bom_) out = kBom;
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.end_bytes();
  }
  return out;
}

void DocumentBridge::Save(const std::filesystem::path& path) const {
  std::string error;
  if (!WriteFileAtomically(path, Text(), &error)) {
    throw BridgeError(error);
  }
}

std::string DocumentBridge::Aozora() const {
  std::string out = bom_ ? std::string(kBom) : std::string();
  for (const Line& line : lines_) {
    const NotatedLine notated = Notated(line.raw);
    if (notated.rubies.empty()) {
      out += line.raw;
    } else {
      AppendUtf8(RenderNotatedLine(notated, true), out);
    }
    out += line.end_bytes();
  }
  return out;
}

std::string DocumentBridge::Html(std::string_view title) const {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendMarkupEscaped(out, ToU32(title));
  out += "</title>\n</head>\n<body>\n";
  for (const Line& line : lines_) {
    out += "<p>";
    if (line.raw.find(kOpenUtf8) == std::string::npos) {
      AppendMarkupEscaped(out, std::string_view(line.raw));
      out += "</p>\n";
      continue;
    }
    const NotatedLine notated = ParseNotatedLine(ToU32WellFormed(line.raw));
    const std::u32string_view text = notated.text;
    size_t pos = 0;
    for (const NotatedRuby& ruby : notated.rubies) {
      AppendMarkupEscaped(out, text.substr(pos, ruby.begin - pos));
      out += "<ruby>";
      AppendMarkupEscaped(out, text.substr(ruby.begin, ruby.end - ruby.begin));
      out += "<rt>";
      AppendMarkupEscaped(out, ruby.reading);
      out += "</rt></ruby>";
      pos = ruby.end;
    }
    AppendMarkupEscaped(out, text.substr(pos));
    out += "</p>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace sorane
