// The one UTF-8 layer of the tree: conversions between UTF-8, used at every edge (HTTP, XML,
// files, scripts, the window), and UTF-32, used inside the rules so that one character is one
// element of a string. Checking and repair go through utfcpp; the small steps that hot loops
// call per character (decoding one code point of well-formed text, decoding one while checking
// it, encoding one) are inline here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorane {

// True when the bytes are well-formed UTF-8: no stray or missing continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF. NUL is well-formed.
bool IsWellFormedUtf8(std::string_view bytes);

// Decodes any bytes: each invalid sequence becomes U+FFFD. Never fails.
std::u32string ToU32(std::string_view utf8);

// Decodes the code point that starts at `pos` and moves `pos` past it. Pitfall: the text must
// be well-formed UTF-8 (IsWellFormedUtf8); on other bytes the value is unspecified, though it
// never reads outside `utf8` and always moves `pos` forward.
inline char32_t NextCodePoint(std::string_view utf8, size_t& pos) {
  const auto lead = static_cast<unsigned char>(utf8[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = lead & (0x7F >> length);
  const size_t end = pos + length < utf8.size() ? pos + length : utf8.size();
  for (++pos; pos < end; ++pos) c = (c << 6) | (static_cast<unsigned char>(utf8[pos]) & 0x3F);
  pos = end;
  return c;
}

// Calls `f(char32_t)` for each code point of well-formed UTF-8 (same pitfall as NextCodePoint).
template <class F>
void ForEachCodePoint(std::string_view well_formed, F&& f) {
  for (size_t pos = 0; pos < well_formed.size();) f(NextCodePoint(well_formed, pos));
}

// Calls `f(char32_t c, size_t begin)` for each code point of `bytes` and the byte it begins at,
// checking the bytes as it decodes them: true when they are well-formed (IsWellFormedUtf8 says
// the same), false at the first sequence that is not, after the code points before it. One pass
// over text not yet checked, where a check and then a decode would read it twice.
template <class F>
bool ForEachCheckedCodePoint(std::string_view bytes, F&& f) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  for (size_t pos = 0; pos < size;) {
    const unsigned char lead = p[pos];
    if (lead < 0x80) {
      f(static_cast<char32_t>(lead), pos);
      ++pos;
      continue;
    }
    // C0 and C1 only begin overlong forms, F5 and above only values past U+10FFFF.
    size_t length;
    char32_t c;
    if (lead < 0xC2) {
      return false;
    } else if (lead < 0xE0) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead < 0xF0) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead < 0xF5) {
      length = 4;
      c = lead & 0x07;
    } else {
      return false;
    }
    if (size - pos < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = p[pos + k];
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (length == 3 ? c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)
                    : length == 4 && (c < 0x10000 || c > 0x10FFFF))
      return false;
    f(c, pos);
    pos += length;
  }
  return true;
}

// Decodes well-formed UTF-8 without checking it (same pitfall as NextCodePoint); for text
// already checked or made by this program, where ToU32's check would be paid twice.
std::u32string ToU32WellFormed(std::string_view well_formed);

// The number of code points of well-formed UTF-8, counted without decoding them.
inline size_t CodePointCount(std::string_view well_formed) {
  size_t count = 0;
  for (char byte : well_formed) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// The most bytes the UTF-8 form of one character takes.
inline constexpr size_t kMaxUtf8Bytes = 4;

// Writes the UTF-8 form of `c` at `out`, which must have room for kMaxUtf8Bytes, and returns
// the end of what it wrote. Surrogates and values above U+10FFFF become U+FFFD.
inline char* PutUtf8(char32_t c, char* out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Appends the UTF-8 form of `c` to `out`; same replacements as PutUtf8.
inline void AppendUtf8(char32_t c, std::string& out) {
  char bytes[kMaxUtf8Bytes];
  out.append(bytes, static_cast<size_t>(PutUtf8(c, bytes) - bytes));
}

// Appends the UTF-8 form of `text` to `out`; same replacements as PutUtf8.
void AppendUtf8(std::u32string_view text, std::string& out);

// Encodes UTF-32 as UTF-8; same replacements as PutUtf8.
std::string ToUtf8(std::u32string_view text);

}  // namespace sorane
