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

// A UTF-8 HTML page, one <p> per line, ruby as <ruby>base<rt>reading</rt></ruby>, every text
// escaped, `title` too.
void WriteHtml(const TextDocument& document, std::string_view title, const TextSink& sink);
std::string Html(const TextDocument& document, std::string_view title);

}  // namespace sorane
