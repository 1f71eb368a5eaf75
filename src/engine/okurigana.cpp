/*
 * Splits a word that mixes kanji and kana into alternating runs and gives each run its piece of
 * the reading. Kana runs must match the reading as hiragana, which fixes where the kanji runs
 * between them can end; a backtracking search finds those ends, and the parts are then cut from
 * them.
 */
#include "engine/okurigana.h"

#include <vector>

#include "engine/kana.h"

namespace sorane {
namespace {

struct Run {
  std::u32string_view surface;
  std::u32string kana;  // the run as hiragana; empty for a kanji run
  bool kanji;
};

class Aligner {
 public:
  Aligner(const std::vector<Run>& runs, std::u32string_view reading)
      : runs_(runs),
        reading_(reading),
        failed_((runs.size() + 1) * (reading.size() + 1), false),
        ends_(runs.size()) {}

  bool Align(size_t run, size_t pos) {
    if (run == runs_.size()) return pos == reading_.size();
    // Rows are one wider than the reading because `pos` may stand at its end: with four
    // characters, run 1 at 2 is 5 + 2 = 7.
    size_t key = run * (reading_.size() + 1) + pos;
    if (failed_[key]) return false;
    const Run& r = runs_[run];
    if (!r.kanji) {
      if (reading_.substr(pos, r.kana.size()) == r.kana && Align(run + 1, pos + r.kana.size())) {
        ends_[run] = pos + r.kana.size();
        return true;
      }
    } else {
      // A kanji run takes at least one character, shortest first: for 食べ物 (たべもの) the ends become
      // 1, 2, 4.
      for (size_t end = pos + 1; end <= reading_.size(); ++end) {
        if (Align(run + 1, end)) {
          ends_[run] = end;
          return true;
        }
      }
    }
    // Failure depends only on `run` and `pos`, so no pair is searched twice.
    failed_[key] = true;
    return false;
  }

  const std::vector<size_t>& ends() const { return ends_; }

 private:
  const std::vector<Run>& runs_;
  std::u32string_view reading_;
  std::vector<bool> failed_;
  // Filled in as a successful search unwinds, so meaningful only after Align(0, 0) returns true.
  std::vector<size_t> ends_;
};

}  // namespace

std::optional<std::vector<ReadingPart>> AlignOkurigana(std::u32string_view surface,
                                                       std::u32string_view reading) {
  std::vector<Run> runs;
  bool has_kanji = false, has_kana = false;
  for (size_t i = 0; i < surface.size();) {
    bool kanji = IsKanjiLike(surface[i]);
    if (!kanji && !IsKanaRunChar(surface[i])) return std::nullopt;
    size_t j = i + 1;
    while (j < surface.size() && IsKanjiLike(surface[j]) == kanji &&
           (kanji || IsKanaRunChar(surface[j])))
      ++j;
    if (!kanji && j < surface.size() && !IsKanjiLike(surface[j]) && !IsKanaRunChar(surface[j]))
      return std::nullopt;
    Run run{surface.substr(i, j - i), {}, kanji};
    if (!kanji) run.kana = ToHiragana(run.surface);
    (kanji ? has_kanji : has_kana) = true;
    runs.push_back(std::move(run));
    i = j;
  }
  if (!has_kanji || !has_kana) return std::nullopt;
  Aligner aligner(runs, reading);
  if (!aligner.Align(0, 0)) return std::nullopt;
  std::vector<ReadingPart> parts;
  size_t pos = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    size_t end = aligner.ends()[k];
    parts.push_back(
        {std::u32string(runs[k].surface), std::u32string(reading.substr(pos, end - pos))});
    // Each piece starts where the last ended, so together they spell the whole reading.
    pos = end;
  }
  return parts;
}

}  // namespace sorane
