// What a text document is written as: the document itself with every ruby in the notation
// "｜base《reading》", or an HTML page. Each is handed on piece by piece, so that a book is never
// held whole a second time.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bridge/text_document.h"

namespace sorane {

// Where a writer hands what it writes, in pieces of a few dozen KiB, in order.
using TextSink = std::function<void(std::string_view piece)>;

// The document with every ruby written "｜base《reading》"; the rest byte for byte as it is.
void WriteAozora(const TextDocument& document, const TextSink& sink);
std::string Aozora(const TextDocument& document);

// The stylesheet of the HTML page: a Japanese font stack (the fonts of macOS, Windows and Linux
// in turn), a line height that leaves room for the ruby, and the ruby over its base, which is
// to its right in vertical writing. kHtmlVerticalStyle is added for vertical writing.
inline constexpr const char* kHtmlStyle =
    "html { font-family: \"Hiragino Kaku Gothic ProN\", \"Hiragino Sans\", \"Yu Gothic\", "
    "YuGothic, Meiryo, \"Noto Sans CJK JP\", \"Noto Sans JP\", \"IPAexGothic\", "
    "\"IPAGothic\", sans-serif; line-height: 2; }\n"
    "ruby { ruby-position: over; }\n"
    "rt { font-size: 0.5em; }\n";
inline constexpr const char* kHtmlVerticalStyle = "html { writing-mode: vertical-rl; }\n";

// A UTF-8 HTML page in Japanese, one <p> per line, ruby as
// <ruby>base<rp>（</rp><rt>reading</rt><rp>）</rp></ruby> (a browser without ruby shows the
// reading in brackets), every text escaped, `title` too; with the stylesheet kHtmlStyle, and
// written top to bottom in columns from the right when `vertical` (the ruby to the right).
void WriteHtml(const TextDocument& document, std::string_view title, const TextSink& sink,
               bool vertical = false);
std::string Html(const TextDocument& document, std::string_view title, bool vertical = false);

}  // namespace sorane
