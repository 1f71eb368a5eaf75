// The per-kanji answer: a sentence with "/" before every character (/漢/字/読) is answered one
// character at a time, each kanji with the piece of the reading it has in its word, for the
// mono-ruby split.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/answer_words.h"

namespace sorane {

// True for a per-kanji sentence: "/" before every character (/漢/字/読). Per-kanji answers
// give every kanji a reading whatever the grade, so that the mono-ruby split can cut any word
// that has a reading.
bool IsPerKanjiSentence(std::u32string_view sentence);

// The characters of a per-kanji sentence without the "/" before each: /漢/字/読 → 漢字読. The
// engine reads this as text, and the words it finds there decide the keys.
std::u32string PerKanjiText(std::u32string_view sentence);

// The key of every character that `words` spell, one per character: each kanji gets the reading
// its piece of its word's reading is or changes from, as AlignWithKanjiTable gives it; a word of
// one kanji, and a one-kanji short word of a compound after its first (WordEntry::units: 達 of
// 姉達), may also take its kanji's suffix readings (たち). A last piece that the word after it
// changes keeps the change in its key (数学|科: がっ), since the mono split does not see what
// follows a word. A kanji of a word read as a whole, or read so that its pieces are none of
// those, gets its compound reading (KanjiCompoundReading), which the mono split's check then
// rejects, so that the word keeps one ruby; katakana get their hiragana; other characters get
// themselves.
std::vector<std::u32string> PerKanjiKeys(const std::vector<AnswerWord>& words);

// Hands the answer of a per-kanji sentence to `sink`: each "/" bare, each character with its
// key among `words`, the words the engine read in PerKanjiText(sentence) at grade 1; a
// character whose key is itself bare.
void AnswerPerKanji(std::u32string_view sentence, const std::vector<AnswerWord>& words,
                    WordSink& sink);

}  // namespace sorane
