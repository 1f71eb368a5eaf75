#include "reading/text.h"

#include <utf8.h>

#include <cstdint>
#include <cstring>
#include <iterator>

namespace sorane {

bool IsWellFormedUtf8(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    // ASCII, most of markup, eight bytes at a time.
    uint64_t eight;
    while (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080u) == 0)) p += 8;
    while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
    // The run of other bytes up to the next ASCII one, which no sequence reaches over.
    const char* run = p;
    while (p < end && static_cast<unsigned char>(*p) >= 0x80) ++p;
    if (!utf8::is_valid(run, p)) return false;
  }
  return true;
}

std::u32string ToU32(std::string_view utf8) {
  if (IsWellFormedUtf8(utf8)) return ToU32WellFormed(utf8);
  std::string repaired;
  repaired.reserve(utf8.size() + 8);
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(repaired));
  return ToU32WellFormed(repaired);
}

std::u32string ToU32WellFormed(std::string_view well_formed) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is enough room and the loop never
  // reallocates.
  out.reserve(well_formed.size());
  ForEachCodePoint(well_formed, [&out](char32_t c) { out.push_back(c); });
  return out;
}

void AppendUtf8(std::u32string_view text, std::string& out) {
  const size_t old = out.size();
  // Grows to four bytes a character so that PutUtf8 can write through a raw pointer; the last
  // resize cuts off what was not used.
  out.resize(old + kMaxUtf8Bytes * text.size());
  char* end = out.data() + old;
  for (char32_t c : text) end = PutUtf8(c, end);
  out.resize(static_cast<size_t>(end - out.data()));
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

}  // namespace sorane
