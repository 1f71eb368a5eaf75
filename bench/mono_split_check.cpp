// Scores mono ruby against a word list: for each word, what `sorane-ruby --mono --format lists`
// set on it (one reading per kanji, one ruby over the word, or something else), judged by
// whether the word has a true split: a cut of its reading into pieces that are readings of
// their kanji in KANJIDIC2 (on, or kun without okurigana), with the regular sound changes.
//
//   split right     one ruby per kanji, each a reading of its kanji
//   group right     a word without a true split, with group ruby over all of it or over the
//                   parts that are not read kanji by kanji (三味|線: しゃみ + せん)
//   missed          a word with a true split that got some group ruby
//   wrong           a mono ruby whose reading is not a reading of its kanji: after the word's
//                   first kanji, the readings KANJIDIC2 gives a kanji as a suffix count too
//                   (子供達 こ + ども + たち), though no true split is expected to use them
//                   (人 -り is that of 一人 and 二人, words read as a whole)
//   read otherwise  the reading set differs from the list's; not judged here (reading accuracy
//                   is bench/reading_accuracy.sh's measure)
//
// Usage: sorane_mono_split_check WORDS.tsv LISTS.txt [--list]
//   WORDS.tsv  word TAB reading per line, "#" lines skipped; word k is item k of LISTS.txt
//   LISTS.txt  sorane-ruby's `lists` output for the words, one word per line
//   --list     also print every word that is not right, with what was set on it

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kanji_alignment.h"
#include "reading/text.h"

namespace {

struct Ruby {
  size_t start = 0, end = 0;
  std::string reading;
  char kind = 0;
};

std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in(list);
  while (std::getline(in, item, ',')) items.push_back(item);
  return items;
}

// item number → its rubies, from the lines "item⇥start⇥end⇥reading⇥kind⇥overwrite".
std::map<int, std::vector<Ruby>> ReadLists(std::ifstream& in) {
  std::map<int, std::vector<Ruby>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    if (fields.size() < 5) continue;
    const auto starts = Items(fields[1]), ends = Items(fields[2]), readings = Items(fields[3]),
               kinds = Items(fields[4]);
    std::vector<Ruby>& rubies = out[std::atoi(fields[0].c_str())];
    for (size_t k = 0; k < starts.size() && k < ends.size() && k < kinds.size(); ++k) {
      rubies.push_back(
          {std::strtoul(starts[k].c_str(), nullptr, 10), std::strtoul(ends[k].c_str(), nullptr, 10),
           k < readings.size() ? readings[k] : "", kinds[k].empty() ? '?' : kinds[k][0]});
    }
  }
  return out;
}

// True when the rubies cover the word from its first kanji to its last and every mono ruby's
// reading is a reading of its kanji, with the sound changes its neighbours allow; a group ruby
// is taken as it is. `all_mono` tells whether every kanji got a ruby of its own.
bool RubiesFit(const std::u32string& word, const std::vector<Ruby>& rubies, bool& all_mono) {
  std::vector<std::vector<std::u32string_view>> candidates;
  std::vector<std::u32string> readings;
  readings.reserve(rubies.size());
  std::u32string joined;
  size_t next = 1;
  all_mono = true;
  for (const Ruby& r : rubies) {
    if (r.start != next || r.end < r.start || r.end > word.size()) return false;
    next = r.end + 1;
    readings.push_back(sorane::ToU32(r.reading));
    joined += readings.back();
  }
  if (next != word.size() + 1) return false;
  for (size_t k = 0; k < rubies.size(); ++k) {
    const size_t at = rubies[k].start - 1;
    if (rubies[k].end != rubies[k].start) {
      all_mono = false;
      candidates.push_back({readings[k]});
      continue;
    }
    const char32_t before = at > 0 && word[at] == U'々' ? word[at - 1] : 0;
    std::vector<std::u32string_view> same_length;
    for (std::u32string_view key : sorane::KanjiCandidates(word[at], before, at > 0)) {
      if (key.size() == readings[k].size()) same_length.push_back(key);
    }
    candidates.push_back(std::move(same_length));
  }
  const std::u32string units(rubies.size(), U'x');
  return sorane::AlignKanjiReadings(units, joined, candidates).has_value();
}

std::string Shown(const std::vector<Ruby>& rubies) {
  if (rubies.empty()) return "no ruby";
  std::string out;
  for (const Ruby& r : rubies) {
    if (!out.empty()) out += ' ';
    out += std::to_string(r.start) + "-" + std::to_string(r.end) + ":" + r.reading + "(" + r.kind +
           ")";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WORDS.tsv LISTS.txt [--list]\n", argv[0]);
    return 2;
  }
  const bool list = argc > 3 && std::strcmp(argv[3], "--list") == 0;
  std::ifstream words(argv[1]), lists(argv[2]);
  if (!words || !lists) {
    std::fprintf(stderr, "%s: cannot read %s or %s\n", argv[0], argv[1], argv[2]);
    return 1;
  }
  const std::map<int, std::vector<Ruby>> set = ReadLists(lists);
  int total = 0, split_right = 0, group_right = 0, missed = 0, wrong = 0, read_otherwise = 0;
  int with_true_split = 0;
  std::string line;
  while (std::getline(words, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::u32string word = sorane::ToU32(line.substr(0, tab));
    const std::string want = line.substr(tab + 1);
    ++total;
    const auto found = set.find(total);
    const std::vector<Ruby> rubies = found != set.end() ? found->second : std::vector<Ruby>{};

    std::string got;
    for (const Ruby& r : rubies) got += r.reading;
    const bool true_split = sorane::AlignWithKanjiTable(word, sorane::ToU32(want)).has_value();
    with_true_split += true_split;
    const char* verdict = nullptr;
    if (got != want) {
      ++read_otherwise;
      verdict = "read otherwise";
    } else {
      bool all_mono = false;
      if (!RubiesFit(word, rubies, all_mono)) {
        ++wrong;
        verdict = "wrong";
      } else if (all_mono) {
        ++split_right;
      } else if (true_split) {
        ++missed;
        verdict = "missed";
      } else {
        ++group_right;
      }
    }
    if (list && verdict) {
      std::printf("%-14s %s %s: %s%s\n", verdict, line.substr(0, tab).c_str(), want.c_str(),
                  Shown(rubies).c_str(), true_split ? " (has a true split)" : "");
    }
  }
  if (total == 0) {
    std::fprintf(stderr, "%s: no words in %s\n", argv[0], argv[1]);
    return 1;
  }
  auto share = [total](int n) { return 100.0 * n / total; };
  std::printf("mono ruby over %d words (%d with a true split):\n", total, with_true_split);
  std::printf("  split right     %4d  %5.1f%%  (aim: 97%% or more)\n", split_right,
              share(split_right));
  std::printf("  group right     %4d  %5.1f%%\n", group_right, share(group_right));
  std::printf("  missed          %4d  %5.1f%%\n", missed, share(missed));
  std::printf("  wrong           %4d  %5.1f%%  (aim: none)\n", wrong, share(wrong));
  std::printf("  read otherwise  %4d  %5.1f%%  (not judged)\n", read_otherwise,
              share(read_otherwise));
  return 0;
}
