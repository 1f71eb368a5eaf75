#include "reading/okurigana.h"

#include <vector>

#include "reading/kana.h"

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
    size_t key = run * (reading_.size() + 1) + pos;
    if (failed_[key]) return false;
    const Run& r = runs_[run];
    if (!r.kanji) {
      if (reading_.substr(pos, r.kana.size()) == r.kana && Align(run + 1, pos + r.kana.size())) {
        ends_[run] = pos + r.kana.size();
        return true;
      }
    } else {
      for (size_t end = pos + 1; end <= reading_.size(); ++end) {
        if (Align(run + 1, end)) {
          ends_[run] = end;
          return true;
        }
      }
    }
    failed_[key] = true;
    return false;
  }

  const std::vector<size_t>& ends() const { return ends_; }

 private:
  const std::vector<Run>& runs_;
  std::u32string_view reading_;
  std::vector<bool> failed_;
  std::vector<size_t> ends_;
};

// A kana-run character as hiragana, for text without half-width katakana (below U+FF00).
char32_t FullWidthAsHiragana(char32_t c) {
  return (c >= 0x30A1 && c <= 0x30F6) || c == U'ヽ' || c == U'ヾ' ? c - 0x60 : c;
}

// The common words of one kanji run and one kana run (読む, お茶) have one alignment only: the
// kana run meets its own kana at its end of the reading and the kanji run takes the rest.
// Nothing when the word is not of that shape; `done` tells whether this settled the answer.
std::optional<std::vector<ReadingPart>> AlignTwoRuns(std::u32string_view surface,
                                                     std::u32string_view reading, bool& done) {
  done = false;
  size_t cut = 0;  // where the second run starts
  for (size_t i = 0; i < surface.size(); ++i) {
    char32_t c = surface[i];
    bool kanji = IsKanjiLike(c);
    if (!kanji && (!IsKanaRunChar(c) || c >= 0xFF00)) return std::nullopt;
    if (i > 0 && kanji != IsKanjiLike(surface[i - 1])) {
      if (cut != 0) return std::nullopt;  // a third run
      cut = i;
    }
  }
  if (cut == 0) return std::nullopt;
  done = true;
  bool kanji_first = IsKanjiLike(surface[0]);
  std::u32string_view kana = kanji_first ? surface.substr(cut) : surface.substr(0, cut);
  if (reading.size() <= kana.size()) return std::nullopt;
  size_t kana_at = kanji_first ? reading.size() - kana.size() : 0;
  for (size_t k = 0; k < kana.size(); ++k) {
    if (reading[kana_at + k] != FullWidthAsHiragana(kana[k])) return std::nullopt;
  }
  size_t reading_cut = kanji_first ? kana_at : kana.size();
  std::vector<ReadingPart> parts(2);
  parts[0].surface.assign(surface.substr(0, cut));
  parts[0].reading.assign(reading.substr(0, reading_cut));
  parts[1].surface.assign(surface.substr(cut));
  parts[1].reading.assign(reading.substr(reading_cut));
  return parts;
}

}  // namespace

std::optional<std::vector<ReadingPart>> AlignOkurigana(std::u32string_view surface,
                                                       std::u32string_view reading) {
  bool done = false;
  std::optional<std::vector<ReadingPart>> two = AlignTwoRuns(surface, reading, done);
  if (done) return two;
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
    pos = end;
  }
  return parts;
}

}  // namespace sorane
