#include "bridge/document_renderers.h"

#include "bridge/markup_escape.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Collects what is written and hands it on in pieces of at least this many bytes.
constexpr size_t kPieceBytes = 64 << 10;

class PieceWriter {
 public:
  explicit PieceWriter(const TextSink& sink) : sink_(sink) { piece_.reserve(2 * kPieceBytes); }
  ~PieceWriter() {
    if (!piece_.empty()) sink_(piece_);
  }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  std::string& out() { return piece_; }
  // After each line: hands the piece on once it is large enough.
  void LineDone() {
    if (piece_.size() < kPieceBytes) return;
    sink_(piece_);
    piece_.clear();
  }

 private:
  const TextSink& sink_;
  std::string piece_;
};

// A sink that appends to one string.
TextSink Into(std::string& whole) {
  return [&whole](std::string_view piece) { whole += piece; };
}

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
    const char* tag = here == kRubyBarUtf8     ? "<ruby>"
                      : here == kRubyOpenUtf8  ? kRtOpen
                      : here == kRubyCloseUtf8 ? kRtClose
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

}  // namespace

void WriteAozora(const TextDocument& document, const TextSink& sink) {
  PieceWriter writer(sink);
  std::string& out = writer.out();
  if (document.has_bom()) out = kBom;
  for (const TextDocument::Line& line : document.lines()) {
    if (line.plain_ruby) {  // every ruby is written with its bar already
      out += line.raw;
    } else if (const NotatedLine notated = ReadNotatedLine(line.raw); notated.rubies.empty()) {
      out += line.raw;
    } else {
      AppendUtf8(RenderNotatedLine(notated, true), out);
    }
    out += line.end_bytes();
    writer.LineDone();
  }
}

std::string Aozora(const TextDocument& document) {
  std::string whole;
  whole.reserve(kBom.size() + document.LineBytes() + 2 * document.lines().size());
  WriteAozora(document, Into(whole));
  return whole;
}

void WriteHtml(const TextDocument& document, std::string_view title, const TextSink& sink,
               bool vertical) {
  PieceWriter writer(sink);
  std::string& out = writer.out();
  out += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendMarkupEscaped(out, ToU32(title));
  out += "</title>\n<style>\n";
  out += kHtmlStyle;
  if (vertical) out += kHtmlVerticalStyle;
  out += "</style>\n</head>\n<body>\n";
  for (const TextDocument::Line& line : document.lines()) {
    out += "<p>";
    if (line.plain_ruby) {
      AppendPlainRubyHtml(line.raw, out);
    } else if (line.raw.find(kRubyOpenUtf8) == std::string::npos) {
      AppendMarkupEscaped(out, std::string_view(line.raw));
    } else {
      const NotatedLine notated = ReadNotatedLine(line.raw);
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

std::string Html(const TextDocument& document, std::string_view title, bool vertical) {
  std::string whole;
  whole.reserve(512 + title.size() * 6 + document.LineBytes() * 3 / 2 +
                8 * document.lines().size());
  WriteHtml(document, title, Into(whole), vertical);
  return whole;
}

}  // namespace sorane
