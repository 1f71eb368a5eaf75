#include "engine/review_notes.h"

#include <algorithm>

#include "engine/analysis_text.h"
#include "engine/sentence_pieces.h"
#include "reading/kana.h"

namespace sorane {
namespace {

// An answer's words laid out over the analysis text: where each begins, and one past the last.
struct Layout {
  const std::vector<AnswerWord>* words;
  std::vector<size_t> begins;

  Layout(const std::vector<AnswerWord>& answer, size_t offset) : words(&answer) {
    begins.reserve(answer.size() + 1);
    size_t at = offset;
    for (const AnswerWord& word : answer) {
      begins.push_back(at);
      at += word.surface.size();
    }
    begins.push_back(at);
  }
  // The word that holds character `at` (which lies inside the layout).
  size_t WordAt(size_t at) const {
    return static_cast<size_t>(std::upper_bound(begins.begin(), begins.end() - 1, at) -
                               begins.begin()) -
           1;
  }
  // The readings of the words from `first` to before `last`, kana and other words as written.
  std::u32string ReadingOf(size_t first, size_t last) const {
    std::u32string out;
    for (size_t i = first; i < last; ++i) {
      const AnswerWord& word = (*words)[i];
      out += word.reading.empty() ? ToHiragana(word.surface) : word.reading;
    }
    return out;
  }
};

bool HasKanji(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), IsKanjiLike);
}

}  // namespace

size_t ReviewPieceEnd(std::string_view text) {
  const size_t reach = ChunkEnd(text);
  size_t end = reach;
  for (std::string_view mark : {"\n", "。", "！", "？", "!", "?"}) {
    const size_t at = text.substr(0, reach).find(mark);
    if (at != std::string_view::npos) end = std::min(end, at + mark.size());
  }
  return end;
}

void AddReviewNotes(std::span<const std::vector<AnswerWord>> answers, size_t offset,
                    const AnalysisText& analysis, std::vector<ReviewNote>& notes) {
  if (answers.empty()) return;
  std::vector<Layout> layouts;
  layouts.reserve(answers.size());
  for (const std::vector<AnswerWord>& answer : answers) layouts.emplace_back(answer, offset);
  const Layout& best = layouts[0];
  const size_t end_of_all = best.begins.back();
  auto to_sentence = [&](size_t at) {
    return analysis.SentenceBegin(std::min(at, analysis.size()));
  };
  for (size_t w = 0; w < answers[0].size(); ++w) {
    const AnswerWord& word = answers[0][w];
    if (word.reading.empty() || !HasKanji(word.surface) ||
        word.origin == ReadingOrigin::kUserDictionary)
      continue;
    const size_t a = best.begins[w], b = best.begins[w + 1];
    ReviewNote note;
    note.begin = to_sentence(a);
    note.end = to_sentence(b);
    bool listed = true;
    if (word.origin == ReadingOrigin::kKanjiReadings) {
      note.why = ReviewReason::kUnknown;
    } else if (word.origin == ReadingOrigin::kVariantForm || analysis.ReadAsVariant(a, b)) {
      note.why = ReviewReason::kVariant;
    } else {
      listed = false;
    }
    auto add = [&](size_t begin, size_t end, std::u32string reading) {
      ReviewAlternative alternative{to_sentence(begin), to_sentence(end), std::move(reading)};
      if (std::find(note.alternatives.begin(), note.alternatives.end(), alternative) ==
          note.alternatives.end())
        note.alternatives.push_back(std::move(alternative));
    };
    for (size_t k = 1; k < layouts.size(); ++k) {
      const Layout& other = layouts[k];
      if (other.begins.back() != end_of_all) continue;  // does not spell the same stretch
      // The smallest stretch around the word on whose ends both answers have a boundary.
      size_t u = a, v = b;
      for (bool grew = true; grew;) {
        const size_t nu = std::min(best.begins[best.WordAt(u)], other.begins[other.WordAt(u)]);
        const size_t nv =
            std::max(best.begins[best.WordAt(v - 1) + 1], other.begins[other.WordAt(v - 1) + 1]);
        grew = nu != u || nv != v;
        u = nu;
        v = nv;
      }
      const size_t best_first = best.WordAt(u), best_last = best.WordAt(v - 1) + 1;
      const size_t first = other.WordAt(u), last = other.WordAt(v - 1) + 1;
      const std::u32string reading = other.ReadingOf(first, last);
      if (reading == best.ReadingOf(best_first, best_last)) continue;
      const AnswerWord& same = answers[k][first];
      if (u == a && v == b && last == first + 1 && !same.parts.empty() &&
          same.parts.size() == word.parts.size()) {
        // Cut alike into kanji and kana: the kanji parts read otherwise.
        size_t at = a;
        bool alike = true;
        for (size_t p = 0; p < word.parts.size(); ++p)
          alike = alike && word.parts[p].surface == same.parts[p].surface;
        if (alike) {
          for (size_t p = 0; p < word.parts.size(); ++p) {
            const size_t size = word.parts[p].surface.size();
            if (word.parts[p].reading != same.parts[p].reading && HasKanji(word.parts[p].surface))
              add(at, at + size, same.parts[p].reading);
            at += size;
          }
          continue;
        }
      }
      add(u, v, reading);
    }
    if (listed || !note.alternatives.empty()) notes.push_back(std::move(note));
  }
}

}  // namespace sorane
