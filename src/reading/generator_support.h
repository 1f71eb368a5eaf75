// What the build-time table generators share: reading their source files (plain, gzip or
// bzip2), parsing an XML source, writing the generated C++ file, and the error messages they
// print. Each function that can fail prints "PROGRAM: what went wrong" on standard error
// itself, so that main() only returns 1.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace sorane::generator {

// True when the generator got `count` arguments after its name; otherwise prints
// "usage: PROGRAM USAGE" (main() then returns 2).
bool HasArguments(int argc, char** argv, int count, const char* usage);

// Prints "PROGRAM: MESSAGE" on standard error and returns 1, the status of a failed run.
int Fail(const char* program, const std::string& message);

// Reads the whole file into `out`, unpacking a name ending in ".gz" or ".bz2"; prints
// "cannot read PATH" when it cannot.
bool ReadInput(const char* program, const char* path, std::string& out);

// Reads and parses an XML source (KANJIDIC2), packed or not, into `doc`.
bool LoadXml(const char* program, const char* path, pugi::xml_document& doc);

// Writes the generated file `path`: `write` fills a temporary file beside it, which replaces
// `path` only once complete, so that a failed run never leaves a half table that the build
// then takes as up to date.
bool WriteGenerated(const char* program, const char* path,
                    const std::function<void(std::FILE*)>& write);

// Opens the table of rows of type `row` (the generated file defines the type): writes
// "extern const std::size_t k<row>Count = <count>;" and "extern const <row> k<row>s[] = {",
// the names the table's reader declares; the caller writes the rows and the closing "};".
void BeginRows(std::FILE* f, const char* row, size_t count);

// Writes `text` as a char32_t string literal, every character as an escape (U"\U00006F22").
void WriteChar32Literal(std::FILE* f, std::u32string_view text);

}  // namespace sorane::generator
