#include "engine/review_notes.h"

#include <algorithm>

#include "engine/analysis_text.h"
#include "engine/kanji_table.h"
#include "engine/sentence_pieces.h"
#include "engine/sound_changes.h"
#include "reading/kana.h"
#include "reading/okurigana.h"

namespace sorane {
namespace {

// An answer's words laid out over the analysis text: where each begins, and one past the last.
struct Layout {
  // Not owned: the answer must outlive its layout.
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

// The kind of the entry of `feature`, a word of `characters` characters (UniDic's fields; other
// dictionaries tell no kinds apart).
WordKind KindOf(const char* feature, const DictionaryLayout& layout, size_t characters,
                std::string& buffer) {
  if (!layout.pos_field) return WordKind::kOther;
  const std::string_view pos = FeatureFieldOf(feature, *layout.pos_field, buffer);
  if (pos == "代名詞") return WordKind::kPronoun;
  if (pos == "動詞" || pos == "形容詞") return WordKind::kInflecting;
  if (IsProperNoun(feature, *layout.pos_field, buffer)) return WordKind::kProperNoun;
  if (characters == 1 && layout.goshu_field &&
      FeatureFieldOf(feature, *layout.goshu_field, buffer) == "漢")
    return WordKind::kSinoSingle;
  return WordKind::kOther;
}

// The highest grade of the kanji of `text`, an ungraded kanji counting 11 (rarer than any name
// kanji); 0 for none.
int RarestGrade(std::u32string_view text) {
  int rarest = 0;
  for (char32_t c : text) {
    if (!IsKanjiLike(c)) continue;
    const int grade = KanjiGrade(c);
    rarest = std::max(rarest, grade == 0 ? 11 : grade);
  }
  return rarest;
}

}  // namespace

size_t ReviewPieceEnd(std::string_view text) {
  const size_t reach = ChunkEnd(text);
  size_t end = reach;
  for (std::string_view mark : {"\n", "。", "！", "？", "!", "?"}) {
    // The earliest mark wins, whatever its place in the list, and it must lie wholly within the
    // reach. In はい！いいえ the mark is at byte 6 and three bytes long, so the piece ends at 9.
    const size_t at = text.substr(0, reach).find(mark);
    if (at != std::string_view::npos) end = std::min(end, at + mark.size());
  }
  return end;
}

WordEvidence WordEvidenceOf(const char* begin, const char* end, std::u32string_view reading,
                            DictionaryLookup& lookup, const WordReader& reader,
                            std::vector<DictionaryToken>& tokens, std::string& buffer) {
  WordEvidence evidence;
  std::vector<Homograph>& found = evidence.homographs;
  tokens.clear();
  lookup.LookUp(begin, end, tokens);
  const size_t length = static_cast<size_t>(end - begin);
  size_t characters = 0;
  for (const char* p = begin; p < end; ++p)
    characters += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  const DictionaryLayout& layout = reader.layout();
  long own = 0, least = 0;
  bool has_own = false, any = false;
  const char* own_feature = nullptr;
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
      if (!has_own || token.cost < own) {
        own = token.cost;
        own_feature = token.feature;
      }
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
  if (own_feature) {
    evidence.word_cost = own;
    evidence.kind = KindOf(own_feature, layout, characters, buffer);
    evidence.origin = OriginOf(own_feature, layout, buffer);
  }
  return evidence;
}

double ReviewScore(const ReviewSignals& s) {
  // Log odds, fitted on 16 of the 24 literary works of editors' ruby, rounded, and checked on
  // the other 8. 0 is a native word of two kanji of the middle grades and of everyday cost,
  // that an analysis costing about as much as the best reads otherwise.
  double score = 0;
  // Another analysis reads the word as another word, nearly as likely or at all; cuts it
  // otherwise; the second dictionary reads it otherwise.
  if (s.other_word) score += s.path_extra < 1000 ? 1.4 : 0.6;
  if (s.other_cut) score += 0.7;
  if (s.second_dictionary) score += 0.85;
  // How nearly MeCab reads its characters otherwise at all.
  score -= s.lattice_gap >= kGapReach ? 0.8 : 0.00008 * static_cast<double>(s.lattice_gap);
  // Rare kanji and rare words are read otherwise far more often than the kanji of the first
  // school years and everyday words; long words are mostly compounds read as written.
  if (s.rarest_grade <= 2) score -= 0.9;
  if (s.rarest_grade == 9) score += 0.5;
  if (s.rarest_grade >= 10) score += 0.75;
  if (s.word_cost < 0) score -= 0.3;
  if (s.word_cost >= 0 && s.word_cost < 3000) score -= 0.2;
  if (s.word_cost >= 6000) score += 0.65;
  if (s.characters >= 3) score -= 0.75;
  switch (s.kind) {
    case WordKind::kPronoun:
      score += 0.75;  // whose reading varies with the speaker and the period
      break;
    case WordKind::kProperNoun:
      score += 0.2;
      break;
    case WordKind::kInflecting:
      score += 0.15;
      break;
    case WordKind::kSinoSingle:
      score -= 0.7;  // one kanji read on its own by its on reading is mostly right
      break;
    case WordKind::kOther:
      break;
  }
  // A Sino-Japanese spelling, above all one that MeCab nearly reads as a native word or a
  // name (an author's native reading of Sino-Japanese characters is common in older prose);
  // a word without a dictionary origin, or whose nearest other reading is none (an unknown
  // word's); names of the dictionary's less so.
  if (s.origin == WordOrigin::kSino) {
    score += 0.4;
    if (s.other_origin == WordOrigin::kNative || s.other_origin == WordOrigin::kName)
      score += 0.8;
  }
  if (s.origin == WordOrigin::kOther) score += 0.5;
  if (s.other_origin == WordOrigin::kOther) score += 0.75;
  if (s.origin == WordOrigin::kName) score -= 0.3;
  return score;
}

void AddReviewNotes(std::span<const std::vector<AnswerWord>> answers, std::span<const long> extra,
                    std::span<const WordEvidence> evidence, const ReviewSettings& settings,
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
    const WordEvidence* known = w < evidence.size() ? &evidence[w] : nullptr;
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
    ReviewSignals seen;
    bool has_path_extra = false;
    // A word beside one of the user's that cuts across what the engine would read there is
    // always listed: the user's word changed its reading.
    bool beside_users = false;
    // Other readings of the word itself in the other analyses: as one dictionary word (a
    // homograph the context does not decide), or as several (another cut).
    for (size_t k = 1; k < layouts.size(); ++k) {
      const Layout& other = layouts[k];
      if (other.begins.back() != end_of_all) continue;  // does not spell the same stretch
      const long cost = k < extra.size() ? extra[k] : 0;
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
          beside_users = true;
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
      if (first == last && word.surface.size() == 1 &&
          (!known || std::none_of(known->homographs.begin(), known->homographs.end(),
                                  [&](const Homograph& h) { return h.reading == reading; })))
        continue;
      const size_t count = note.alternatives.size();
      add(reading);
      if (note.alternatives.size() == count) continue;
      (first == last ? seen.other_word : seen.other_cut) = true;
      if (!has_path_extra) seen.path_extra = cost;
      has_path_extra = true;
    }
    // The compound dictionary's reading, then the main dictionary's other readings of its
    // characters, likeliest first.
    if (known) {
      if (!known->second_reading.empty()) {
        const size_t count = note.alternatives.size();
        add(known->second_reading);
        seen.second_dictionary = note.alternatives.size() != count;
      }
      seen.has_homograph = !known->homographs.empty();
      seen.word_cost = known->word_cost;
      seen.kind = known->kind;
      seen.origin = known->origin;
      seen.lattice_gap = known->gap.extra;
      seen.other_origin = known->gap.other;
    }
    seen.rarest_grade = RarestGrade(word.surface);
    seen.characters = word.surface.size();
    const bool doubtful =
        seen.other_word || seen.other_cut || seen.second_dictionary || seen.has_homograph;
    const double score = doubtful ? ReviewScore(seen) : 0;
    if (!listed) {
      if (beside_users) {
        note.why = ReviewReason::kAmbiguous;
      } else if (!doubtful || (score < settings.threshold &&
                               !(seen.other_word && seen.path_extra <= settings.undecided))) {
        continue;
      } else {
        note.why = seen.other_cut && !seen.other_word ? ReviewReason::kAmbiguous
                                                      : ReviewReason::kHomograph;
      }
    }
    if (known) {
      for (const Homograph& h : known->homographs) {
        if (h.extra_cost > settings.homograph_margin) break;
        add(h.reading);
      }
      // A word listed for its dictionary readings alone shows the likeliest of them.
      if (note.alternatives.empty() && !known->homographs.empty())
        add(known->homographs.front().reading);
    }
    notes.push_back(std::move(note));
  }
}

}  // namespace sorane
