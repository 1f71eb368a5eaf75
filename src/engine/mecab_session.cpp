#include "engine/mecab_session.h"

#include <mecab.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace sorane {

Result<DictionaryLayout> LayoutOfDictionary(const std::string& dir) {
  std::ifstream dicrc(dir + "/dicrc");
  if (!dicrc) return Failure{"no MeCab dictionary in " + dir + " (dicrc not found)"};
  std::stringstream text;
  text << dicrc.rdbuf();
  std::optional<DictionaryLayout> layout = ReadDictionaryLayout(text.str());
  if (!layout)
    return Failure{"the MeCab dictionary in " + dir +
                   " is neither UniDic nor IPADIC (no reading field in its dicrc)"};
  return *layout;
}

WordOrigin OriginOf(const char* feature, const DictionaryLayout& layout, std::string& buffer) {
  if (!layout.goshu_field) return WordOrigin::kOther;
  const std::string_view goshu = FeatureFieldOf(feature, *layout.goshu_field, buffer);
  if (goshu == "和") return WordOrigin::kNative;
  if (goshu == "漢") return WordOrigin::kSino;
  if (goshu == "固") return WordOrigin::kName;
  return WordOrigin::kOther;
}

MecabDictionary::MecabDictionary(std::string dir, DictionaryLayout layout, MeCab::Model* model)
    : dir_(std::move(dir)), layout_(std::move(layout)), model_(model) {}

MecabDictionary::~MecabDictionary() = default;

Result<std::unique_ptr<MecabDictionary>> MecabDictionary::Open(const std::string& dir) {
  Result<DictionaryLayout> layout = LayoutOfDictionary(dir);
  if (!layout) return Failure{layout.description()};
  // The argument form keeps a folder name with spaces whole.
  std::string arg0 = "sorane", arg1 = "-d", arg2 = dir;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
  MeCab::Model* model = MeCab::createModel(3, argv);
  if (!model) return Failure{"MeCab cannot open " + dir + ": " + MeCab::getLastError()};
  return std::unique_ptr<MecabDictionary>(new MecabDictionary(dir, std::move(*layout), model));
}

MecabSession::MecabSession(const MecabDictionary& dictionary)
    : dictionary_(dictionary), lattice_(dictionary.model_->createLattice()) {}

MecabSession::~MecabSession() = default;

bool MecabSession::Parse(std::string_view text, std::vector<TextWord>& words) {
  words.clear();
  if (!tagger_) tagger_.reset(dictionary_.model_->createTagger());
  text_.assign(text.data(), text.size());
  lattice_->set_sentence(text_.c_str(), text_.size());
  if (!tagger_->parse(lattice_.get())) return false;
  ReadPath(text_, words);
  return true;
}

namespace {

// Where MeCab counts a word at `begin` to start: before the spaces right before it, which it
// reads as part of the word (its rlength), and where it looks for a constraint on the word.
// The spaces are the characters of class SPACE in the char.def of UniDic and IPADIC alike.
size_t StartWithSpacesBefore(std::string_view text, size_t begin) {
  while (begin > 0) {
    char b = text[begin - 1];
    if (b == ' ' || b == '\t' || b == '\n' || b == '\v') {
      --begin;
    } else if (begin >= 2 && text.substr(begin - 2, 2) == "\xC3\x90") {  // U+00D0
      begin -= 2;
    } else {
      break;
    }
  }
  return begin;
}

}  // namespace

bool MecabSession::ParseConstrained(std::string_view text,
                                    std::span<const WordConstraint> constraints,
                                    std::vector<TextWord>& words) {
  words.clear();
  if (!tagger_) tagger_.reset(dictionary_.model_->createTagger());
  constrained_text_.assign(text.data(), text.size());
  MeCab::Lattice& lattice = *lattice_;
  lattice.set_sentence(constrained_text_.c_str(), constrained_text_.size());
  for (const WordConstraint& c : constraints) {
    if (c.begin >= c.end || c.end > text.size()) continue;
    // A constraint at the word itself, after spaces, would bound the lookup that starts at the
    // spaces, and MeCab ends the process when nothing fits there.
    const size_t begin = StartWithSpacesBefore(text, c.begin);
    if (c.feature) {
      lattice.set_feature_constraint(begin, c.end, c.feature);
    } else {
      lattice.set_boundary_constraint(begin, MECAB_TOKEN_BOUNDARY);
      for (size_t at = begin + 1; at < c.end; ++at)
        lattice.set_boundary_constraint(at, MECAB_INSIDE_TOKEN);
      lattice.set_boundary_constraint(c.end, MECAB_TOKEN_BOUNDARY);
    }
  }
  if (!tagger_->parse(&lattice)) return false;
  ReadPath(constrained_text_, words);
  return true;
}

namespace {

// Appends the words of the path that starts at `bos`, whose surfaces point into `base`, a
// sentence of `size` bytes; a node outside it or overlapping the word before is passed over.
void AppendPathWords(const MeCab::Node* bos, const char* base, size_t size,
                     std::vector<TextWord>& words) {
  size_t done = 0;
  for (const MeCab::Node* node = bos; node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const size_t start = static_cast<size_t>(node->surface - base);
    if (start < done || start + node->length > size) continue;
    done = start + node->length;
    TextWord& word = words.emplace_back();
    word.start = start;
    word.length = node->length;
    word.feature = node->feature;
    word.unknown = node->stat == MECAB_UNK_NODE;
  }
}

// The cost of the path the lattice holds now: for each node, the cost of its connection to the
// node before it, which MeCab keeps with the node's own word cost added.
long PathCost(const MeCab::Lattice& lattice) {
  long cost = 0;
  for (const MeCab::Node* node = lattice.bos_node()->next; node; node = node->next) {
    for (const MeCab::Path* path = node->lpath; path; path = path->lnext) {
      if (path->lnode == node->prev) {
        cost += path->cost;
        break;
      }
    }
    if (node->stat == MECAB_EOS_NODE) break;
  }
  return cost;
}

// The PathGap of each word of the best path of a lattice parsed with all its paths (as
// AppendPathWords takes the words): the least cost of a path through a node that covers some of
// the word's bytes and is not on the best path.
void BestPathGaps(MeCab::Lattice& lattice, size_t size, const DictionaryLayout& layout,
                  std::vector<PathGap>& gaps, std::string& buffer) {
  const size_t reading_field = layout.reading_field;
  constexpr float kUnreached = 1e30f;
  const size_t length = lattice.size();
  MeCab::Node** begins = lattice.begin_nodes();
  MeCab::Node** ends = lattice.end_nodes();
  MeCab::Node* eos = lattice.eos_node();
  // The least cost from the end of each node to the end of the sentence, kept in the node's
  // beta (MeCab's field for marginals, not asked for here).
  eos->beta = 0;
  for (size_t pos = length + 1; pos-- > 0;) {
    for (MeCab::Node* node = ends[pos]; node; node = node->enext) {
      if (node == eos) continue;
      float least = kUnreached;
      for (const MeCab::Path* path = node->rpath; path; path = path->rnext)
        least = std::min(least, static_cast<float>(path->cost) + path->rnode->beta);
      node->beta = least;
    }
  }
  const char* base = lattice.sentence();
  struct Best {
    size_t begin, end;
    std::string reading;
  };
  std::vector<Best> best;
  size_t done = 0;
  for (const MeCab::Node* node = lattice.bos_node()->next; node && node->stat != MECAB_EOS_NODE;
       node = node->next) {
    const size_t start = static_cast<size_t>(node->surface - base);
    if (start < done || start + node->length > size) continue;
    done = start + node->length;
    best.push_back({start, done,
                    node->feature
                        ? std::string(FeatureFieldOf(node->feature, reading_field, buffer))
                        : std::string()});
  }
  gaps.assign(best.size(), PathGap{});
  // Each node off the best path, with the best path's words it covers, cheapest first: each word
  // takes the first that covers it, and each is given once (a node of a long unknown run covers
  // many words, and a line of numerals has one at every character).
  struct Cover {
    long gap;
    size_t first, last;  // of `best`
    const MeCab::Node* node;
  };
  std::vector<Cover> covers;
  const long best_cost = eos->cost;
  for (size_t pos = 0; pos <= length; ++pos) {
    for (const MeCab::Node* node = begins[pos]; node; node = node->bnext) {
      if (node->isbest || node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE ||
          node->beta >= kUnreached)
        continue;
      const long gap = node->cost + static_cast<long>(node->beta) - best_cost;
      if (gap >= kGapReach) continue;
      const size_t begin = static_cast<size_t>(node->surface - base), end = begin + node->length;
      auto it = std::upper_bound(best.begin(), best.end(), begin,
                                 [](size_t at, const Best& b) { return at < b.end; });
      if (it == best.end() || it->begin >= end) continue;
      auto last = std::lower_bound(it, best.end(), end,
                                   [](const Best& b, size_t at) { return b.begin < at; });
      // The word itself as another part of speech reads it alike.
      if (it->begin == begin && it->end == end && node->feature &&
          FeatureFieldOf(node->feature, reading_field, buffer) == it->reading)
        continue;
      covers.push_back({gap, static_cast<size_t>(it - best.begin()),
                        static_cast<size_t>(last - best.begin()) - 1, node});
    }
  }
  std::sort(covers.begin(), covers.end(), [](const Cover& a, const Cover& b) {
    return a.gap != b.gap ? a.gap < b.gap : a.node->surface < b.node->surface;
  });
  // next[i]: the first word at or after i without its gap yet.
  std::vector<size_t> next(best.size() + 1);
  for (size_t i = 0; i < next.size(); ++i) next[i] = i;
  auto open = [&](size_t i) {
    size_t root = i;
    while (next[root] != root) root = next[root];
    while (next[i] != root) i = std::exchange(next[i], root);
    return root;
  };
  for (const Cover& cover : covers) {
    for (size_t i = open(cover.first); i <= cover.last; i = open(i + 1)) {
      const size_t begin = static_cast<size_t>(cover.node->surface - base);
      gaps[i].extra = cover.gap;
      gaps[i].other = cover.node->feature && begin <= best[i].begin
                          ? OriginOf(cover.node->feature, layout, buffer)
                          : WordOrigin::kOther;
      next[i] = i + 1;
    }
  }
}

}  // namespace

void MecabSession::ReadPath(std::string_view text, std::vector<TextWord>& words) {
  AppendPathWords(lattice_->bos_node(), text.data(), text.size(), words);
}

bool MecabSession::ParseBestPaths(std::string_view text, long margin, size_t max_paths,
                                  std::vector<std::vector<TextWord>>& paths,
                                  std::vector<long>& extra, std::vector<PathGap>& gaps) {
  paths.clear();
  extra.clear();
  gaps.clear();
  if (!tagger_) tagger_.reset(dictionary_.model_->createTagger());
  text_.assign(text.data(), text.size());
  MeCab::Lattice& lattice = *lattice_;
  lattice.set_request_type(MECAB_NBEST);
  lattice.set_sentence(text_.c_str(), text_.size());
  const bool parsed = tagger_->parse(&lattice);
  if (parsed) BestPathGaps(lattice, text.size(), dictionary_.layout_, gaps, gap_buffer_);
  long best = 0;
  for (bool more = parsed; more && paths.size() < max_paths; more = lattice.next()) {
    const long cost = PathCost(lattice);
    if (paths.empty()) best = cost;
    if (cost - best > margin) break;
    extra.push_back(cost - best);
    // In n-best mode the lattice holds its own copy of the sentence.
    AppendPathWords(lattice.bos_node(), lattice.sentence(), text.size(), paths.emplace_back());
  }
  // Parse and LookUp share the lattice, and expect it to give the best path alone.
  lattice.set_request_type(MECAB_ONE_BEST);
  lattice.clear();
  return parsed;
}

void MecabSession::LookUp(const char* begin, const char* end,
                          std::vector<DictionaryToken>& tokens) {
  MeCab::Lattice& lattice = *lattice_;
  lattice.clear();
  for (const MeCab::Node* node = dictionary_.model_->lookup(begin, end, &lattice); node;
       node = node->bnext) {
    if (node->stat != MECAB_NOR_NODE || !node->feature) continue;
    tokens.push_back({node->surface, node->length, node->wcost, node->feature});
  }
}

}  // namespace sorane
