#include "bridge/markup_escape.h"

#include "reading/text.h"

namespace sorane {

void AppendMarkupEscaped(std::string& out, std::u32string_view text) {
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

}  // namespace sorane
