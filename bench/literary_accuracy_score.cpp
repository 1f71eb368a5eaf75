// Scores ruby against the readings editors printed in literary works (a spans list), for
// bench/literary_accuracy.sh: the share of spans the engine's ruby reads right, the same for a
// bare MeCab analysis (each word with kanji read by its dictionary reading as one ruby), and
// how many of the engine's wrong readings its review lists: in all, on the 16 works its weights
// and threshold were chosen on, and on the 8 held out.
//
// A span is scored over a window: the span, widened until no ruby crosses its edges. The
// window's reading is each ruby's reading where one starts and every other character as it
// stands (katakana as hiragana); the span is right when that equals the editor's reading with
// the window's extra characters around it. So okurigana inside a word's ruby costs nothing
// (行き read いき against the editor's 行《い》), and a ruby over kanji outside the editor's base
// is a miss.
//
// Usage: sorane_literary_accuracy_score SPANS.tsv LINES LISTS REVIEW [--misses]
//   SPANS.tsv  text_id, line_no, start, end, base, gold, line (1-based inclusive code points of
//              `line`; a header line starts with #)
//   LINES      the lines given to sorane-ruby, one item each: each line of SPANS.tsv once, in
//              the order it first appears
//   LISTS      sorane-ruby --format lists output for LINES
//   REVIEW     its --review file
//   --misses   also print each span the engine reads wrong, with the bare reading and whether
//              the review lists it
// The bare analysis uses $SORANE_MECAB_DICDIR, else the engine's usual dictionary (UniDic).
#include <mecab.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dictionary.h"
#include "engine/word_reader.h"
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
  size_t start = 0, end = 0;  // from 1, inclusive
  std::u32string reading;
};

struct Span {
  std::string text_id;
  size_t start = 0, end = 0;
  std::u32string base, gold;
  size_t item = 0;  // 1-based line of LINES
};

// The ruby of one item from a --format lists line (item, starts, ends, readings, kinds, flag).
std::vector<Ruby> RubiesOfListLine(const std::vector<std::string>& fields) {
  std::vector<Ruby> rubies;
  if (fields.size() < 4) return rubies;
  const std::vector<std::string> starts = Split(fields[1], ','), ends = Split(fields[2], ','),
                                 readings = Split(fields[3], ',');
  for (size_t k = 0; k < starts.size() && k < ends.size() && k < readings.size(); ++k)
    rubies.push_back({std::stoul(starts[k]), std::stoul(ends[k]), sorane::ToU32(readings[k])});
  return rubies;
}

// The window of the span [first, last] and whether the ruby read it as the editor did.
struct Verdict {
  size_t first = 0, last = 0;
  std::u32string read;
  bool right = false;
};

Verdict Score(const std::u32string& line, const std::vector<Ruby>& rubies, const Span& span) {
  Verdict v{span.start, span.end, {}, false};
  for (bool grew = true; grew;) {
    grew = false;
    for (const Ruby& ruby : rubies) {
      if (ruby.start < v.first && ruby.end >= v.first) v.first = ruby.start, grew = true;
      if (ruby.end > v.last && ruby.start <= v.last) v.last = ruby.end, grew = true;
    }
  }
  std::map<size_t, const Ruby*> by_start;
  for (const Ruby& ruby : rubies) by_start[ruby.start] = &ruby;
  for (size_t p = v.first; p <= v.last && p <= line.size();) {
    auto it = by_start.find(p);
    if (it != by_start.end() && it->second->end <= v.last) {
      v.read += it->second->reading;
      p = it->second->end + 1;
    } else {
      v.read.push_back(sorane::KatakanaToHiragana(line[p - 1]));
      ++p;
    }
  }
  std::u32string want;
  for (size_t p = v.first; p < span.start; ++p)
    want.push_back(sorane::KatakanaToHiragana(line[p - 1]));
  want += span.gold;
  for (size_t p = span.end + 1; p <= v.last && p <= line.size(); ++p)
    want.push_back(sorane::KatakanaToHiragana(line[p - 1]));
  v.right = v.read == want;
  return v;
}

// Bare MeCab: each word with a kanji gets its dictionary reading as one ruby.
class BareAnalysis {
 public:
  static std::unique_ptr<BareAnalysis> Open() {
    const char* setting = std::getenv("SORANE_MECAB_DICDIR");
    const std::string dir = sorane::FindDictionaryDir(setting ? setting : "");
    std::ifstream dicrc(dir + "/dicrc");
    std::stringstream text;
    text << dicrc.rdbuf();
    std::optional<sorane::DictionaryLayout> layout = sorane::ReadDictionaryLayout(text.str());
    if (dir.empty() || !layout) return nullptr;
    std::string arg0 = "bare", arg1 = "-d", arg2 = dir;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
    std::unique_ptr<MeCab::Model> model(MeCab::createModel(3, argv));
    if (!model) return nullptr;
    auto bare = std::unique_ptr<BareAnalysis>(new BareAnalysis);
    bare->reading_field_ = layout->reading_field;
    bare->tagger_.reset(model->createTagger());
    bare->lattice_.reset(model->createLattice());
    bare->model_ = std::move(model);
    bare->name_ = dir;
    return bare;
  }

  std::vector<Ruby> Rubies(const std::string& line) {
    std::vector<Ruby> rubies;
    lattice_->set_sentence(line.data(), line.size());
    if (!tagger_->parse(lattice_.get())) return rubies;
    for (const MeCab::Node* node = lattice_->bos_node(); node; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      const size_t at = static_cast<size_t>(node->surface - line.data());
      const std::u32string surface = sorane::ToU32(line.substr(at, node->length));
      bool kanji = false;
      for (char32_t c : surface) kanji = kanji || sorane::IsKanjiLike(c);
      if (!kanji) continue;
      const std::u32string reading =
          sorane::DictionaryReading(sorane::FeatureFieldOf(node->feature, reading_field_, buffer_));
      if (reading.empty()) continue;
      const size_t start = sorane::ToU32(line.substr(0, at)).size() + 1;
      rubies.push_back({start, start + surface.size() - 1, reading});
    }
    return rubies;
  }

  const std::string& name() const { return name_; }

 private:
  BareAnalysis() = default;
  std::unique_ptr<MeCab::Model> model_;
  std::unique_ptr<MeCab::Tagger> tagger_;
  std::unique_ptr<MeCab::Lattice> lattice_;
  size_t reading_field_ = 0;
  std::string buffer_, name_;
};

std::string Percent(size_t part, size_t whole) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(1) << (whole ? 100.0 * part / whole : 0.0) << "%";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6 || (argc == 6 && std::string(argv[5]) != "--misses")) {
    std::cerr << "usage: " << argv[0] << " SPANS.tsv LINES LISTS REVIEW [--misses]\n";
    return 2;
  }
  const bool misses = argc == 6;
  std::ifstream spans_in(argv[1]), lines_in(argv[2]), lists_in(argv[3]), review_in(argv[4]);
  for (int k = 1; k <= 4; ++k) {
    const bool good = k == 1 ? !!spans_in : k == 2 ? !!lines_in : k == 3 ? !!lists_in : !!review_in;
    if (!good) {
      std::cerr << argv[0] << ": cannot read " << argv[k] << "\n";
      return 1;
    }
  }
  std::vector<std::string> lines;
  std::unordered_map<std::string, size_t> item_of;
  for (std::string line; std::getline(lines_in, line);) {
    lines.push_back(line);
    item_of.emplace(line, lines.size());
  }
  std::vector<Span> spans;
  size_t bad = 0;
  for (std::string line; std::getline(spans_in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 7) {
      ++bad;
      continue;
    }
    auto item = item_of.find(f[6]);
    if (item == item_of.end()) {
      ++bad;
      continue;
    }
    Span span{
        f[0],        std::stoul(f[2]), std::stoul(f[3]), sorane::ToU32(f[4]), sorane::ToU32(f[5]),
        item->second};
    const std::u32string text = sorane::ToU32(f[6]);
    if (span.start < 1 || span.end > text.size() ||
        text.substr(span.start - 1, span.end - span.start + 1) != span.base) {
      ++bad;
      continue;
    }
    spans.push_back(std::move(span));
  }
  // The works the review's weights and threshold were chosen on, and the others: of the works
  // in the order of their ids, every third from the second is held out.
  std::map<std::string, bool> held_out;
  for (const Span& span : spans) held_out.emplace(span.text_id, false);
  {
    size_t k = 0;
    for (auto& [id, out] : held_out) out = k++ % 3 == 1;
  }
  std::map<size_t, bool> item_held_out;
  for (const Span& span : spans) item_held_out[span.item] = held_out[span.text_id];
  std::map<size_t, std::vector<Ruby>> engine;
  size_t ruby_count = 0, ruby_held_out = 0;
  for (std::string line; std::getline(lists_in, line);) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 4) continue;
    std::vector<Ruby> rubies = RubiesOfListLine(fields);
    ruby_count += rubies.size();
    if (item_held_out[std::stoul(fields[0])]) ruby_held_out += rubies.size();
    engine[std::stoul(fields[0])] = std::move(rubies);
  }
  // Review lines: item, start, end, base, reading, why, alternatives.
  struct Listed {
    size_t start, end;
    std::string why;
  };
  std::map<size_t, std::vector<Listed>> listed;
  std::map<std::string, size_t> listed_by_reason;
  size_t listed_count = 0, listed_held_out = 0;
  for (std::string line; std::getline(review_in, line);) {
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() < 6) continue;
    listed[std::stoul(fields[0])].push_back(
        {std::stoul(fields[1]), std::stoul(fields[2]), fields[5]});
    ++listed_count;
    listed_held_out += item_held_out[std::stoul(fields[0])];
    ++listed_by_reason[fields[5]];
  }
  std::unique_ptr<BareAnalysis> bare = BareAnalysis::Open();
  if (!bare) {
    std::cerr << argv[0] << ": cannot open a MeCab dictionary for the bare analysis\n";
    return 1;
  }
  std::map<size_t, std::vector<Ruby>> bare_rubies;
  for (size_t item = 1; item <= lines.size(); ++item)
    bare_rubies[item] = bare->Rubies(lines[item - 1]);

  size_t right = 0, bare_right = 0, wrong = 0, wrong_listed = 0;
  size_t wrong_held_out = 0, wrong_listed_held_out = 0;
  std::map<std::string, size_t> wrong_by_reason;
  for (const Span& span : spans) {
    const std::u32string line = sorane::ToU32(lines[span.item - 1]);
    const Verdict v = Score(line, engine[span.item], span);
    const Verdict b = Score(line, bare_rubies[span.item], span);
    right += v.right;
    bare_right += b.right;
    if (v.right) continue;
    ++wrong;
    const Listed* noted = nullptr;
    for (const Listed& l : listed[span.item]) {
      if (l.start <= v.last && l.end >= v.first) {
        noted = &l;
        break;
      }
    }
    const bool out = held_out[span.text_id];
    wrong_held_out += out;
    wrong_listed_held_out += out && noted;
    if (noted) {
      ++wrong_listed;
      ++wrong_by_reason[noted->why];
    }
    if (misses)
      std::cout << (noted ? "listed   " : "unlisted ") << span.text_id << "\t" << span.item << ":"
                << span.start << "\t" << sorane::ToUtf8(span.base) << "\t"
                << sorane::ToUtf8(span.gold) << "\tengine " << sorane::ToUtf8(v.read) << "\tbare "
                << sorane::ToUtf8(b.read) << (noted ? "\t" + noted->why : "") << "\n";
  }
  std::cout << "spans: " << spans.size() << " in " << lines.size() << " lines";
  if (bad) std::cout << " (" << bad << " left out: not found in their line)";
  std::cout << "\n";
  std::cout << "this engine:       " << right << " right (" << Percent(right, spans.size())
            << ")\n";
  std::cout << "bare MeCab:        " << bare_right << " right ("
            << Percent(bare_right, spans.size()) << ")  [" << bare->name() << "]\n";
  std::cout << "review: " << listed_count << " of " << ruby_count << " ruby listed ("
            << Percent(listed_count, ruby_count) << "); wrong readings listed: " << wrong_listed
            << " of " << wrong << " (" << Percent(wrong_listed, wrong) << ")\n";
  auto split = [](const char* name, size_t works, size_t listed, size_t ruby, size_t caught,
                  size_t wrong) {
    std::cout << "  " << name << " (" << works << " works): " << Percent(listed, ruby)
              << " of ruby listed, " << Percent(caught, wrong) << " of wrong readings\n";
  };
  size_t works_out = 0;
  for (const auto& [id, out] : held_out) works_out += out;
  split("works chosen on", held_out.size() - works_out, listed_count - listed_held_out,
        ruby_count - ruby_held_out, wrong_listed - wrong_listed_held_out, wrong - wrong_held_out);
  split("works held out", works_out, listed_held_out, ruby_held_out, wrong_listed_held_out,
        wrong_held_out);
  for (const auto& [why, count] : listed_by_reason)
    std::cout << "  " << std::left << std::setw(10) << why << " " << count << " ruby ("
              << Percent(count, ruby_count) << " of all), " << wrong_by_reason[why]
              << " wrong readings (" << Percent(wrong_by_reason[why], wrong) << " of the wrong)\n";
  return 0;
}
