// Hostile OpenDocument texts: what a document may hold to make the bridge slow or large, written
// small, and the bridge's time and memory on each (bench/odt_package_attack.sh runs them).
//
//   sorane_odt_package_attack --write KIND FILE [N]   write the document of KIND
//   sorane_odt_package_attack --open FILE             open it through the one opener of
//                                                     packages, read every item, set a ruby
//                                                     over each kanji (replacing ruby already
//                                                     there) and write it back
//
// KIND: ascii (one paragraph of N letters), elements (N empty elements of no namespace in a
// paragraph), paragraphs (N one-kanji paragraphs), nesting (N spans inside each other),
// rubies (one paragraph of N kanji, each with its text:ruby already), marks (one paragraph of N
// kanji with a bookmark after each), spaces (N text:s asking for a million spaces each), flat
// (the ascii kind as a flat document).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "book_bench.h"
#include "bridge/odt_testing.h"
#include "bridge/package_bridge.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The body of a document of `kind`.
std::string Body(const std::string& kind, size_t n) {
  const auto repeated = [n](const std::string& open, const std::string& each,
                            const std::string& close) {
    std::string body = open;
    body.reserve(open.size() + n * each.size() + close.size());
    for (size_t k = 0; k < n; ++k) body += each;
    return body + close;
  };
  if (kind == "ascii" || kind == "flat") return "<text:p>" + std::string(n, 'a') + "</text:p>";
  if (kind == "elements") return repeated("<text:p>", "<a/>", "</text:p>");
  if (kind == "paragraphs") return repeated("", "<text:p>字</text:p>", "");
  if (kind == "nesting") {
    return repeated("<text:p>", "<text:span>", "字") + repeated("", "</text:span>", "</text:p>");
  }
  if (kind == "rubies") {
    return repeated("<text:p>",
                    "<text:ruby><text:ruby-base>字</text:ruby-base><text:ruby-text>じ"
                    "</text:ruby-text></text:ruby>",
                    "</text:p>");
  }
  if (kind == "marks")
    return repeated("<text:p>", "字<text:bookmark text:name=\"b\"/>", "</text:p>");
  if (kind == "spaces") return repeated("<text:p>", "<text:s text:c=\"1000000\"/>", "</text:p>");
  std::cerr << "no such kind: " << kind << "\n";
  std::exit(2);
}

size_t DefaultCount(const std::string& kind) {
  if (kind == "ascii" || kind == "flat") return 120'000'000;
  if (kind == "elements") return 12'000'000;
  if (kind == "paragraphs") return 2'000'000;
  if (kind == "nesting") return 160'000;
  if (kind == "rubies") return 300'000;
  if (kind == "spaces") return 1'000;
  return 1'000'000;  // marks
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--open") return OpenAndSetRubyEverywhere(argv[2]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "--write") {
    const std::string& kind = args[1];
    const size_t n = args.size() == 4 ? std::stoul(args[3]) : DefaultCount(kind);
    const std::string body = Body(kind, n);
    std::string document;
    size_t inflated = 0;
    if (kind == "flat") {
      document = MakeTestFlatOdt(body);
      inflated = document.size();
    } else {
      const std::vector<ZipTestEntry> entries =
          TestOdtEntries(TestContentXml(body), TestStylesXml());
      for (const ZipTestEntry& entry : entries) inflated += entry.contents.size();
      document = WriteTestZip(entries);
    }
    std::ofstream(args[2], std::ios::binary) << document;
    std::printf("%s: %s, N = %zu: %zu bytes, %zu bytes of XML\n", args[2].c_str(), kind.c_str(), n,
                document.size(), inflated);
    return 0;
  }
  std::cerr << "usage: sorane_odt_package_attack --write KIND FILE [N] | --open FILE\n";
  return 2;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) { return sorane::Run(argc, argv); }
