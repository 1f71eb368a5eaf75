#include "engine/sentence_text.h"

#include <cstring>

#include "reading/text.h"

namespace sorane {

bool IsWellFormedWithoutNul(std::string_view text) {
  return std::memchr(text.data(), 0, text.size()) == nullptr && IsWellFormedUtf8(text);
}

std::u32string NormaliseSentence(std::string_view sentence) {
  std::u32string text = ToU32(sentence);
  for (char32_t& c : text) {
    if (c == 0) c = 0xFFFD;
  }
  return text;
}

bool MayHoldKanji(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if ((b >= 0xE4 && b <= 0xE9) || b == 0xF0) return true;
    if (b == 0xE3 && i + 2 < utf8.size()) {
      unsigned char b1 = static_cast<unsigned char>(utf8[i + 1]);
      if (b1 >= 0x90 || (b1 == 0x80 && static_cast<unsigned char>(utf8[i + 2]) == 0x85))
        return true;
    }
  }
  return false;
}

}  // namespace sorane
