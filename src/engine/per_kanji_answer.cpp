#include "engine/per_kanji_answer.h"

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
// holds the kana of the runs around it. A run that does not align gets fallback keys.
void AddKeys(const Run& run, PieceContext outer, std::vector<std::u32string>& keys) {
  if (!run.reading.empty() && IsKanjiLike(run.surface.front())) {
    if (auto pieces = AlignWithKanjiTable(run.surface, run.reading, outer)) {
      for (KanjiPiece& piece : *pieces) keys.push_back(std::move(piece.key));
      return;
    }
    // A reading of one kanji that is none of its candidates is still the reading it has.
    if (run.surface.size() == 1) {
      keys.emplace_back(run.reading);
      return;
    }
  }
  for (char32_t c : run.surface) keys.push_back(FallbackKey(c));
}

}  // namespace

std::vector<std::u32string> PerKanjiKeys(const std::vector<AnswerWord>& words) {
  std::vector<Run> runs;
  for (const AnswerWord& word : words) {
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
    AddKeys(runs[i], outer, keys);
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
