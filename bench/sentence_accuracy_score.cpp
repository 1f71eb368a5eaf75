// Scores readings in running text: for each sentence of a list, whether the ruby sorane-ruby
// put over a span of it (in the aozora notation) reads as the list says.
//
// Usage: sorane_sentence_accuracy_score SENTENCES.tsv RUBY.txt [--misses]
//   SENTENCES.tsv  sentence TAB span TAB reading[|another accepted reading] per line, "#" lines
//                  skipped; the span is the first occurrence of that text in the sentence
//   RUBY.txt       sorane-ruby's output for the sentences, one per line, in the same order
//
// The span reads as the readings of the rubies over it, and its other characters as they are
// (katakana as hiragana). A ruby that reaches over either end of the span is a miss: its
// reading cannot be split.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bridge/ruby_notation.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace {

// The reading of the characters [begin, end) of `line`, or nothing when a ruby crosses an end.
std::optional<std::u32string> SpanReading(const sorane::NotatedLine& line, size_t begin,
                                          size_t end) {
  std::u32string reading;
  size_t at = begin;
  for (const sorane::NotatedRuby& ruby : line.rubies) {
    if (ruby.end <= begin) continue;
    if (ruby.begin >= end) break;
    if (ruby.begin < begin || ruby.end > end) return std::nullopt;
    reading += sorane::ToHiragana(line.text.substr(at, ruby.begin - at));
    reading += ruby.reading;
    at = ruby.end;
  }
  reading += sorane::ToHiragana(line.text.substr(at, end - at));
  return reading;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SENTENCES.tsv RUBY.txt [--misses]\n", argv[0]);
    return 2;
  }
  bool show_misses = argc > 3 && std::strcmp(argv[3], "--misses") == 0;
  std::ifstream sentences(argv[1]), ruby(argv[2]);
  if (!sentences || !ruby) {
    std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[1], argv[2]);
    return 1;
  }
  int total = 0, right = 0;
  for (std::string line, out_line; std::getline(sentences, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 3) continue;
    if (!std::getline(ruby, out_line)) out_line.clear();
    ++total;
    sorane::NotatedLine notated = sorane::ParseNotatedLine(sorane::ToU32(out_line));
    const std::u32string sentence = sorane::ToU32(fields[0]), span = sorane::ToU32(fields[1]);
    size_t begin = sentence.find(span);
    std::optional<std::u32string> got;
    if (notated.text == sentence && begin != std::u32string::npos)
      got = SpanReading(notated, begin, begin + span.size());
    bool ok = false;
    for (const std::string& accepted : Split(fields[2], '|'))
      ok = ok || (got && sorane::ToUtf8(*got) == accepted);
    if (ok) {
      ++right;
    } else if (show_misses) {
      std::printf("miss: %s  want %s  got %s  (%s)\n", fields[1].c_str(), fields[2].c_str(),
                  got ? sorane::ToUtf8(*got).c_str() : "(ruby across the span)", out_line.c_str());
    }
  }
  if (total == 0) {
    std::fprintf(stderr, "%s: no sentences in %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("readings in running text: %d of %d spans read right (%.1f%%)\n", right, total,
              100.0 * right / total);
  return 0;
}
