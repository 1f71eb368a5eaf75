// The per-kanji answer: a sentence with "/" before every character (/漢/字/読) is answered one
// character at a time, each kanji with its compound reading, for the mono-ruby split.
#pragma once

#include <string_view>

#include "engine/answer_words.h"

namespace sorane {

// True for a per-kanji sentence: "/" before every character (/漢/字/読). Per-kanji answers
// give every kanji its compound reading whatever the grade, so that the mono-ruby split can cut
// any word that has a reading.
bool IsPerKanjiSentence(std::u32string_view sentence);

// Hands the answer of a per-kanji sentence to `sink`: each "/" bare, each kanji with its
// compound reading (KanjiCompoundReading), each katakana with its hiragana, anything else bare.
void AnswerPerKanji(std::u32string_view sentence, WordSink& sink);

}  // namespace sorane
