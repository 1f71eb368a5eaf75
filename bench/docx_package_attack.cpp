// Hostile Word documents: what a package may hold to make the bridge slow or large, written
// small, and the bridge's time and memory on each (bench/docx_package_attack.sh runs them).
//
//   sorane_docx_package_attack --write KIND FILE [N]   write the package of KIND
//   sorane_docx_package_attack --open FILE             open it, read every item, set a ruby
//                                                      over each run of kanji (replacing ruby
//                                                      already there) and write it back
//
// KIND: ascii (one w:t of N letters), runs (N empty runs in a paragraph), paragraphs (N
// one-kanji paragraphs), nesting (N hyperlinks inside each other), entries (N headers, each
// its part), rubies (one paragraph of N kanji, each with its ruby already), marks (one
// paragraph of N kanji, each in its run with a bookmark between).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "book_bench.h"
#include "bridge/docx_bridge.h"
#include "bridge/docx_testing.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

std::vector<ZipTestEntry> Attack(const std::string& kind, size_t n) {
  TestDocx docx;
  if (kind == "ascii") {
    docx.body = "<w:p><w:r><w:t>" + std::string(n, 'a') + "</w:t></w:r></w:p>";
  } else if (kind == "runs") {
    std::string runs;
    runs.reserve(n * 6);
    for (size_t k = 0; k < n; ++k) runs += "<w:r/>";
    docx.body = "<w:p>" + runs + "</w:p>";
  } else if (kind == "paragraphs") {
    docx.body.reserve(n * 32);
    for (size_t k = 0; k < n; ++k) docx.body += "<w:p><w:r><w:t>字</w:t></w:r></w:p>";
  } else if (kind == "nesting") {
    std::string open, close;
    for (size_t k = 0; k < n; ++k) open += "<w:hyperlink>";
    for (size_t k = 0; k < n; ++k) close += "</w:hyperlink>";
    docx.body = "<w:p>" + open + "<w:r><w:t>字</w:t></w:r>" + close + "</w:p>";
  } else if (kind == "entries") {
    docx.body = "<w:p><w:r><w:t>本文</w:t></w:r></w:p>";
    docx.headers.assign(n, "<w:p><w:r><w:t>見出し</w:t></w:r></w:p>");
  } else if (kind == "rubies") {
    std::string body = "<w:p>";
    for (size_t k = 0; k < n; ++k) {
      body +=
          "<w:r><w:ruby><w:rubyPr><w:hps w:val=\"10\"/></w:rubyPr><w:rt><w:r><w:t>じ</w:t></w:r>"
          "</w:rt><w:rubyBase><w:r><w:t>字</w:t></w:r></w:rubyBase></w:ruby></w:r>";
    }
    docx.body = body + "</w:p>";
  } else if (kind == "marks") {
    std::string body = "<w:p>";
    for (size_t k = 0; k < n; ++k) {
      body += "<w:r><w:t>字</w:t></w:r><w:bookmarkStart w:id=\"" + std::to_string(k) +
              "\" w:name=\"b\"/>";
    }
    docx.body = body + "</w:p>";
  } else {
    std::cerr << "no such kind: " << kind << "\n";
    std::exit(2);
  }
  return TestDocxEntries(docx);
}

size_t DefaultCount(const std::string& kind) {
  if (kind == "ascii") return 120'000'000;
  if (kind == "runs") return 12'000'000;
  if (kind == "paragraphs") return 2'000'000;
  if (kind == "nesting") return 160'000;
  if (kind == "entries") return 99'990;
  if (kind == "rubies") return 300'000;
  return 1'000'000;  // marks
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--open") return OpenAndSetRubyEverywhere(argv[2]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "--write") {
    const size_t n = args.size() == 4 ? std::stoul(args[3]) : DefaultCount(args[1]);
    const std::vector<ZipTestEntry> entries = Attack(args[1], n);
    size_t inflated = 0;
    for (const ZipTestEntry& entry : entries) inflated += entry.contents.size();
    const std::string package = WriteTestZip(entries);
    std::ofstream(args[2], std::ios::binary) << package;
    std::printf("%s: %s, N = %zu: %zu bytes, %zu bytes inflated\n", args[2].c_str(),
                args[1].c_str(), n, package.size(), inflated);
    return 0;
  }
  std::cerr << "usage: sorane_docx_package_attack --write KIND FILE [N] | --open FILE\n";
  return 2;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) { return sorane::Run(argc, argv); }
