#include "reading/text.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace sorane {

std::u32string ToU32(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  if (utf8::is_valid(utf8.begin(), utf8.end())) {
    utf8::unchecked::utf8to32(utf8.begin(), utf8.end(), std::back_inserter(out));
    return out;
  }
  std::string repaired;
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(repaired));
  utf8::unchecked::utf8to32(repaired.begin(), repaired.end(), std::back_inserter(out));
  return out;
}

void AppendUtf8(std::u32string_view text, std::string& out) {
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    utf8::unchecked::append(static_cast<uint32_t>(c), std::back_inserter(out));
  }
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  AppendUtf8(text, out);
  return out;
}

bool IsValidUtf8(std::string_view bytes) { return utf8::is_valid(bytes.begin(), bytes.end()); }

}  // namespace sorane
