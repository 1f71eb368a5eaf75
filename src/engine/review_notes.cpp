#include "engine/review_notes.h"

#include <algorithm>

#include "engine/analysis_text.h"
#include "engine/sentence_pieces.h"
#include "engine/sound_changes.h"
#include "reading/kana.h"
#include "reading/okurigana.h"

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

std::vector<Homograph> HomographsOf(const char* begin, const char* end, std::u32string_view reading,
                                    DictionaryLookup& lookup, const WordReader& reader,
                                    std::vector<DictionaryToken>& tokens, std::string& buffer) {
  std::vector<Homograph> found;
  tokens.clear();
  lookup.LookUp(begin, end, tokens);
  const size_t length = static_cast<size_t>(end - begin);
  size_t characters = 0;
  for (const char* p = begin; p < end; ++p)
    characters += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  const DictionaryLayout& layout = reader.layout();
  long own = 0, least = 0;
  bool has_own = false, any = false;
  for (const DictionaryToken& token : tokens) {
    if (token.length != length) continue;
    // A word of one kanji read as a name takes a name reading from no neighbour.
    if (reader.IsFunctionWord(token.feature, buffer) || reader.IsPrefix(token.feature, buffer) ||
        reader.IsSuffix(token.feature, buffer))
      continue;
    if (characters == 1 && IsProperNoun(token.feature, layout.pos_field.value_or(0), buffer))
      continue;
    if (layout.initial_form_field &&
        FeatureFieldOf(token.feature, *layout.initial_form_field, buffer) == "濁音形")
      continue;
    const std::u32string other = reader.ReadingOf(token.feature, buffer);
    if (other.empty()) continue;
    if (!any || token.cost < least) least = token.cost;
    any = true;
    if (other == reading) {
      if (!has_own || token.cost < own) own = token.cost;
      has_own = true;
      continue;
    }
    if (VoicedReading(other) == std::u32string(reading) || VoicedReading(reading) == other)
      continue;
    auto same = std::find_if(found.begin(), found.end(),
                             [&](const Homograph& h) { return h.reading == other; });
    if (same == found.end()) {
      found.push_back({other, token.cost});
    } else if (token.cost < same->extra_cost) {
      same->extra_cost = token.cost;
    }
  }
  const long base = has_own ? own : least;
  for (Homograph& h : found) h.extra_cost = std::max(0L, h.extra_cost - base);
  std::stable_sort(found.begin(), found.end(), [](const Homograph& a, const Homograph& b) {
    return a.extra_cost < b.extra_cost;
  });
  return found;
}

void AddReviewNotes(std::span<const std::vector<AnswerWord>> answers,
                    std::span<const std::vector<Homograph>> homographs, long homograph_margin,
                    size_t offset, const AnalysisText& analysis, std::vector<ReviewNote>& notes) {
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
    // Another reading of the word itself: of its kanji parts where it has okurigana and the
    // other reading aligns with them, else of the whole word.
    auto add = [&](std::u32string_view reading) {
      auto push = [&](size_t begin, size_t end, std::u32string text) {
        ReviewAlternative alternative{to_sentence(begin), to_sentence(end), std::move(text)};
        if (std::find(note.alternatives.begin(), note.alternatives.end(), alternative) ==
            note.alternatives.end())
          note.alternatives.push_back(std::move(alternative));
      };
      if (!word.parts.empty()) {
        if (std::optional<std::vector<ReadingPart>> parts = AlignOkurigana(word.surface, reading);
            parts && parts->size() == word.parts.size()) {
          size_t at = a;
          for (size_t p = 0; p < parts->size(); ++p) {
            const size_t size = word.parts[p].surface.size();
            if ((*parts)[p].reading != word.parts[p].reading && HasKanji(word.parts[p].surface))
              push(at, at + size, (*parts)[p].reading);
            at += size;
          }
          return;
        }
      }
      push(a, b, std::u32string(reading));
    };
    // Other readings of the word itself in the other analyses: as one dictionary word (a
    // homograph the context does not decide), or as several (another cut).
    bool homograph = false, recut = false;
    for (size_t k = 1; k < layouts.size(); ++k) {
      const Layout& other = layouts[k];
      if (other.begins.back() != end_of_all) continue;  // does not spell the same stretch
      // The word's characters in the other answer: words of it that begin where this one
      // begins and end where it ends (日中 as 日|中 ひ + なか). Where the other answer cuts
      // across either end, it reads no reading of this word itself.
      const size_t first = other.WordAt(a), last = other.WordAt(b - 1);
      if (other.begins[first] != a || other.begins[last + 1] != b) {
        // Beside a word of the user's that cuts across what the engine reads without it (一美
        // of 統一美術), the stretch on whose ends both answers have a boundary is given whole.
        size_t u = a, v = b;
        for (bool grew = true; grew;) {
          const size_t nu = std::min(best.begins[best.WordAt(u)], other.begins[other.WordAt(u)]);
          const size_t nv =
              std::max(best.begins[best.WordAt(v - 1) + 1], other.begins[other.WordAt(v - 1) + 1]);
          grew = nu != u || nv != v;
          u = nu;
          v = nv;
        }
        bool users = false;
        for (size_t i = best.WordAt(u); i <= best.WordAt(v - 1); ++i)
          users = users || answers[0][i].origin == ReadingOrigin::kUserDictionary;
        if (!users) continue;
        auto reading_of = [&](const std::vector<AnswerWord>& answer, const Layout& layout) {
          std::u32string out;
          for (size_t i = layout.WordAt(u); i <= layout.WordAt(v - 1); ++i)
            out += answer[i].reading.empty() ? ToHiragana(answer[i].surface) : answer[i].reading;
          return out;
        };
        std::u32string stretch = reading_of(answers[k], other);
        if (stretch == reading_of(answers[0], best)) continue;
        ReviewAlternative alternative{to_sentence(u), to_sentence(v), std::move(stretch)};
        if (std::find(note.alternatives.begin(), note.alternatives.end(), alternative) ==
            note.alternatives.end()) {
          note.alternatives.push_back(std::move(alternative));
          recut = true;
        }
        continue;
      }
      std::u32string reading;
      for (size_t i = first; i <= last; ++i) {
        const AnswerWord& part = answers[k][i];
        reading += part.reading.empty() ? ToHiragana(part.surface) : part.reading;
      }
      if (reading == word.reading) continue;
      // A word of one kanji read as one word otherwise takes only what the dictionary reads its
      // kanji as on its own: no name, suffix or voiced form of a neighbour's (廣 ひろし, 日 び).
      if (first == last && word.surface.size() == 1 && w < homographs.size() &&
          std::none_of(homographs[w].begin(), homographs[w].end(),
                       [&](const Homograph& h) { return h.reading == reading; }))
        continue;
      const size_t count = note.alternatives.size();
      add(reading);
      if (note.alternatives.size() == count) continue;
      (first == last ? homograph : recut) = true;
    }
    if (!listed && !homograph && !recut) continue;
    if (!listed) note.why = homograph ? ReviewReason::kHomograph : ReviewReason::kAmbiguous;
    // The dictionary's other readings of its characters follow, likeliest first.
    if (w < homographs.size()) {
      for (const Homograph& h : homographs[w]) {
        if (h.extra_cost > homograph_margin) break;
        add(h.reading);
      }
    }
    notes.push_back(std::move(note));
  }
}

}  // namespace sorane
