// Scores the review of readings (sorane-ruby --review) against a list of sentences with the
// readings they should have: how many ruby the review lists, as a share of all ruby, and how
// many of the wrong readings it lists.
//
// Usage: sorane_review_coverage_score LISTS REVIEW [SENTENCES.tsv]
//   LISTS    the --format lists output of the run (item, starts, ends, readings, kinds, flag)
//   REVIEW   its --review file
//   SENTENCES.tsv  sentence<TAB>span<TAB>reading[|accepted]: item k is the k-th sentence; a
//            span's reading is wrong when the ruby over it do not spell one of its readings.
//            Without it only the shares are printed.
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reading/kana.h"
#include "reading/text.h"

namespace {

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string field; std::getline(in, field, by);) out.push_back(field);
  return out;
}

struct Ruby {
  size_t start, end;  // from 1, inclusive
  std::u32string reading;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: " << argv[0] << " LISTS REVIEW [SENTENCES.tsv]\n";
    return 2;
  }
  std::ifstream lists(argv[1]), review(argv[2]);
  if (!lists || !review) {
    std::cerr << argv[0] << ": cannot read " << (lists ? argv[2] : argv[1]) << "\n";
    return 1;
  }
  std::map<long, std::vector<Ruby>> rubies;
  size_t ruby_count = 0;
  for (std::string line; std::getline(lists, line);) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 4) continue;
    const std::vector<std::string> starts = Split(fields[1], ','), ends = Split(fields[2], ','),
                                   readings = Split(fields[3], ',');
    for (size_t k = 0; k < starts.size() && k < ends.size() && k < readings.size(); ++k) {
      rubies[std::stol(fields[0])].push_back(
          {std::stoul(starts[k]), std::stoul(ends[k]), sorane::ToU32(readings[k])});
      ++ruby_count;
    }
  }
  std::map<long, std::vector<std::pair<size_t, size_t>>> listed;
  size_t listed_count = 0;
  std::map<std::string, size_t> by_reason;
  for (std::string line; std::getline(review, line);) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 6) continue;
    listed[std::stol(fields[0])].push_back({std::stoul(fields[1]), std::stoul(fields[2])});
    ++listed_count;
    ++by_reason[fields[5]];
  }
  std::cout << "ruby: " << ruby_count << ", listed for review: " << listed_count << " ("
            << (ruby_count ? 100.0 * listed_count / ruby_count : 0.0) << "%)";
  for (const auto& [why, count] : by_reason) std::cout << ", " << why << " " << count;
  std::cout << "\n";
  if (argc < 4) return 0;

  std::ifstream sentences(argv[3]);
  if (!sentences) {
    std::cerr << argv[0] << ": cannot read " << argv[3] << "\n";
    return 1;
  }
  long item = 0;
  size_t wrong = 0, wrong_listed = 0, cases = 0;
  for (std::string line; std::getline(sentences, line);) {
    if (line.empty() || line[0] == '#') continue;
    ++item;
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 3) continue;
    ++cases;
    const std::u32string sentence = sorane::ToU32(fields[0]), span = sorane::ToU32(fields[1]);
    const size_t at = sentence.find(span);
    if (at == std::u32string::npos) continue;
    const size_t first = at + 1, last = at + span.size();  // from 1, inclusive
    // The span as the ruby read it: each ruby inside it by its reading, other characters as
    // they stand; a ruby across its ends reads it wrong.
    std::u32string read;
    bool cut = false;
    for (size_t p = first; p <= last;) {
      const Ruby* over = nullptr;
      for (const Ruby& ruby : rubies[item]) {
        if (ruby.start <= p && p <= ruby.end) over = &ruby;
      }
      if (!over) {
        read.push_back(sorane::KatakanaToHiragana(sentence[p - 1]));
        ++p;
        continue;
      }
      if (over->start < first || over->end > last || over->start != p) cut = true;
      read += over->reading;
      p = over->end + 1;
    }
    bool right = false;
    for (const std::string& accepted : Split(fields[2], '|'))
      right = right || (!cut && read == sorane::ToU32(accepted));
    if (right) continue;
    ++wrong;
    bool noted = false;
    for (const auto& [start, end] : listed[item]) noted = noted || (start <= last && end >= first);
    wrong_listed += noted;
    std::cout << (noted ? "listed   " : "unlisted ") << fields[0] << "\t" << fields[1] << "\t"
              << sorane::ToUtf8(read) << " (want " << fields[2] << ")\n";
  }
  std::cout << "cases: " << cases << ", wrong: " << wrong << ", wrong and listed: " << wrong_listed
            << " (" << (wrong ? 100.0 * wrong_listed / wrong : 0.0) << "%)\n";
  return 0;
}
