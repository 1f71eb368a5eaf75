#include "server/download_name.h"

#include "reading/text.h"

namespace sorane {
namespace {

// Characters that must not reach a file name: control characters, the path separators, and
// the ones that change the direction text is shown in, with which a name can pass for another
// (a name that shows as "invoice_exe.txt" but ends in ".exe").
bool Unsafe(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == U'/' || c == U'\\' ||
         (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

bool Trimmed(char32_t c) { return c == U' ' || c == U'.' || c == U'\u3000'; }

// RFC 5987's attr-char: what stands as itself in a filename* value.
bool AttrChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string SafeDownloadName(std::string_view name, std::string_view fallback) {
  std::u32string text = ToU32(name);
  for (char32_t& c : text) {
    if (Unsafe(c)) c = U'_';
  }
  size_t begin = 0, end = text.size();
  while (begin < end && Trimmed(text[begin])) ++begin;
  while (end > begin && Trimmed(text[end - 1])) --end;
  text = text.substr(begin, end - begin);
  if (text.empty()) return std::string(fallback);
  std::string out = ToUtf8(text);
  if (out.size() <= kMaxDownloadNameBytes) return out;
  // Too long: the stem is cut, character by character, so that the extension stays.
  const size_t dot = text.rfind(U'.');
  std::u32string extension =
      dot != std::u32string::npos && dot > 0 && text.size() - dot <= 16 ? text.substr(dot) : U"";
  std::u32string stem = text.substr(0, text.size() - extension.size());
  const size_t room = kMaxDownloadNameBytes - ToUtf8(extension).size();
  std::string cut;
  for (const char32_t c : stem) {
    std::string next = cut;
    AppendUtf8(c, next);
    if (next.size() > room) break;
    cut = std::move(next);
  }
  return cut + ToUtf8(extension);
}

std::string AttachmentDisposition(std::string_view safe_name) {
  std::string plain;
  for (const char32_t c : ToU32(safe_name)) {
    plain += c >= 0x20 && c < 0x7F && c != U'"' && c != U'\\' ? static_cast<char>(c) : '_';
  }
  std::string encoded;
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char byte : safe_name) {
    const auto c = static_cast<unsigned char>(byte);
    if (AttrChar(c)) {
      encoded += byte;
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace sorane
