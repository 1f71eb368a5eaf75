// Hostile IDML packages, small on disk and large once inflated, and the bridge's cost on each.
//
//   sorane_idml_package_attack --write KIND FILE [N]   write the package of KIND and stop
//   sorane_idml_package_attack --open FILE             open it with IdmlBridge, read every item
//                                                      and print the time and the peak memory
//
// KIND (N: how many, with its default):
//   ascii       two stories each holding one Content of N ASCII letters (130,000,000)
//   elements    one story of N empty elements <a/> (33,000,000)
//   paragraphs  two stories of N one-kanji paragraphs in all (6,000,000)
//   nesting     designmap.xml nesting N story references in each other (160,000)
//   entries     a package of N one-paragraph stories, each its own entry (99,990)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/idml_bridge.h"
#include "bridge/idml_testing.h"

namespace sorane {
namespace {

constexpr const char* kPackaging = "http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging";

std::string InRange(const std::string& inside) {
  return "<ParagraphStyleRange><CharacterStyleRange>" + inside +
         "</CharacterStyleRange></ParagraphStyleRange>";
}

std::vector<ZipTestEntry> Attack(const std::string& kind, size_t n) {
  if (kind == "ascii") {
    const std::string story =
        TestStoryXml("u1", InRange("<Content>" + std::string(n, 'a') + "</Content>"));
    std::vector<ZipTestEntry> entries = TestPackageEntries({{"u1", story}, {"u2", story}});
    return entries;
  }
  if (kind == "elements") {
    std::string body;
    body.reserve(n * 4);
    for (size_t k = 0; k < n; ++k) body += "<a/>";
    return TestPackageEntries({{"u1", TestStoryXml("u1", body)}});
  }
  if (kind == "paragraphs") {
    const std::string kanji[] = {"字", "山", "川", "空", "海", "森", "花", "雨"};
    std::vector<TestStory> stories;
    for (size_t s = 0; s < 2; ++s) {
      std::string body;
      for (size_t k = s; k < n; k += 2) body += "<Content>" + kanji[k % 8] + "</Content><Br/>";
      const std::string self = "u" + std::to_string(s + 1);
      stories.push_back({self, TestStoryXml(self, InRange(body))});
    }
    return TestPackageEntries(stories);
  }
  if (kind == "nesting") {
    std::vector<ZipTestEntry> entries =
        TestPackageEntries({{"u1", TestStoryXml("u1", InRange("<Content>字</Content>"))}});
    std::string designmap = std::string("<Document xmlns:idPkg=\"") + kPackaging + "\">";
    for (size_t k = 0; k < n; ++k) designmap += "<idPkg:Story src=\"Stories/Story_u1.xml\">";
    for (size_t k = 0; k < n; ++k) designmap += "</idPkg:Story>";
    designmap += "</Document>";
    entries[1].contents = designmap;
    return entries;
  }
  if (kind == "entries") {
    std::vector<TestStory> stories;
    for (size_t k = 0; k < n; ++k) {
      const std::string self = "u" + std::to_string(k);
      stories.push_back({self,
                         "<Story><CharacterStyleRange><Content>字</Content>"
                         "</CharacterStyleRange></Story>"});
    }
    std::vector<ZipTestEntry> entries = TestPackageEntries(stories);
    // Only the entries the package needs: mimetype, designmap.xml and the stories.
    entries.erase(entries.begin() + 2, entries.begin() + 6);
    return entries;
  }
  throw std::runtime_error("no attack named " + kind);
}

size_t DefaultCount(const std::string& kind) {
  if (kind == "ascii") return 130'000'000;
  if (kind == "elements") return 33'000'000;
  if (kind == "paragraphs") return 6'000'000;
  if (kind == "nesting") return 160'000;
  return 99'990;
}

long PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Open(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto start = std::chrono::steady_clock::now();
  IdmlBridge bridge;
  int status = 0;
  try {
    bridge.Open(std::move(bytes));
    const int32_t count = bridge.getselectclass();
    size_t text = 0;
    for (int32_t item = 1; item <= count; ++item) text += bridge.getselectcontents(item).size();
    std::printf("opened: %d items, %zu bytes of text\n", count, text);
  } catch (const BridgeError& error) {
    std::printf("refused: %s\n", error.what());
    status = 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.2f s, peak memory %.1f MiB\n", seconds, PeakKib() / 1024.0);
  return status;
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--open") return Open(argv[2]);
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
  std::cerr << "usage: sorane_idml_package_attack --write KIND FILE [N] | --open FILE\n";
  return 2;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) { return sorane::Run(argc, argv); }
