// A book-sized Word document through DocxBridge: builds a document of many pages of Japanese
// prose, shaped as Word writes one (paragraph and run properties, revision ids that split the
// text into several runs alike, a word in bold in every third paragraph, a header, footnotes),
// and the same text as a text document, one paragraph a line; then times the bridge alone.
//
//   sorane_docx_package_bench [PAGES]                  time the bridge (default 500 pages)
//   sorane_docx_package_bench --write DOCX TEXT [PAGES [LINES]]
//                                                      write both documents and stop; with
//                                                      LINES, a text file, its lines are the
//                                                      paragraphs (taken in turn, from the
//                                                      start again when they run out)
//   sorane_docx_package_bench --compare IN OUT          check that OUT has IN's text in every
//                                                      part, its other entries unchanged, and
//                                                      count its ruby
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "book_bench.h"
#include "bridge/docx_bridge.h"
#include "bridge/docx_testing.h"
#include "bridge/markup_escape.h"
#include "bridge/ruby_lists_testing.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// About this many characters fill a page of A4 in 10.5-point Mincho with the margins Word
// gives a Japanese document.
constexpr size_t kCharsPerPage = 1000;

std::string Run(const std::string& rsid, const std::string& properties,
                const std::u32string& text) {
  std::string run = "<w:r w:rsidRPr=\"" + rsid + "\"><w:rPr><w:rFonts w:hint=\"eastAsia\"/>" +
                    properties + "</w:rPr><w:t xml:space=\"preserve\">";
  AppendMarkupEscaped(run, text);
  return run + "</w:t></w:r>";
}

struct Book {
  std::string docx;
  std::string text;  // the same paragraphs, one a line
};

// The paragraphs' text: sentences of everyday prose, two or three a paragraph, or the lines of a
// file.
class Paragraphs {
 public:
  explicit Paragraphs(const std::vector<std::u32string>& lines) : lines_(lines) {}
  std::u32string Next() {
    if (!lines_.empty()) return lines_[next_++ % lines_.size()];
    std::u32string text;
    for (int k = 0; k < 2 + static_cast<int>(count_ % 2); ++k) {
      text += ToU32(kBookSentences[next_++ % kBookSentenceCount]);
    }
    ++count_;
    return text;
  }

 private:
  const std::vector<std::u32string>& lines_;
  size_t next_ = 0, count_ = 0;
};

Book MakeBook(size_t pages, const std::vector<std::u32string>& lines = {}) {
  Paragraphs paragraphs(lines);
  Book book;
  std::string body;
  size_t length = 0;
  int footnote = 0;
  std::string footnotes;
  for (size_t paragraph = 0; length < pages * kCharsPerPage; ++paragraph) {
    const std::u32string text = paragraphs.Next();
    if (text.size() < 8) continue;
    length += text.size();
    book.text += ToUtf8(text) + "\n";
    body +=
        "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\"><w:pPr><w:ind "
        "w:firstLineChars=\"100\" w:firstLine=\"210\"/></w:pPr>";
    // Word splits a paragraph edited over several sessions into runs alike but for their
    // revision ids; every third paragraph has a word in bold.
    const size_t cut = text.size() / 3;
    if (paragraph % 3 == 2) {
      body += Run("00A1", "", text.substr(0, 4)) + Run("00B2", "<w:b/>", text.substr(4, 3)) +
              Run("00A1", "", text.substr(7, cut - 7));
    } else {
      body += Run("00A1", "", text.substr(0, cut));
    }
    body += Run("00C3", "", text.substr(cut));
    if (paragraph % 40 == 39) {
      ++footnote;
      body += "<w:r><w:rPr><w:rStyle w:val=\"a5\"/></w:rPr><w:footnoteReference w:id=\"" +
              std::to_string(footnote) + "\"/></w:r>";
      footnotes += "<w:footnote w:id=\"" + std::to_string(footnote) +
                   "\"><w:p><w:r><w:rPr><w:rStyle w:val=\"a5\"/></w:rPr><w:footnoteRef/></w:r>"
                   "<w:r><w:t xml:space=\"preserve\"> 注釈の文章です。</w:t></w:r></w:p>"
                   "</w:footnote>";
    }
    body += "</w:p>";
  }
  TestDocx docx;
  docx.body = body;
  docx.headers = {
      "<w:p><w:pPr><w:pStyle w:val=\"a7\"/></w:pPr><w:r><w:t>読本の見出し</w:t></w:r></w:p>"};
  docx.footnotes = footnotes;
  book.docx = MakeTestDocx(docx);
  return book;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Compare(const char* in_path, const char* out_path) {
  const std::map<std::string, std::string> in = PackageEntries(ReadFile(in_path));
  const std::map<std::string, std::string> out = PackageEntries(ReadFile(out_path));
  if (ZipPackage(ReadFile(in_path)).names() != ZipPackage(ReadFile(out_path)).names()) {
    std::cerr << "the entries differ\n";
    return 1;
  }
  size_t changed = 0, rubies = 0;
  for (const auto& [name, before] : in) {
    const std::string& after = out.at(name);
    const bool text_part = name == "word/document.xml" || name.rfind("word/header", 0) == 0 ||
                           name == "word/footnotes.xml";
    if (!text_part) {
      if (before != after) {
        std::cerr << name << " differs\n";
        return 1;
      }
      continue;
    }
    if (WordText(before) != WordText(after)) {
      std::cerr << name << ": the text differs\n";
      return 1;
    }
    changed += before != after;
    rubies += WordRubies(after).size();
  }
  std::printf("same entries in the same order; every part's text unchanged\n");
  std::printf("%zu parts with ruby, %zu rubies\n", changed, rubies);
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--compare") return Compare(argv[2], argv[3]);
  if (args.size() >= 3 && args[0] == "--write") {
    std::vector<std::u32string> lines;
    if (args.size() > 4) {
      std::ifstream in(args[4]);
      for (std::string line; std::getline(in, line);) lines.push_back(ToU32(line));
    }
    const Book book = MakeBook(args.size() > 3 ? std::stoul(args[3]) : 500, lines);
    std::ofstream(args[1], std::ios::binary) << book.docx;
    std::ofstream(args[2], std::ios::binary) << book.text;
    std::printf("%s: %zu bytes; %s: %zu bytes, %zu characters\n", args[1].c_str(), book.docx.size(),
                args[2].c_str(), book.text.size(), ToU32(book.text).size());
    return 0;
  }
  const size_t pages = args.size() > 0 ? std::stoul(args[0]) : 500;
  const std::string package = MakeBook(pages).docx;

  const BridgeRounds rounds = TimeBridgeRounds<DocxBridge>(package);
  std::printf("document: %zu pages, %zu items, %zu bytes (%zu with ruby)\n",
              pages, rounds.items, package.size(), rounds.written_size);
  PrintBridgeRounds(rounds);
  return 0;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) { return sorane::Main(argc, argv); }
