// The name a rubied document goes back under, and the Content-Disposition header that gives it
// to the browser: the user's own file name, made safe to hand to any browser and any file
// system, in the header both as a plain ASCII name and as UTF-8 (RFC 6266, RFC 5987).
#pragma once

#include <string>
#include <string_view>

namespace sorane {

// Longest name handed back, in bytes of UTF-8; a longer one is cut, keeping its extension.
inline constexpr size_t kMaxDownloadNameBytes = 200;

// `name` as a file name to download: bytes that are not UTF-8 become U+FFFD, control
// characters and the path separators / and \ become "_", spaces and dots at either end go (a
// name of dots alone would name a folder), and a name longer than kMaxDownloadNameBytes is cut
// at a character before its extension. `fallback` when nothing is left.
std::string SafeDownloadName(std::string_view name, std::string_view fallback);

// `attachment; filename="..."; filename*=UTF-8''...` for a name SafeDownloadName gave: the
// plain name with every character outside printable ASCII, and the quote and backslash, as "_"
// (for the clients that read only it), and the whole name percent-encoded beside it.
std::string AttachmentDisposition(std::string_view safe_name);

}  // namespace sorane
