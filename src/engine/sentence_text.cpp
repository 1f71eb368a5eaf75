/*
 * Validates, normalises and decodes sentences, and tests words for kanji by their bytes. The
 * validator and the kanji test work on raw bytes without building a string. The quick decoder does
 * no checks, so its input has to be known as well-formed beforehand.
 */
#include "engine/sentence_text.h"

#include "reading/text.h"

namespace sorane {

bool IsCleanUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  auto tail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      // NUL is valid UTF-8, so it needs its own refusal.
      if (b == 0) return false;
      ++p;
    } else if (b < 0xC2) {
      // 80 to BF are continuation bytes without a lead; C0 and C1 could only start overlong forms.
      return false;
    } else if (b < 0xE0) {
      // The length is tested first, so a sequence cut off at the end is never read past.
      if (end - p < 2 || !tail(p[1])) return false;
      p += 2;
    } else if (b < 0xF0) {
      if (end - p < 3 || !tail(p[1]) || !tail(p[2])) return false;
      if (b == 0xE0 && p[1] < 0xA0) return false;   // overlong
      if (b == 0xED && p[1] >= 0xA0) return false;  // surrogates
      p += 3;
    } else if (b < 0xF5) {
      if (end - p < 4 || !tail(p[1]) || !tail(p[2]) || !tail(p[3])) return false;
      if (b == 0xF0 && p[1] < 0x90) return false;   // overlong
      if (b == 0xF4 && p[1] >= 0x90) return false;  // above U+10FFFF
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

std::u32string NormaliseSentence(std::string_view sentence) {
  std::u32string text = ToU32(sentence);
  for (char32_t& c : text) {
    if (c == 0) c = 0xFFFD;
  }
  return text;
}

std::u32string DecodeWellFormed(std::string_view utf8) {
  std::u32string out;
  // A code point takes at least one byte, so this is enough room.
  out.reserve(utf8.size());
  ForEachCodePoint(utf8, [&](char32_t c) { out.push_back(c); });
  return out;
}

bool MayHoldKanji(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    // Leads E4 to E9 cover U+4000 to U+9FFF, and F0 starts U+10000 to U+3FFFF, emoji included.
    if ((b >= 0xE4 && b <= 0xE9) || b == 0xF0) return true;
    if (b == 0xE3 && i + 2 < utf8.size()) {
      unsigned char b1 = static_cast<unsigned char>(utf8[i + 1]);
      // E3 90 80 is U+3400 and E3 80 85 is 々; kana, at E3 81 to E3 83, fall between.
      if (b1 >= 0x90 || (b1 == 0x80 && static_cast<unsigned char>(utf8[i + 2]) == 0x85))
        return true;
    }
  }
  return false;
}

}  // namespace sorane
