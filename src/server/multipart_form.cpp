#include "server/multipart_form.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "reading/text.h"

namespace sorane {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// A boundary is at most 70 characters (RFC 2046).
constexpr size_t kMaxBoundary = 70;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A header value's parameters after its first item: "; key=value" with the value a token or a
// quoted string. Keys are lower-cased; a malformed rest ends the list.
struct Parameters {
  std::string first;  // the value before the first ";", lower-cased
  std::vector<std::pair<std::string, std::string>> list;

  const std::string* Find(std::string_view key) const {
    for (const auto& [k, v] : list) {
      if (k == key) return &v;
    }
    return nullptr;
  }
};

Parameters ReadParameters(std::string_view value) {
  Parameters out;
  const size_t semicolon = value.find(';');
  for (const char c : Trim(value.substr(0, semicolon))) out.first += Lower(c);
  if (semicolon == std::string_view::npos) return out;
  size_t i = semicolon + 1;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ';')) ++i;
    const size_t equals = value.find('=', i);
    if (equals == std::string_view::npos) break;
    std::string key;
    for (const char c : Trim(value.substr(i, equals - i))) key += Lower(c);
    i = equals + 1;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    std::string item;
    if (i < value.size() && value[i] == '"') {
      // A quoted string; a backslash escapes only a quote or a backslash, so that a Windows
      // path sent as it is keeps its separators.
      ++i;
      bool closed = false;
      while (i < value.size()) {
        const char c = value[i];
        if (c == '"') {
          closed = true;
          ++i;
          break;
        }
        if (c == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) {
          item += value[i + 1];
          i += 2;
          continue;
        }
        item += c;
        ++i;
      }
      if (!closed) break;
    } else {
      const size_t end = value.find(';', i);
      item = std::string(Trim(value.substr(i, end == std::string_view::npos ? end : end - i)));
      i = end == std::string_view::npos ? value.size() : end;
    }
    out.list.emplace_back(std::move(key), std::move(item));
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An RFC 5987 value "UTF-8'lang'percent-encoded" decoded; nothing for another charset, a broken
// escape or bytes that are not UTF-8.
std::optional<std::string> DecodeExtValue(std::string_view value) {
  const size_t first = value.find('\'');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = value.find('\'', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!EqualsIgnoringCase(value.substr(0, first), "utf-8")) return std::nullopt;
  std::string out;
  for (size_t i = second + 1; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = HexValue(value[i + 1]), low = HexValue(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!IsWellFormedUtf8(out)) return std::nullopt;
  return out;
}

// A file name as browsers send it in filename="...": the HTML standard has them write a quote
// and the two line-end characters as %22, %0D and %0A.
std::string UnescapeBrowserFileName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size()) {
      const std::string_view code = name.substr(i + 1, 2);
      const char* put = EqualsIgnoringCase(code, "22")   ? "\""
                        : EqualsIgnoringCase(code, "0D") ? "\r"
                        : EqualsIgnoringCase(code, "0A") ? "\n"
                                                         : nullptr;
      if (put) {
        out += put;
        i += 2;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

// Reads the header lines of one part into `part`; a failure says what is wrong.
Result<void> ReadPartHeader(std::string_view header, FormPart& part) {
  bool disposed = false;
  while (!header.empty()) {
    const size_t end = header.find(kCrLf);
    const std::string_view line = header.substr(0, end);
    header.remove_prefix(end == std::string_view::npos ? header.size() : end + 2);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Failure{"a part's header line has no colon"};
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "content-type")) {
      if (part.content_type.empty()) part.content_type = std::string(value);
    } else if (EqualsIgnoringCase(name, "content-disposition")) {
      // Two could say two things of one part: which one a reader believes is not to be left
      // to chance.
      if (disposed) return Failure{"a part has two Content-Disposition lines"};
      const Parameters parameters = ReadParameters(value);
      if (parameters.first != "form-data") {
        return Failure{"a part's disposition is not form-data"};
      }
      const std::string* field = parameters.Find("name");
      if (!field) return Failure{"a part has no field name"};
      part.name = *field;
      const std::string* plain = parameters.Find("filename");
      const std::string* extended = parameters.Find("filename*");
      part.is_file = plain || extended;
      std::optional<std::string> decoded = extended ? DecodeExtValue(*extended) : std::nullopt;
      if (!decoded && plain) decoded = UnescapeBrowserFileName(*plain);
      if (decoded) part.filename = std::string(FileNameOfPath(*decoded));
      disposed = true;
    }
  }
  if (!disposed) return Failure{"a part has no Content-Disposition"};
  return {};
}

}  // namespace

std::string_view FileNameOfPath(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::optional<std::string> FormDataBoundary(std::string_view content_type) {
  const Parameters parameters = ReadParameters(content_type);
  if (parameters.first != "multipart/form-data") return std::nullopt;
  const std::string* boundary = parameters.Find("boundary");
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
  for (const char c : *boundary) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      return std::nullopt;
    }
  }
  return *boundary;
}

Result<std::vector<FormPart>> ParseFormData(std::string_view body, std::string_view boundary,
                                            const MultipartLimits& limits) {
  // Every boundary line but a first one at the very start follows a line end, which belongs to
  // it rather than to the part before.
  const std::string delimiter = "\r\n--" + std::string(boundary);
  const std::boyer_moore_horspool_searcher search(delimiter.begin(), delimiter.end());
  auto find = [&](size_t from) -> size_t {
    const auto at =
        std::search(body.begin() + static_cast<std::ptrdiff_t>(from), body.end(), search);
    return at == body.end() ? std::string_view::npos : static_cast<size_t>(at - body.begin());
  };

  size_t at;  // where the boundary's "--" begins
  if (body.substr(0, delimiter.size() - 2) == std::string_view(delimiter).substr(2)) {
    at = 0;
  } else {
    const size_t found = find(0);
    if (found == std::string_view::npos) return Failure{"the body holds no boundary line"};
    at = found + 2;
  }
  std::vector<FormPart> parts;
  while (true) {
    size_t i = at + delimiter.size() - 2;
    if (body.substr(i, 2) == "--") return parts;  // the closing boundary
    // Transport padding may follow a boundary before its line end.
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
    if (body.substr(i, 2) != kCrLf) return Failure{"a boundary line does not end its line"};
    i += 2;
    if (parts.size() == limits.max_parts) {
      return Failure{"the form has more than " + std::to_string(limits.max_parts) + " parts"};
    }
    const size_t header_end = body.substr(i, limits.max_part_header_bytes + 4).find("\r\n\r\n");
    FormPart part;
    std::string_view header;
    size_t data_begin;
    if (body.substr(i, 2) == kCrLf) {  // a part without header lines
      data_begin = i + 2;
    } else if (header_end == std::string_view::npos) {
      return Failure{body.size() - i > limits.max_part_header_bytes
                         ? "a part's header is longer than " +
                               std::to_string(limits.max_part_header_bytes) + " bytes"
                         : "a part's header does not end"};
    } else {
      header = body.substr(i, header_end);
      data_begin = i + header_end + 4;
    }
    if (const Result<void> read = ReadPartHeader(header, part); !read) {
      return Failure{read.description()};
    }
    const size_t next = find(data_begin - 2);
    if (next == std::string_view::npos || next < data_begin - 2) {
      return Failure{"the body ends before its closing boundary"};
    }
    part.data = next < data_begin ? std::string_view() : body.substr(data_begin, next - data_begin);
    parts.push_back(std::move(part));
    at = next + 2;
  }
}

}  // namespace sorane
