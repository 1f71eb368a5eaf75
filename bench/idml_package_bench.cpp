// A book-sized IDML package through IdmlBridge: builds a package of many stories of Japanese
// text, then times opening it, reading every item, setting ruby over every run of kanji
// and writing it back, and prints the peak memory of the process.
//
//   sorane_idml_package_bench [STORIES [CHARS]]   time the bridge (default 300 stories of 2000)
//   sorane_idml_package_bench --write FILE [STORIES [CHARS]]   write the package and stop
//   sorane_idml_package_bench --compare IN OUT    check that OUT has IN's text in every story
//                                                 and count its ruby ranges
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "book_bench.h"
#include "bridge/idml_bridge.h"
#include "bridge/idml_testing.h"
#include "bridge/ruby_lists_testing.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {


std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

// A story of about `chars` characters in paragraphs of two or three sentences; every third
// paragraph has a word in a character style of its own, as books have.
std::string BookStory(const std::string& self, size_t chars, size_t& sentence) {
  const std::string plain =
      "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/$ID/[No character style]\">";
  const std::string bold = "<CharacterStyleRange AppliedCharacterStyle=\"CharacterStyle/強調\">";
  std::string body;
  size_t length = 0;
  for (size_t paragraph = 0; length < chars; ++paragraph) {
    std::string text;
    for (int k = 0; k < 2 + static_cast<int>(paragraph % 2) && length < chars; ++k) {
      const std::string next = kBookSentences[sentence++ % kBookSentenceCount];
      text += next;
      length += ToU32(next).size();
    }
    body += "\t\t<ParagraphStyleRange AppliedParagraphStyle=\"ParagraphStyle/本文\">\n";
    if (paragraph % 3 == 2) {
      const std::u32string all = ToU32(text);
      body += "\t\t\t" + plain + "\n\t\t\t\t<Content>" + Escaped(ToUtf8(all.substr(0, 4))) +
              "</Content>\n\t\t\t</CharacterStyleRange>\n";
      body += "\t\t\t" + bold + "\n\t\t\t\t<Content>" + Escaped(ToUtf8(all.substr(4, 3))) +
              "</Content>\n\t\t\t</CharacterStyleRange>\n";
      text = ToUtf8(all.substr(7));
    }
    body += "\t\t\t" + plain + "\n\t\t\t\t<Content>" + Escaped(text) + "</Content>\n";
    if (length < chars) body += "\t\t\t\t<Br/>\n";
    body += "\t\t\t</CharacterStyleRange>\n\t\t</ParagraphStyleRange>\n";
  }
  body.pop_back();
  return TestStoryXml(self, body);
}

std::string BookPackage(size_t stories, size_t chars) {
  std::vector<TestStory> list;
  size_t sentence = 0;
  for (size_t s = 0; s < stories; ++s) {
    const std::string self = "u" + std::to_string(0x100 + s);
    list.push_back({self, BookStory(self, chars, sentence)});
  }
  return MakeTestPackage(list);
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Compare(const char* in_path, const char* out_path) {
  IdmlPackage in(ReadFile(in_path));
  IdmlPackage out(ReadFile(out_path));
  if (in.names() != out.names()) {
    std::cerr << "the entries differ\n";
    return 1;
  }
  size_t changed = 0, rubies = 0, group = 0;
  for (const std::string& name : in.names()) {
    if (name.rfind("Stories/", 0) != 0) {
      if (in.Read(name) != out.Read(name)) {
        std::cerr << name << " differs\n";
        return 1;
      }
      continue;
    }
    const std::string before = in.Read(name);
    const std::string after = out.Read(name);
    if (ConcatenatedContent(before) != ConcatenatedContent(after)) {
      std::cerr << name << ": the text differs\n";
      return 1;
    }
    changed += before != after;
    for (size_t at = after.find("RubyFlag=\"1\""); at != std::string::npos;
         at = after.find("RubyFlag=\"1\"", at + 1)) {
      ++rubies;
    }
    for (size_t at = after.find("RubyType=\"GroupRuby\""); at != std::string::npos;
         at = after.find("RubyType=\"GroupRuby\"", at + 1)) {
      ++group;
    }
  }
  std::printf("same entries in the same order; every story's text unchanged\n");
  std::printf("%zu stories with ruby, %zu ruby ranges (%zu group, %zu per character)\n", changed,
              rubies, group, rubies - group);
  return 0;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--compare") return Compare(argv[2], argv[3]);
  std::string write_to;
  if (args.size() >= 2 && args[0] == "--write") {
    write_to = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const size_t stories = args.size() > 0 ? std::stoul(args[0]) : 300;
  const size_t chars = args.size() > 1 ? std::stoul(args[1]) : 2000;
  const std::string package = BookPackage(stories, chars);
  if (!write_to.empty()) {
    std::ofstream(write_to, std::ios::binary) << package;
    std::printf("%s: %zu stories of %zu characters, %zu bytes\n", write_to.c_str(), stories, chars,
                package.size());
    return 0;
  }

  const BridgeRounds rounds = TimeBridgeRounds<IdmlBridge>(package);
  std::printf("package: %zu stories of %zu characters, %zu items, %zu bytes (%zu with ruby)\n",
              stories, chars, rounds.items, package.size(), rounds.written_size);
  PrintBridgeRounds(rounds);
  return 0;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) { return sorane::Run(argc, argv); }
