#include "engine/per_kanji_answer.h"

#include "reading/kana.h"
#include "engine/kanji_table.h"
#include "reading/text.h"

namespace sorane {

bool IsPerKanjiSentence(std::u32string_view sentence) {
  if (sentence.empty() || sentence.size() % 2 != 0) return false;
  for (size_t i = 0; i < sentence.size(); i += 2) {
    if (sentence[i] != U'/') return false;
  }
  return true;
}

void AnswerPerKanji(std::u32string_view sentence, WordSink& sink) {
  WordEntry entry;
  for (size_t i = 0; i < sentence.size(); i += 2) {
    sink.Plain("/");
    std::u32string surface(1, sentence[i + 1]);
    entry.reading.clear();
    entry.xml.clear();
    entry.uses = 0;
    if (IsIdeograph(surface[0])) {
      entry.reading = KanjiCompoundReading(surface[0]);
    } else if (IsKatakana(surface[0])) {
      entry.reading = ToHiragana(surface);
    }
    entry.surface = ToUtf8(surface);
    if (entry.reading.empty() || entry.reading == surface) {
      sink.Plain(entry.surface);
    } else {
      sink.Reading(entry);
    }
  }
}

}  // namespace sorane
