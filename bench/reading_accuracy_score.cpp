// Scores readings against a word list: the share of words whose ruby, as sorane-ruby writes it
// in the aozora notation (｜base《reading》, or a kanji run right before 《reading》), reads
// exactly as the list says.
//
// Usage: sorane_reading_accuracy_score WORDS.tsv RUBY.txt [--misses]
//   WORDS.tsv  word TAB reading per line, "#" lines skipped
//   RUBY.txt   sorane-ruby's output for the words, one per line, in the same order

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "reading/kana.h"
#include "reading/text.h"

namespace {

// The text as read: every ruby base replaced by its reading, katakana as hiragana.
std::u32string ReadAloud(const std::u32string& line) {
  std::u32string out;
  size_t base_start = std::u32string::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    char32_t c = line[i];
    if (c == U'｜') {
      base_start = out.size();
    } else if (c == U'《') {
      size_t close = line.find(U'》', i);
      if (close == std::u32string::npos) close = line.size();
      size_t start = base_start;
      if (start == std::u32string::npos) {
        start = out.size();
        while (start > 0 && sorane::IsKanjiLike(out[start - 1])) --start;
      }
      out.erase(start);
      out += line.substr(i + 1, close - i - 1);
      base_start = std::u32string::npos;
      i = close;
    } else {
      out.push_back(c);
    }
  }
  return sorane::ToHiragana(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WORDS.tsv RUBY.txt [--misses]\n", argv[0]);
    return 2;
  }
  bool show_misses = argc > 3 && std::strcmp(argv[3], "--misses") == 0;
  std::ifstream words(argv[1]), ruby(argv[2]);
  if (!words || !ruby) {
    std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[1], argv[2]);
    return 1;
  }
  std::string line, out_line;
  int total = 0, right = 0;
  while (std::getline(words, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string word = line.substr(0, tab), want = line.substr(tab + 1);
    if (!std::getline(ruby, out_line)) out_line.clear();
    ++total;
    std::string got = sorane::ToUtf8(ReadAloud(sorane::ToU32(out_line)));
    if (got == want) {
      ++right;
    } else if (show_misses) {
      std::printf("miss: %s  want %s  got %s  (%s)\n", word.c_str(), want.c_str(), got.c_str(),
                  out_line.c_str());
    }
  }
  if (total == 0) {
    std::fprintf(stderr, "%s: no words in %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("reading accuracy: %d of %d words read right (%.1f%%)\n", right,
              total, 100.0 * right / total);
  return 0;
}
