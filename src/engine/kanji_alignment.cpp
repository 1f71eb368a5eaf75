#include "engine/kanji_alignment.h"

#include <climits>

#include "engine/kanji_forms.h"
#include "engine/kanji_table.h"

namespace sorane {
namespace {

// A depth-first search over the candidates, character by character. A piece is first tested
// against its key in the most lenient context its place allows (any kana before it, a k sound
// after it), which prunes the search; the whole cut is then tested in its real context.
class Search {
 public:
  Search(std::u32string_view reading, std::span<const std::vector<std::u32string_view>> candidates,
         PieceContext outer)
      : reading_(reading), candidates_(candidates), outer_(outer) {
    keys_.reserve(candidates.size());
    pieces_.reserve(candidates.size());
  }

  std::optional<std::vector<KanjiPiece>> Run() {
    Visit(0, 0);
    if (best_changes_ == INT_MAX) return std::nullopt;
    return std::move(best_);
  }

 private:
  void Visit(size_t i, size_t p) {
    if (--budget_ < 0) return;
    const size_t n = candidates_.size();
    if (i == n) {
      if (p == reading_.size()) Consider();
      return;
    }
    const PieceContext lenient{i > 0 || outer_.before ? U'っ' : char32_t{0},
                               i + 1 < n || outer_.after ? U'か' : char32_t{0}};
    for (std::u32string_view key : candidates_[i]) {
      if (key.empty() || key.size() > reading_.size() - p) continue;
      const std::u32string_view piece = reading_.substr(p, key.size());
      if (!IsKeyOrSoundChange(key, piece, lenient)) continue;
      keys_.push_back(key);
      pieces_.push_back(piece);
      Visit(i + 1, p + key.size());
      keys_.pop_back();
      pieces_.pop_back();
    }
  }

  void Consider() {
    int changes = 0;
    for (size_t k = 0; k < keys_.size(); ++k) {
      for (size_t j = 0; j < keys_[k].size(); ++j) changes += keys_[k][j] != pieces_[k][j];
    }
    if (changes >= best_changes_ || !PiecesFitKeys(keys_, pieces_, outer_)) return;
    best_changes_ = changes;
    best_.clear();
    for (size_t k = 0; k < keys_.size(); ++k) {
      best_.push_back({std::u32string(pieces_[k]), std::u32string(keys_[k])});
    }
  }

  std::u32string_view reading_;
  std::span<const std::vector<std::u32string_view>> candidates_;
  PieceContext outer_;
  std::vector<std::u32string_view> keys_, pieces_;
  std::vector<KanjiPiece> best_;
  int best_changes_ = INT_MAX;
  // Bounds the search on a long run of kanji with many readings each; real words need a few
  // dozen steps.
  int budget_ = 20000;
};

}  // namespace

std::optional<std::vector<KanjiPiece>> AlignKanjiReadings(
    std::u32string_view surface, std::u32string_view reading,
    std::span<const std::vector<std::u32string_view>> candidates, PieceContext outer) {
  if (surface.empty() || surface.size() != candidates.size()) return std::nullopt;
  for (const auto& list : candidates) {
    if (list.empty()) return std::nullopt;
  }
  return Search(reading, candidates, outer).Run();
}

std::vector<std::u32string_view> KanjiCandidates(char32_t c, char32_t before, bool as_suffix) {
  if (c == U'ヶ' || c == U'ヵ') return {U"か", U"こ"};
  if (c == U'々') {
    if (before == 0 || before == U'々') return {};
    c = before;
  }
  KanjiReadings readings = KanjiReadingsOf(c);
  // A variant the table does not list (髙) reads as its standard form (高).
  if (readings.on.empty() && readings.kun.empty())
    readings = KanjiReadingsOf(StandardFormOf(c).standard);
  std::vector<std::u32string_view> out = SplitReadings(readings.on);
  for (std::u32string_view kun : SplitReadings(readings.kun)) out.push_back(kun);
  for (std::u32string_view noun : SplitReadings(readings.noun)) out.push_back(noun);
  if (as_suffix) {
    for (std::u32string_view suffix : SplitReadings(readings.suffix)) out.push_back(suffix);
  }
  return out;
}

std::optional<std::vector<KanjiPiece>> AlignWithKanjiTable(
    std::u32string_view surface, std::u32string_view reading, PieceContext outer,
    std::span<const unsigned char> suffixes) {
  std::vector<std::vector<std::u32string_view>> candidates;
  candidates.reserve(surface.size());
  char32_t base = 0;  // the last character that is not 々
  for (size_t i = 0; i < surface.size(); ++i) {
    const char32_t c = surface[i];
    candidates.push_back(KanjiCandidates(c, base, i < suffixes.size() && suffixes[i]));
    if (c != U'々') base = c;
  }
  return AlignKanjiReadings(surface, reading, candidates, outer);
}

}  // namespace sorane
