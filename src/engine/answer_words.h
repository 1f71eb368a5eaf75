// The words of an answer: how the words of an analysis become the answer's words, with the
// sound changes between neighbours and the grade applied, and the receivers they go to (the
// answer document, or a word list).
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/answer_word.h"
#include "engine/word_entry.h"
#include "engine/word_reader.h"
#include "protocol/answer_xml.h"

namespace sorane {

// Receives the words of an answer in text order.
class WordSink {
 public:
  virtual ~WordSink() = default;
  // A word without a reading; `surface` is well-formed UTF-8 without NUL.
  virtual void Plain(std::string_view surface) = 0;
  // A word with its reading (entry.surface, entry.reading, entry.parts). The sink may keep
  // the word rendered in the entry (entry.xml, entry.uses) for when it comes again.
  virtual void Reading(WordEntry& entry) = 0;
};

// Writes the words into an answer document.
class AnswerWriterSink : public WordSink {
 public:
  explicit AnswerWriterSink(AnswerWriter& writer) : writer_(writer) {}
  void Plain(std::string_view surface) override;
  void Reading(WordEntry& entry) override;

 private:
  AnswerWriter& writer_;
};

// Appends the words to a word list, their surfaces taken from the characters of `text`, which
// the words spell from its start (so that no surface is decoded again). Pitfall: `text` must
// outlive the sink.
class WordListSink : public WordSink {
 public:
  WordListSink(std::vector<AnswerWord>& words, std::u32string_view text)
      : words_(words), text_(text) {}
  void Plain(std::string_view surface) override;
  void Reading(WordEntry& entry) override;

 private:
  // The next characters of the text, as many as `surface` (UTF-8) has.
  std::u32string_view Take(std::string_view surface);

  std::vector<AnswerWord>& words_;
  std::u32string_view text_;
  size_t at_ = 0;  // characters of the text passed on so far
};

// Entries the emitter works in, kept by each worker.
struct EmitScratch {
  WordEntry unknown, changed, voiced, from_kanji;
  WordScratch word;
};

// Hands the words of the analysis of `text` to `sink` at `grade` (1..8): each word with its
// reading where its grade mask holds the grade, else plain, and what lies between words
// (spaces, line breaks) as plain words of its own, so that the surfaces spell `text`. Between
// neighbours, a Sino-Japanese word's last kana turns into っ before a Sino-Japanese word that
// starts voiceless, where the two are one word as spoken (SokuonJoins: 学会 がっかい, but
// 核開発 かくかいはつ); a native noun that voices as a second part does so right after a
// common noun (予定通り よていどおり), one of the mixed kind after a Sino-Japanese one
// (誕生日 たんじょうび) (WordReader::VoicesAfter); an entry in its voiced form with nothing
// before it that it could be the second part of (WordReader::TakesSecondPart: the start of a
// line, a particle, punctuation, an adnominal: 小さな|鰹 かつお) starts voiceless, as a word
// at the start of a phrase is read. Settled words keep their
// reading and change no neighbour's. A word with kanji the dictionaries give no reading gets
// one built from its kanji (ReadingFromKanji). Words whose entry is stale for their surface
// (entries that share a feature string may differ in surface: ABC, ＡＢＣ) are worked out again
// by `reader`.
void EmitWords(std::string_view text, std::span<TextWord> words, int grade,
               const WordReader& reader, EmitScratch& scratch, WordSink& sink);

}  // namespace sorane
