// A book-sized OpenDocument text through OdtBridge: builds a document of many pages of Japanese
// prose as a word processor writes one (headings, a word in a styled span in every third
// paragraph, a footnote now and then, a page header), then times opening it, reading every
// item, setting ruby over every run of kanji and writing it back, and prints the peak memory
// of the process.
//
//   sorane_odt_package_bench [PAGES]            time the bridge (default 500 pages)
//   sorane_odt_package_bench --write ODT TXT [PAGES [PROSE]]
//                                               write the document, and the same text as a
//                                               text document (one paragraph a line), and stop;
//                                               with PROSE, a text file, its lines are the
//                                               paragraphs (cycled) instead of the sentences
//   sorane_odt_package_bench --compare IN OUT   check that OUT is IN with ruby: the same
//                                               entries in the same order, every one but
//                                               content.xml and styles.xml byte for byte, the
//                                               same items; count its rubies

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "book_bench.h"
#include "bridge/markup_escape.h"
#include "bridge/odt_bridge.h"
#include "bridge/odt_testing.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// `text` as XML character data.
std::string EscapedText(const std::string& text) {
  std::string out;
  AppendMarkupEscaped(out, std::string_view(text));
  return out;
}

// About what one page of a Japanese document holds.
constexpr size_t kCharsPerPage = 1000;

struct Book {
  std::string odt;
  std::string text;  // one line per paragraph, the items' text
};

// The text of each paragraph: two or three of the sentences, or the next line of `prose`.
class Paragraphs {
 public:
  explicit Paragraphs(std::vector<std::string> prose) : prose_(std::move(prose)) {}
  std::string Next(size_t paragraph) {
    if (!prose_.empty()) return prose_[next_++ % prose_.size()];
    std::string text;
    for (int k = 0; k < 2 + static_cast<int>(paragraph % 2); ++k) text += Sentence();
    return text;
  }
  std::string Sentence() { return kBookSentences[sentence_++ % kBookSentenceCount]; }

 private:
  std::vector<std::string> prose_;
  size_t next_ = 0, sentence_ = 0;
};

Book MakeBook(size_t pages, std::vector<std::string> prose) {
  Book book;
  std::string body;
  Paragraphs paragraphs(std::move(prose));
  size_t length = 0;
  for (size_t paragraph = 0; length < pages * kCharsPerPage; ++paragraph) {
    if (paragraph % 30 == 0) {
      const std::string heading = "第" + std::to_string(paragraph / 30 + 1) + "章　日々の記録";
      body += "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">" + heading +
              "</text:h>";
      book.text += heading + "\n";
    }
    const std::string text = paragraphs.Next(paragraph);
    const std::u32string all = ToU32(text);
    length += all.size();
    book.text += text + "\n";
    body += "<text:p text:style-name=\"P1\">";
    if (paragraph % 3 == 2 && all.size() > 7) {
      body += EscapedText(ToUtf8(all.substr(0, 4))) + "<text:span text:style-name=\"T1\">" +
              EscapedText(ToUtf8(all.substr(4, 3))) + "</text:span>" +
              EscapedText(ToUtf8(all.substr(7)));
    } else {
      body += EscapedText(text);
    }
    if (paragraph % 50 == 49) {
      const std::string note = paragraphs.Sentence();
      body += "<text:note text:id=\"ftn" + std::to_string(paragraph) +
              "\" text:note-class=\"footnote\"><text:note-citation>" +
              std::to_string(paragraph / 50 + 1) +
              "</text:note-citation><text:note-body><text:p text:style-name=\"Footnote\">" + note +
              "</text:p></text:note-body></text:note>";
      book.text += note + "\n";
    }
    body += "</text:p>";
  }
  const std::string header =
      "<style:header><text:p text:style-name=\"Header\">日々の記録"
      "</text:p></style:header>";
  book.text += "日々の記録\n";
  book.odt = WriteTestZip(TestOdtEntries(TestContentXml(body), TestStylesXml(header)));
  return book;
}

// One ruby over each run of kanji, as the ruby command hands them over.
void SetRubyEverywhere(OdtBridge& bridge) {
  const int32_t count = bridge.getselectclass();
  for (int32_t item = 1; item <= count; ++item) {
    const std::u32string text = ToU32(bridge.getselectcontents(item));
    RubySpans spans;
    for (size_t i = 0; i < text.size();) {
      if (!IsKanjiLike(text[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < text.size() && IsKanjiLike(text[j])) ++j;
      spans.Add(i, j, U"よみ", j - i == 1 ? RubyKind::kMono : RubyKind::kGroup);
      i = j;
    }
    if (!spans.empty()) bridge.setruby(item, spans, false);
  }
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Items(OdtBridge& bridge) {
  std::vector<std::string> items;
  const int32_t count = bridge.getselectclass();
  for (int32_t i = 1; i <= count; ++i) items.push_back(bridge.getselectcontents(i));
  return items;
}

int Compare(const char* in_path, const char* out_path) {
  const std::string in_bytes = ReadFile(in_path);
  const std::string out_bytes = ReadFile(out_path);
  ZipPackage in(in_bytes);
  ZipPackage out(out_bytes);
  if (in.names() != out.names()) {
    std::cerr << "the entries differ\n";
    return 1;
  }
  if (const std::string problem = out.MediaTypeProblem(kOdtMediaType); !problem.empty()) {
    std::cerr << "not an OpenDocument text as written: " << problem << "\n";
    return 1;
  }
  const std::vector<RawEntry> before = RawEntries(in_bytes);
  const std::vector<RawEntry> after = RawEntries(out_bytes);
  for (size_t k = 0; k < before.size(); ++k) {
    if (before[k].name != "content.xml" && before[k].name != "styles.xml" &&
        !(before[k] == after[k])) {
      std::cerr << before[k].name << " differs\n";
      return 1;
    }
  }
  OdtBridge original, rubied;
  original.Open(in_bytes);
  rubied.Open(out_bytes);
  if (Items(original) != Items(rubied)) {
    std::cerr << "the items' text differs\n";
    return 1;
  }
  size_t rubies = 0, items_with_ruby = 0;
  const int32_t count = rubied.getselectclass();
  for (int32_t item = 1; item <= count; ++item) {
    const size_t n = rubied.ItemRuby(item).rubies.size();
    rubies += n;
    items_with_ruby += n > 0;
  }
  std::printf(
      "same entries in the same order, all but content.xml and styles.xml byte for byte; "
      "every item's text unchanged\n");
  std::printf("%zu of %d items with ruby, %zu rubies\n", items_with_ruby, count, rubies);
  return 0;
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--compare") return Compare(argv[2], argv[3]);
  std::string odt_path, text_path;
  if (args.size() >= 3 && args[0] == "--write") {
    odt_path = args[1];
    text_path = args[2];
    args.erase(args.begin(), args.begin() + 3);
  }
  const size_t pages = args.size() > 0 ? std::stoul(args[0]) : 500;
  std::vector<std::string> prose;
  if (args.size() > 1) {
    std::ifstream in(args[1]);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) prose.push_back(line);
    }
  }
  const Book book = MakeBook(pages, std::move(prose));
  if (!odt_path.empty()) {
    std::ofstream(odt_path, std::ios::binary) << book.odt;
    std::ofstream(text_path, std::ios::binary) << book.text;
    std::printf("%s: %zu pages, %zu bytes (%zu bytes of text in %s)\n", odt_path.c_str(), pages,
                book.odt.size(), book.text.size(), text_path.c_str());
    return 0;
  }

  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  std::vector<double> open, read, set, write;
  size_t items = 0, written_size = 0;
  std::map<std::string, size_t> skipped;
  for (int round = 0; round < 5; ++round) {
    OdtBridge bridge;
    const auto t0 = Clock::now();
    bridge.Open(book.odt);
    const auto t1 = Clock::now();
    items = Items(bridge).size();
    const auto t2 = Clock::now();
    SetRubyEverywhere(bridge);
    const auto t3 = Clock::now();
    written_size = bridge.Package().size();
    const auto t4 = Clock::now();
    open.push_back(ms(t1 - t0));
    read.push_back(ms(t2 - t1));
    set.push_back(ms(t3 - t2));
    write.push_back(ms(t4 - t3));
    skipped.clear();
    for (const SkippedRuby& skip : bridge.skipped()) ++skipped[skip.reason];
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("%zu pages: %zu bytes, %zu items; written %zu bytes\n", pages, book.odt.size(), items,
              written_size);
  std::printf(
      "median of 5: open %.1f ms, read every item %.1f ms, setruby %.1f ms, write %.1f ms\n",
      median(open), median(read), median(set), median(write));
  for (const auto& [reason, count] : skipped)
    std::printf("not set (%s): %zu\n", reason.c_str(), count);
  std::printf("peak memory %ld KiB\n", PeakKib());
  return 0;
}

}  // namespace
}  // namespace sorane

int main(int argc, char** argv) {
  try {
    return sorane::Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "sorane_odt_package_bench: " << error.what() << "\n";
    return 1;
  }
}
