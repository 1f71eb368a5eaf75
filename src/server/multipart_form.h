// multipart/form-data bodies (RFC 7578) as browsers send a form with a file field: the parts of
// one body, each with its field name, the file name when it is a file, and its bytes, read in
// place from the body without a copy.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace sorane {

// One part of a form. Pitfall: `data` points into the body it was read from, which must
// outlive it.
struct FormPart {
  std::string name;
  // True when the part is a file field (its disposition has a file name, even an empty one:
  // a browser sends the field with an empty name when no file was chosen).
  bool is_file = false;
  // The file name as the client gave it: filename*= (RFC 5987, UTF-8) where there is one, else
  // filename= with the three characters browsers escape (%22 %0D %0A) put back. A path is cut
  // to its last component (some browsers send the whole path).
  std::string filename;
  std::string content_type;  // empty when the part has none
  std::string_view data;
};

// What a body may hold before it is refused, whatever its size.
struct MultipartLimits {
  size_t max_parts = 64;
  // The header lines of one part together.
  size_t max_part_header_bytes = 8 * 1024;
};

// The boundary of a Content-Type "multipart/form-data; boundary=..." (the type's name in any
// case, the boundary as a token or a quoted string of 1 to 70 characters); nothing for another
// type, or for a boundary that is missing or malformed.
std::optional<std::string> FormDataBoundary(std::string_view content_type);

// The parts of `body`, in order: what comes before the first boundary line and after the last
// one is ignored, as the format wants. A body without its closing boundary, a part without a
// blank line after its header, with a header over the bound or without a form-data disposition
// naming it, and more parts than the bound, fail, saying which.
Result<std::vector<FormPart>> ParseFormData(std::string_view body, std::string_view boundary,
                                            const MultipartLimits& limits = {});

// The last component of a path a browser may send as a file name ("C:\dir\a.txt": "a.txt").
std::string_view FileNameOfPath(std::string_view path);

}  // namespace sorane
