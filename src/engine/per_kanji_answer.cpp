#include "engine/per_kanji_answer.h"

#include <algorithm>
#include <span>

#include "engine/kanji_alignment.h"
#include "engine/kanji_forms.h"
#include "engine/kanji_table.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {

bool IsPerKanjiSentence(std::u32string_view sentence) {
  if (sentence.empty() || sentence.size() % 2 != 0) return false;
  for (size_t i = 0; i < sentence.size(); i += 2) {
    if (sentence[i] != U'/') return false;
  }
  return true;
}

std::u32string PerKanjiText(std::u32string_view sentence) {
  std::u32string text;
  text.reserve(sentence.size() / 2);
  for (size_t i = 1; i < sentence.size(); i += 2) text.push_back(sentence[i]);
  return text;
}

namespace {

// The key of a character that no alignment gave one.
std::u32string FallbackKey(char32_t c) {
  if (IsIdeograph(c)) {
    std::u32string_view reading = KanjiCompoundReading(c);
    if (reading.empty()) reading = KanjiCompoundReading(StandardFormOf(c).standard);
    if (!reading.empty()) return std::u32string(reading);
  } else if (IsKatakana(c)) {
    return ToHiragana(std::u32string_view(&c, 1));
  }
  return std::u32string(1, c);
}

// One run of the text as the engine read it: a word, or a kanji or kana part of a word that
// mixes them, with its reading (empty for none).
struct Run {
  std::u32string_view surface;
  std::u32string_view reading;
};

// Appends the keys of one run: each kanji the reading its piece is or changes from, so that
// the mono split, checking the piece of its own text against the key, makes the sound changes
// of that text and not of this one (小屋 after 靴屋 is read ごや here, こや on its own). `outer`
// holds the kana of the runs around it; `suffixes` marks its characters that are one-kanji
// words of their own, which may take their suffix readings where the others do not align
// (子供|達 たち). A run that does not align gets fallback keys.
void AddKeys(const Run& run, PieceContext outer, std::span<const unsigned char> suffixes,
             std::vector<std::u32string>& keys) {
  if (!run.reading.empty() && IsKanjiLike(run.surface.front())) {
    auto pieces = AlignWithKanjiTable(run.surface, run.reading, outer);
    if (!pieces && std::find(suffixes.begin(), suffixes.end(), 1) != suffixes.end())
      pieces = AlignWithKanjiTable(run.surface, run.reading, outer, suffixes);
    if (pieces) {
      // The split sees what stands before a word of the answer, not what comes after it: a
      // last piece that the run after it changes (三角|巾 さんかっ + きん) keeps the change in
      // its key.
      KanjiPiece& last = pieces->back();
      if (last.piece.back() != last.key.back()) last.key = last.piece;
      for (KanjiPiece& piece : *pieces) keys.push_back(std::move(piece.key));
      return;
    }
  }
  for (char32_t c : run.surface) keys.push_back(FallbackKey(c));
}

// Marks in `suffixes`, from `at` on, the characters of `word` that are one-kanji words of their
// own after another: a word of one kanji, or a one-kanji short word of a compound after its
// first (達 of 姉|達).
void MarkSuffixes(const AnswerWord& word, size_t at, std::vector<unsigned char>& suffixes) {
  const std::u32string& surface = word.surface;
  if (surface.size() == 1 && word.parts.empty() && IsKanjiLike(surface[0])) {
    suffixes[at] = 1;
    return;
  }
  auto starts = [&](size_t i) { return i < 32 && (word.unit_starts >> i & 1) != 0; };
  for (size_t i = 1; i < surface.size(); ++i) {
    if (starts(i) && (i + 1 == surface.size() || starts(i + 1)) && IsKanjiLike(surface[i]))
      suffixes[at + i] = 1;
  }
}

}  // namespace

std::vector<std::u32string> PerKanjiKeys(const std::vector<AnswerWord>& words) {
  std::vector<Run> runs;
  std::vector<unsigned char> suffixes;
  for (const AnswerWord& word : words) {
    const size_t at = suffixes.size();
    suffixes.resize(at + word.surface.size());
    MarkSuffixes(word, at, suffixes);
    if (word.parts.empty()) {
      if (!word.surface.empty()) runs.push_back({word.surface, word.reading});
      continue;
    }
    for (const ReadingPart& part : word.parts) {
      if (!part.surface.empty()) runs.push_back({part.surface, part.reading});
    }
  }
  std::vector<std::u32string> keys;
  for (size_t i = 0; i < runs.size(); ++i) {
    PieceContext outer;
    if (i > 0 && !runs[i - 1].reading.empty()) outer.before = runs[i - 1].reading.back();
    if (i + 1 < runs.size() && !runs[i + 1].reading.empty()) {
      outer.after = runs[i + 1].reading.front();
    }
    // The runs spell the words, so the keys so far count the characters before this run.
    const size_t at = std::min(keys.size(), suffixes.size());
    const std::span<const unsigned char> marks =
        std::span(suffixes).subspan(at, std::min(runs[i].surface.size(), suffixes.size() - at));
    AddKeys(runs[i], outer, marks, keys);
  }
  return keys;
}

void AnswerPerKanji(std::u32string_view sentence, const std::vector<AnswerWord>& words,
                    WordSink& sink) {
  const std::vector<std::u32string> keys = PerKanjiKeys(words);
  WordEntry entry;
  for (size_t i = 0; i < sentence.size(); i += 2) {
    sink.Plain("/");
    const char32_t c = sentence[i + 1];
    const size_t k = i / 2;
    // The words spell the text, so there is a key for every character; FallbackKey stands in
    // should they not.
    entry.reading = k < keys.size() ? keys[k] : FallbackKey(c);
    entry.surface = ToUtf8(std::u32string_view(&c, 1));
    entry.xml.clear();
    entry.uses = 0;
    if (entry.reading.empty() || entry.reading == std::u32string_view(&c, 1)) {
      sink.Plain(entry.surface);
    } else {
      sink.Reading(entry);
    }
  }
}

}  // namespace sorane
