/*
 * Converts whole strings by looping over the per-character helpers, with utfcpp checking and
 * repairing malformed bytes first wherever the input is not known to be well-formed.
 */
#include "reading/text.h"

#include <utf8.h>

#include <iterator>

namespace sorane {

bool IsWellFormedUtf8(std::string_view bytes) { return utf8::is_valid(bytes.begin(), bytes.end()); }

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
