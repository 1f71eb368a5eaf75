#include "bridge/markup_escape.h"

#include "reading/text.h"

namespace sorane {

void AppendMarkupEscaped(std::string& out, std::u32string_view text) {
  AppendMarkupEscaped(out, std::string_view(ToUtf8(text)));
}

void AppendMarkupEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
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
