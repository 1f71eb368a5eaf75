#include "bridge/document_bridge.h"

#include <algorithm>

#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The items of one list; each item must be followed by ",".
std::vector<std::string> SplitList(const std::string& list, const char* name) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  if (list.back() != ',') {
    throw BridgeError(std::string("setruby: the ") + name + " list does not end with \",\"");
  }
  size_t from = 0;
  while (from < list.size()) {
    const size_t comma = list.find(',', from);
    items.push_back(list.substr(from, comma - from));
    from = comma + 1;
  }
  return items;
}

// A plain decimal position: digits only, no sign, no leading zero.
size_t ParsePosition(const std::string& text, const char* name) {
  const bool plain =
      !text.empty() && text.size() <= 9 && text[0] != '0' &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!plain) {
    throw BridgeError(std::string("setruby: \"") + text + "\" in the " + name +
                      " list is not a position");
  }
  return std::stoul(text);
}

bool HasBreakOrNotation(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    return IsNotationChar(c) || c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
  });
}

// Control characters (tabs, line breaks) have no place in ruby text.
bool HasControl(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
}

bool Overlaps(const NotatedRuby& a, const NotatedRuby& b) {
  return a.begin < b.end && b.begin < a.end;
}

bool SameRubies(const std::vector<NotatedRuby>& a, const std::vector<NotatedRuby>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const NotatedRuby& x, const NotatedRuby& y) {
                      return x.begin == y.begin && x.end == y.end && x.reading == y.reading;
                    });
}

void AppendEscaped(std::string& out, std::u32string_view text) {
  for (const char c : ToUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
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
      line.eol = crlf ? "\r\n" : "\n";
      from = newline + 1;
    }
    if (!IsWellFormedUtf8(line.raw)) {
      throw BridgeError("the document is not UTF-8 text (line " + std::to_string(lines.size() + 1) +
                        ")");
    }
    line.notated = ParseNotatedLine(ToU32(line.raw));
    lines.push_back(std::move(line));
  }
  open_ = true;
  bom_ = bom;
  lines_ = std::move(lines);
  items_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i].raw.empty()) items_.push_back(i);
  }
  hand_overs_.clear();
}

void DocumentBridge::OpenFile(const std::filesystem::path& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) throw BridgeError("cannot read " + path.string());
  try {
    Open(bytes);
  } catch (const BridgeError& error) {
    throw BridgeError(path.string() + ": " + error.what());
  }
}

std::string DocumentBridge::frontAppli() { return kToolName; }

std::string DocumentBridge::getselectclass() { return std::to_string(items_.size()); }

DocumentBridge::Line& DocumentBridge::ItemLine(int32_t item) {
  if (item < 1 || static_cast<size_t>(item) > items_.size()) {
    throw BridgeError("the document has no item " + std::to_string(item) + " (it has " +
                      std::to_string(items_.size()) + ")");
  }
  return lines_[items_[item - 1]];
}

std::string DocumentBridge::getselectcontents(int32_t item) {
  return ToUtf8(ItemLine(item).notated.text);
}

void DocumentBridge::setruby(int32_t item, const std::string& start, const std::string& end,
                             const std::string& reading, const std::string& kind,
                             const std::string& overwrite) {
  Line& line = ItemLine(item);
  const std::u32string& text = line.notated.text;
  const std::vector<std::string> starts = SplitList(start, "start");
  const std::vector<std::string> ends = SplitList(end, "end");
  const std::vector<std::string> readings = SplitList(reading, "reading");
  const std::vector<std::string> kinds = SplitList(kind, "kind");
  if (ends.size() != starts.size() || readings.size() != starts.size() ||
      kinds.size() != starts.size()) {
    throw BridgeError("setruby: the lists have different lengths (" +
                      std::to_string(starts.size()) + ", " + std::to_string(ends.size()) + ", " +
                      std::to_string(readings.size()) + ", " + std::to_string(kinds.size()) + ")");
  }
  if (overwrite != "1" && overwrite != "0") {
    throw BridgeError("setruby: the overwrite flag is \"" + overwrite + "\", not \"1\" or \"0\"");
  }

  std::vector<NotatedRuby> fresh;  // the new rubies that set something
  std::vector<NotatedRuby> all;    // every new ruby, for the overlap test
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t first = ParsePosition(starts[k], "start");
    const size_t last = ParsePosition(ends[k], "end");
    if (first > last || last > text.size()) {
      throw BridgeError("setruby: the range " + starts[k] + "-" + ends[k] + " is outside item " +
                        std::to_string(item) + " (" + std::to_string(text.size()) + " characters)");
    }
    if (kinds[k] != "m" && kinds[k] != "g") {
      throw BridgeError("setruby: the kind \"" + kinds[k] + "\" is not \"m\" or \"g\"");
    }
    if (!IsWellFormedUtf8(readings[k])) throw BridgeError("setruby: a reading is not UTF-8 text");
    NotatedRuby ruby{first - 1, last, ToU32(readings[k]), true};
    if (HasBreakOrNotation(ruby.reading) || HasControl(ruby.reading)) {
      throw BridgeError("setruby: the reading \"" + readings[k] +
                        "\" holds a control character or one of ｜《》");
    }
    if (HasBreakOrNotation(std::u32string_view(text).substr(ruby.begin, ruby.end - ruby.begin))) {
      throw BridgeError("setruby: the characters " + starts[k] + "-" + ends[k] +
                        " hold one of ｜《》 and cannot take ruby");
    }
    all.push_back(ruby);
    if (!ruby.reading.empty()) fresh.push_back(std::move(ruby));
  }
  std::sort(all.begin(), all.end(),
            [](const NotatedRuby& a, const NotatedRuby& b) { return a.begin < b.begin; });
  for (size_t k = 1; k < all.size(); ++k) {
    if (Overlaps(all[k - 1], all[k])) {
      throw BridgeError("setruby: two new rubies share character " +
                        std::to_string(all[k].begin + 1));
    }
  }

  NotatedLine next{text, {}};
  const std::vector<NotatedRuby>& old = line.notated.rubies;
  for (const NotatedRuby& ruby : old) {
    const bool hit = std::any_of(fresh.begin(), fresh.end(),
                                 [&](const NotatedRuby& f) { return Overlaps(ruby, f); });
    if (overwrite == "0" || !hit) next.rubies.push_back(ruby);
  }
  for (const NotatedRuby& ruby : fresh) {
    const bool hit = std::any_of(old.begin(), old.end(),
                                 [&](const NotatedRuby& o) { return Overlaps(ruby, o); });
    if (overwrite == "1" || !hit) next.rubies.push_back(ruby);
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
    line.notated = std::move(next);
  }
  hand_overs_.push_back({item, start, end, reading, kind, overwrite});
}

bool DocumentBridge::Activate() { return open_; }

std::string DocumentBridge::Text() const {
  std::string out = bom_ ? std::string(kBom) : std::string();
  for (const Line& line : lines_) out += line.raw + line.eol;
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
    out += line.notated.rubies.empty() ? line.raw : ToUtf8(RenderNotatedLine(line.notated, true));
    out += line.eol;
  }
  return out;
}

std::string DocumentBridge::Html(std::string_view title) const {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendEscaped(out, ToU32(title));
  out += "</title>\n</head>\n<body>\n";
  for (const Line& line : lines_) {
    const std::u32string_view text = line.notated.text;
    out += "<p>";
    size_t pos = 0;
    for (const NotatedRuby& ruby : line.notated.rubies) {
      AppendEscaped(out, text.substr(pos, ruby.begin - pos));
      out += "<ruby>";
      AppendEscaped(out, text.substr(ruby.begin, ruby.end - ruby.begin));
      out += "<rt>";
      AppendEscaped(out, ruby.reading);
      out += "</rt></ruby>";
      pos = ruby.end;
    }
    AppendEscaped(out, text.substr(pos));
    out += "</p>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

std::string DocumentBridge::ListsRecord() const {
  std::string out;
  for (const RubyHandOver& h : hand_overs_) {
    out += std::to_string(h.item) + '\t' + h.start + '\t' + h.end + '\t' + h.reading + '\t' +
           h.kind + '\t' + h.overwrite + '\n';
  }
  return out;
}

}  // namespace sorane
