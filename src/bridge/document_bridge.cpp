#include "bridge/document_bridge.h"

#include <algorithm>
#include <utility>

#include "bridge/markup_escape.h"
#include "reading/text.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kOpenUtf8 = "\xE3\x80\x8A";   // 《, without which no ruby is read
constexpr std::string_view kBarUtf8 = "\xEF\xBD\x9C";    // ｜
constexpr std::string_view kCloseUtf8 = "\xE3\x80\x8B";  // 》

// What stands around a ruby's reading in the HTML page: brackets for a browser that does not
// lay out ruby, which one that does hides.
constexpr const char* kRtOpen = "<rp>（</rp><rt>";
constexpr const char* kRtClose = "</rt><rp>）</rp></ruby>";

// The HTML of a line whose only notation is "｜base《reading》" rubies: each mark becomes its tag
// and everything between is escaped.
void AppendPlainRubyHtml(std::string_view raw, std::string& out) {
  size_t copied = 0;
  for (size_t i = 0; i + 3 <= raw.size();) {
    const std::string_view here = raw.substr(i, 3);
    const char* tag = here == kBarUtf8     ? "<ruby>"
                      : here == kOpenUtf8  ? kRtOpen
                      : here == kCloseUtf8 ? kRtClose
                                           : nullptr;
    if (!tag) {
      ++i;
      continue;
    }
    AppendMarkupEscaped(out, raw.substr(copied, i - copied));
    out += tag;
    i += 3;
    copied = i;
  }
  AppendMarkupEscaped(out, raw.substr(copied));
}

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
  const Result<std::string> bytes = ReadWholeFile(path, kMaxDocumentBytes);
  if (!bytes) throw BridgeError(bytes.description());
  try {
    Open(*bytes);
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

bool DocumentBridge::SetRubyOnPlainLine(int32_t item, Line& line, const RubySpans& rubies) {
  const std::string& raw = line.raw;
  for (const std::string_view mark : {kOpenUtf8, kBarUtf8, kCloseUtf8}) {
    if (raw.find(mark) != std::string::npos) return false;
  }
  size_t length = 0;  // characters: the bytes that start one
  for (const char b : raw) length += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
  const std::vector<NewRuby> checked = CheckRubySpans(item, length, rubies);
  std::vector<const NewRuby*> fresh;  // the new rubies that set something, in text order
  for (const NewRuby& ruby : checked) {
    if (HasBreakOrNotation(ruby.reading)) {
      throw BridgeError("setruby: the reading \"" + ToUtf8(ruby.reading) +
                        "\" holds a line break or one of ｜《》");
    }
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
      if (c == U'\r' || c == U'\u2028' || c == U'\u2029') {
        throw BridgeError("setruby: the characters " + std::to_string(ruby->begin + 1) + "-" +
                          std::to_string(ruby->end) +
                          " hold a line break or one of ｜《》 and cannot take ruby");
      }
    }
    out.append(raw, copied, base - copied);
    out += kBarUtf8;
    out.append(raw, base, byte - base);
    out += kOpenUtf8;
    AppendUtf8(ruby->reading, out);
    out += kCloseUtf8;
    copied = byte;
  }
  out.append(raw, copied, std::string::npos);
  line.raw = std::move(out);
  line.plain_ruby = true;
  return true;
}

void DocumentBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  Line& line = ItemLine(item);
  if (SetRubyOnPlainLine(item, line, rubies)) {
    if (keep_lists_record_) AppendListsRecord(item, rubies, overwrite, lists_record_);
    return;
  }
  const NotatedLine notated = Notated(line.raw);
  const std::u32string& text = notated.text;
  const std::vector<NewRuby> checked = CheckRubySpans(item, text.size(), rubies);

  std::vector<NotatedRuby> fresh;  // the new rubies that set something
  for (const NewRuby& ruby : checked) {
    if (HasBreakOrNotation(ruby.reading)) {
      throw BridgeError("setruby: the reading \"" + ToUtf8(ruby.reading) +
                        "\" holds a line break or one of ｜《》");
    }
    if (HasBreakOrNotation(std::u32string_view(text).substr(ruby.begin, ruby.end - ruby.begin))) {
      throw BridgeError("setruby: the characters " + std::to_string(ruby.begin + 1) + "-" +
                        std::to_string(ruby.end) +
                        " hold a line break or one of ｜《》 and cannot take ruby");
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
    line.plain_ruby = false;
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
  if (const Result<void> written = WriteFileAtomically(path, Text()); !written) {
    throw BridgeError(written.description());
  }
}

size_t DocumentBridge::LineBytes() const {
  size_t bytes = 0;
  for (const Line& line : lines_) bytes += line.raw.size();
  return bytes;
}

namespace {

// Collects what is written and hands it on in pieces of at least this many bytes.
constexpr size_t kPieceBytes = 64 << 10;

class PieceWriter {
 public:
  explicit PieceWriter(const DocumentBridge::Sink& sink) : sink_(sink) {
    piece_.reserve(2 * kPieceBytes);
  }
  ~PieceWriter() {
    if (!piece_.empty()) sink_(piece_);
  }
  std::string& out() { return piece_; }
  // After each line: hands the piece on once it is large enough.
  void LineDone() {
    if (piece_.size() < kPieceBytes) return;
    sink_(piece_);
    piece_.clear();
  }

 private:
  const DocumentBridge::Sink& sink_;
  std::string piece_;
};

// A sink that appends to one string.
DocumentBridge::Sink Into(std::string& whole) {
  return [&whole](std::string_view piece) { whole += piece; };
}

}  // namespace

void DocumentBridge::WriteAozora(const Sink& sink) const {
  PieceWriter writer(sink);
  std::string& out = writer.out();
  if (bom_) out = kBom;
  for (const Line& line : lines_) {
    if (line.plain_ruby) {  // every ruby is written with its bar already
      out += line.raw;
    } else if (const NotatedLine notated = Notated(line.raw); notated.rubies.empty()) {
      out += line.raw;
    } else {
      AppendUtf8(RenderNotatedLine(notated, true), out);
    }
    out += line.end_bytes();
    writer.LineDone();
  }
}

std::string DocumentBridge::Aozora() const {
  std::string whole;
  whole.reserve(kBom.size() + LineBytes() + 2 * lines_.size());
  WriteAozora(Into(whole));
  return whole;
}

void DocumentBridge::WriteHtml(std::string_view title, const Sink& sink, bool vertical) const {
  PieceWriter writer(sink);
  std::string& out = writer.out();
  out += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendMarkupEscaped(out, ToU32(title));
  out += "</title>\n<style>\n";
  out += kHtmlStyle;
  if (vertical) out += kHtmlVerticalStyle;
  out += "</style>\n</head>\n<body>\n";
  for (const Line& line : lines_) {
    out += "<p>";
    if (line.plain_ruby) {
      AppendPlainRubyHtml(line.raw, out);
    } else if (line.raw.find(kOpenUtf8) == std::string::npos) {
      AppendMarkupEscaped(out, std::string_view(line.raw));
    } else {
      const NotatedLine notated = ParseNotatedLine(ToU32WellFormed(line.raw));
      const std::u32string_view text = notated.text;
      size_t pos = 0;
      for (const NotatedRuby& ruby : notated.rubies) {
        AppendMarkupEscaped(out, text.substr(pos, ruby.begin - pos));
        out += "<ruby>";
        AppendMarkupEscaped(out, text.substr(ruby.begin, ruby.end - ruby.begin));
        out += kRtOpen;
        AppendMarkupEscaped(out, ruby.reading);
        out += kRtClose;
        pos = ruby.end;
      }
      AppendMarkupEscaped(out, text.substr(pos));
    }
    out += "</p>\n";
    writer.LineDone();
  }
  out += "</body>\n</html>\n";
}

std::string DocumentBridge::Html(std::string_view title, bool vertical) const {
  std::string whole;
  whole.reserve(512 + title.size() * 6 + LineBytes() * 3 / 2 + 8 * lines_.size());
  WriteHtml(title, Into(whole), vertical);
  return whole;
}

}  // namespace sorane
