// The page's form reader on arbitrary requests (a Content-Type line, then the body): the
// boundary read is one a body can have; the parts read lie in the body, in order and apart; read
// parts written again as a browser writes them read back the same; and a file name made safe for
// a download is safe in a header.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "reading/text.h"
#include "server/download_name.h"
#include "server/multipart_form.h"

using sorane::fuzz::Check;

namespace {

// True when `text` can stand in a quoted parameter as browsers write one.
bool Quotable(std::string_view text) {
  return text.find_first_of("\"\r\n\\%") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  const std::string_view content_type = input.substr(0, line_end);
  const std::string_view body =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);

  const std::string boundary =
      sorane::FormDataBoundary(content_type).value_or(std::string("boundary"));
  Check(!boundary.empty() && boundary.size() <= 70);
  for (const char c : boundary) Check(c >= 0x20 && c <= 0x7E);

  const sorane::MultipartLimits limits{.max_parts = 8, .max_part_header_bytes = 512};
  const auto parts = sorane::ParseFormData(body, boundary, limits);
  if (!parts) {
    Check(!parts.description().empty());
    return 0;
  }
  Check(parts->size() <= limits.max_parts);
  const char* last_end = body.data();
  std::string again;
  bool writable = true;
  for (const sorane::FormPart& part : *parts) {
    // Each part's bytes lie inside the body, after the part before.
    Check(part.data.empty() || (part.data.data() >= last_end &&
                                part.data.data() + part.data.size() <= body.data() + body.size()));
    if (!part.data.empty()) last_end = part.data.data() + part.data.size();
    Check(part.filename.find_first_of("/\\") == std::string::npos);
    if (part.is_file && sorane::IsWellFormedUtf8(part.filename)) {
      const std::string safe = sorane::SafeDownloadName(part.filename, "document");
      Check(sorane::IsWellFormedUtf8(safe) && !safe.empty() &&
            safe.size() <= sorane::kMaxDownloadNameBytes);
      for (const char c : sorane::AttachmentDisposition(safe)) {
        Check(c >= 0x20 && c < 0x7F);  // no line end can get into the header
      }
    }
    writable = writable && Quotable(part.name) && Quotable(part.filename) &&
               Quotable(part.content_type) &&
               part.data.find("\r\n--" + boundary) == std::string_view::npos &&
               part.content_type.find_first_of(";") == std::string::npos;
    again += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
    if (part.is_file) again += "; filename=\"" + part.filename + "\"";
    again += "\r\n";
    if (!part.content_type.empty()) again += "Content-Type: " + part.content_type + "\r\n";
    again += "\r\n";
    again += part.data;
    again += "\r\n";
  }
  again += "--" + boundary + "--\r\n";
  if (!writable || parts->empty()) return 0;
  // The parts, written again as a browser writes them, read back the same.
  const auto reread =
      sorane::ParseFormData(again, boundary, {.max_parts = 8, .max_part_header_bytes = 1 << 20});
  Check(static_cast<bool>(reread) && reread->size() == parts->size());
  for (size_t i = 0; i < parts->size(); ++i) {
    const sorane::FormPart& a = (*parts)[i];
    const sorane::FormPart& b = (*reread)[i];
    Check(a.name == b.name && a.is_file == b.is_file && a.filename == b.filename &&
          a.content_type == b.content_type && a.data == b.data);
  }
  return 0;
}
