// Hostile EPUB publications: what a publication may hold to make the bridge slow or large,
// written small, and the bridge's time and memory on each (bench/epub_package_attack.sh runs
// them).
//
//   sorane_epub_package_attack --write KIND FILE [N]   write the publication of KIND
//   sorane_epub_package_attack --open FILE             open it, read every item, set a ruby
//                                                      over each kanji (replacing ruby already
//                                                      there) and write it back
//
// KIND (N: how many, with its default):
//   text        one paragraph of N ASCII letters (130,000,000)
//   elements    one paragraph of N empty <span/> (12,000,000)
//   paragraphs  N one-kanji paragraphs in one document (2,000,000)
//   nesting     N <span> inside each other (100,000)
//   lists       list items 450 deep, N bold kanji in the innermost (1,000,000)
//   rubies      N paragraphs each holding ruby of its own (900,000)
//   chapters    N content documents, one entry each (99,990)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "book_bench.h"
#include "bridge/epub_testing.h"

namespace sorane {
namespace {

std::vector<ZipTestEntry> Attack(const std::string& kind, size_t n) {
  const auto one = [](std::string body) {
    return TestEpubEntries({{"a.xhtml", TestXhtml("a", body)}});
  };
  std::string body;
  if (kind == "text") {
    return one("<p>" + std::string(n, 'a') + "</p>");
  } else if (kind == "elements") {
    body.reserve(n * 7 + 7);
    body = "<p>";
    for (size_t k = 0; k < n; ++k) body += "<span/>";
    return one(body + "</p>");
  } else if (kind == "paragraphs") {
    body.reserve(n * 10);
    for (size_t k = 0; k < n; ++k) body += "<p>字</p>";
    return one(body);
  } else if (kind == "nesting") {
    body = "<p>";
    for (size_t k = 0; k < n; ++k) body += "<span>";
    body += "字";
    for (size_t k = 0; k < n; ++k) body += "</span>";
    return one(body + "</p>");
  } else if (kind == "lists") {
    for (int k = 0; k < 450; ++k) body += "<ul><li>字";
    for (size_t k = 0; k < n; ++k) body += "<b>字</b>";
    for (int k = 0; k < 450; ++k) body += "</li></ul>";
    return one(body);
  } else if (kind == "rubies") {
    body.reserve(n * 40);
    for (size_t k = 0; k < n; ++k) body += "<p><ruby>字<rt>じ</rt></ruby>字</p>";
    return one(body);
  } else if (kind == "chapters") {
    std::vector<TestChapter> chapters;
    for (size_t k = 0; k < n; ++k) {
      chapters.push_back({"c" + std::to_string(k) + ".xhtml", TestXhtml("c", "<p>字</p>")});
    }
    return TestEpubEntries(chapters);
  }
  throw std::runtime_error("no such kind: " + kind);
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--open") return OpenAndSetRubyEverywhere(argv[2]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "--write") {
    const std::map<std::string, size_t> defaults = {
        {"text", 130'000'000}, {"elements", 12'000'000}, {"paragraphs", 2'000'000},
        {"nesting", 100'000},  {"lists", 1'000'000},     {"rubies", 900'000},
        {"chapters", 99'990}};
    const auto found = defaults.find(args[1]);
    if (found != defaults.end()) {
      const size_t n = args.size() == 4 ? std::stoul(args[3]) : found->second;
      const std::string bytes = WriteInfoZipTestZip(Attack(args[1], n));
      std::ofstream(args[2], std::ios::binary) << bytes;
      std::printf("%s of %zu: %zu bytes\n", args[1].c_str(), n, bytes.size());
      return 0;
    }
  }
  std::cerr << "usage: sorane_epub_package_attack --write KIND FILE [N] | --open FILE\n";
  return 2;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) { return sorane::Run(argc, argv); }
