// Escaping for the documents this tool writes as markup: HTML pages and IDML stories.
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// Appends the UTF-8 form of `text` with "&", "<", ">", '"' and "'" written as references, so
// that it stands as text in an element or in an attribute value quoted either way (XML and
// HTML alike).
void AppendMarkupEscaped(std::string& out, std::u32string_view text);
// The same for text already in UTF-8.
void AppendMarkupEscaped(std::string& out, std::string_view utf8);

}  // namespace sorane
