// A book-sized EPUB publication through EpubBridge: builds a vertical publication of many
// chapters of Japanese prose, then times opening it, reading every item, setting ruby over
// every run of kanji and writing it back, and prints the peak memory of the process.
//
//   sorane_epub_package_bench [CHAPTERS [CHARS]]   time the bridge (default 300 chapters of 2000)
//   sorane_epub_package_bench --write FILE [CHAPTERS [CHARS]]   write the publication and stop
//   sorane_epub_package_bench --text EPUB FILE   write the publication's items as a text
//                                                document, one a line, its ruby in the notation
//   sorane_epub_package_bench --compare IN OUT   check that OUT has IN's items and count the
//                                                ruby of each
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "book_bench.h"
#include "bridge/epub_bridge.h"
#include "bridge/epub_testing.h"
#include "bridge/ruby_notation.h"
#include "reading/text.h"

namespace sorane {
namespace {

// A chapter of about `chars` characters: a heading, then paragraphs of two or three sentences;
// every third paragraph has a word in an <em>, every fifth one a word with ruby of its own,
// as books have.
std::string BookChapter(size_t number, size_t chars, size_t& sentence) {
  std::string body = "\n<h2>第" + std::to_string(number) + "章</h2>\n";
  size_t length = 0;
  for (size_t paragraph = 0; length < chars; ++paragraph) {
    std::u32string text;
    for (int k = 0; k < 2 + static_cast<int>(paragraph % 2) && length < chars; ++k) {
      const std::u32string next = ToU32(kBookSentences[sentence++ % kBookSentenceCount]);
      text += next;
      length += next.size();
    }
    std::string xhtml;
    if (paragraph % 5 == 4) {
      xhtml = "<ruby>" + ToUtf8(text.substr(0, 2)) + "<rp>（</rp><rt>よみ</rt><rp>）</rp></ruby>" +
              ToUtf8(text.substr(2));
    } else if (paragraph % 3 == 2) {
      xhtml = ToUtf8(text.substr(0, 4)) + "<em>" + ToUtf8(text.substr(4, 3)) + "</em>" +
              ToUtf8(text.substr(7));
    } else {
      xhtml = ToUtf8(text);
    }
    body += "<p>" + xhtml + "</p>\n";
  }
  return TestXhtml("第" + std::to_string(number) + "章", body, "../style.css");
}

std::string BookEpub(size_t chapters, size_t chars) {
  std::vector<TestChapter> list;
  size_t sentence = 0;
  for (size_t c = 1; c <= chapters; ++c) {
    char name[64];
    std::snprintf(name, sizeof name, "本文/第%03zu章.xhtml", c);
    list.push_back({name, BookChapter(c, chars, sentence)});
  }
  return MakeTestEpub(list, {.vertical = true});
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int WriteText(const std::string& epub, const std::string& path) {
  EpubBridge bridge;
  bridge.Open(ReadFile(epub));
  std::ofstream out(path, std::ios::binary);
  const int32_t count = bridge.getselectclass();
  for (int32_t item = 1; item <= count; ++item) {
    out << ToUtf8(RenderNotatedLine(bridge.ItemRuby(item), false)) << "\n";
  }
  std::printf("%s: %d items as lines\n", path.c_str(), count);
  return 0;
}

int Compare(const std::string& in_path, const std::string& out_path) {
  EpubBridge in, out;
  in.Open(ReadFile(in_path));
  out.Open(ReadFile(out_path));
  const int32_t count = in.getselectclass();
  if (out.getselectclass() != in.getselectclass()) {
    std::cerr << "the items differ in number\n";
    return 1;
  }
  size_t had = 0, has = 0;
  for (int32_t item = 1; item <= count; ++item) {
    if (in.getselectcontents(item) != out.getselectcontents(item)) {
      std::cerr << "item " << item << ": the text differs\n";
      return 1;
    }
    had += in.ItemRuby(item).rubies.size();
    has += out.ItemRuby(item).rubies.size();
  }
  std::printf("the same %d items with the same text; %zu rubies before, %zu after\n", count, had,
              has);
  return 0;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--compare") return Compare(args[1], args[2]);
  if (args.size() == 3 && args[0] == "--text") return WriteText(args[1], args[2]);
  std::string write_to;
  if (args.size() >= 2 && args[0] == "--write") {
    write_to = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const size_t chapters = args.size() > 0 ? std::stoul(args[0]) : 300;
  const size_t chars = args.size() > 1 ? std::stoul(args[1]) : 2000;
  const std::string epub = BookEpub(chapters, chars);
  if (!write_to.empty()) {
    std::ofstream(write_to, std::ios::binary) << epub;
    std::printf("%s: %zu chapters of %zu characters, %zu bytes\n", write_to.c_str(), chapters,
                chars, epub.size());
    return 0;
  }

  const BridgeRounds rounds = TimeBridgeRounds<EpubBridge>(epub);
  std::printf("publication: %zu chapters of %zu characters, %zu items, %zu bytes (%zu with ruby)\n",
              chapters, chars, rounds.items, epub.size(), rounds.written_size);
  PrintBridgeRounds(rounds);
  return 0;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) { return sorane::Run(argc, argv); }
