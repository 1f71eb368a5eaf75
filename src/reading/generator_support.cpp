/*
 * Carries a table generator from its source file to its output. The input is read whole into a
 * string by a reader chosen from the file name and parsed if it is XML; the result goes through a
 * callback into a temporary file that is then renamed. Read and write failures are printed through
 * Fail, and the bool results say whether to go on.
 */
#include "reading/generator_support.h"

#include <bzlib.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

namespace sorane::generator {
namespace {

bool ReadGzip(const char* path, std::string& out) {
  gzFile file = gzopen(path, "rb");
  if (!file) return false;
  char buffer[1 << 16];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  // gzread gives 0 at the end of the data and a negative number on an error, so the last value
  // tells the two apart.
  const bool ok = n == 0;
  gzclose(file);
  return ok;
}

bool ReadBzip2(const char* path, std::string& out) {
  BZFILE* file = BZ2_bzopen(path, "rb");
  if (!file) return false;
  char buffer[1 << 16];
  int n;
  while ((n = BZ2_bzread(file, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  BZ2_bzclose(file);
  return n == 0;
}

bool ReadPlain(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

bool HasArguments(int argc, char** argv, int count, const char* usage) {
  if (argc == count + 1) return true;
  std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
  return false;
}

int Fail(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 1;
}

// The suffix match is case-sensitive. Pass an empty `out`: the two unpacking readers append to it,
// while ReadPlain replaces what it holds. After a failure it may hold part of the data.
bool ReadInput(const char* program, const char* path, std::string& out) {
  const std::string_view name(path);
  const bool ok = name.ends_with(".gz")    ? ReadGzip(path, out)
                  : name.ends_with(".bz2") ? ReadBzip2(path, out)
                                           : ReadPlain(path, out);
  if (!ok) Fail(program, "cannot read " + std::string(path));
  return ok;
}

bool LoadXml(const char* program, const char* path, pugi::xml_document& doc) {
  std::string xml;
  if (!ReadInput(program, path, xml)) return false;
  // load_buffer parses its own copy, so `doc` stays valid after `xml` is gone.
  if (!doc.load_buffer(xml.data(), xml.size())) {
    Fail(program, std::string(path) + " is not well-formed XML");
    return false;
  }
  return true;
}

bool WriteGenerated(const char* program, const char* path,
                    const std::function<void(std::FILE*)>& write) {
  const std::string tmp = std::string(path) + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    Fail(program, "cannot write " + tmp);
    return false;
  }
  write(f);
  // A write that failed on the way (a full disk) leaves the error flag, though fclose may pass.
  const bool written = std::ferror(f) == 0;
  // fclose comes first in the condition so that the file is closed even after a write error.
  const bool ok = std::fclose(f) == 0 && written;
  if (!ok || std::rename(tmp.c_str(), path) != 0) {
    Fail(program, "cannot write " + std::string(path));
    return false;
  }
  return true;
}

// `extern` is needed because a const at namespace scope is otherwise local to its file. With `row`
// "MarkRange" the names are kMarkRangeCount and kMarkRanges.
void BeginRows(std::FILE* f, const char* row, size_t count) {
  std::fprintf(f, "extern const std::size_t k%sCount = %zu;\n", row, count);
  std::fprintf(f, "extern const %s k%ss[] = {\n", row, row);
}

void WriteChar32Literal(std::FILE* f, std::u32string_view text) {
  std::fputs("U\"", f);
  for (char32_t c : text) std::fprintf(f, "\\U%08X", static_cast<unsigned>(c));
  std::fputs("\"", f);
}

}  // namespace sorane::generator
