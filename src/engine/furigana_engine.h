// The built-in reading engine: the answers of the reading service, made offline over MeCab.
//
// The engine in parts, in the order a sentence goes through them (each file holds one):
//   sentence           the sentence decoded once: its UTF-8, characters and their offsets,
//                      taken by every step below
//   analysis_text      the text MeCab sees: marks left out, variants as their standard form
//                      where variant_reading says so (old forms: 國 as 国)
//   sentence_pieces    the sentence cut for MeCab: long runs without readings pass on as they
//                      are, the rest in chunks of bounded size
//   mecab_session      MeCab: the dictionaries, the best path of a text (under constraints),
//                      lookups; worker_pool keeps one session per thread
//   word_reader        one dictionary word: its reading as written, grades, okurigana parts;
//                      word_cache keeps them per worker
//   fixed_readings     words the caller settles for a request
//   numeral_words      numbers in kanji with their counters, read by numerals (pure rules)
//   okurigana_words    words written without some of their okurigana (呼止る), by an index of
//                      UniDic's words built at build time
//   compounds          compound words of the second dictionary over runs of short words
//   kanji_words        Sino-Japanese pairs MeCab cuts, kanji it reads as names before
//                      okurigana
//   reanalysis         settled words fixed in the lattice, their neighbours cut again
//   context_rules      words read by their neighbours, and house readings (pure table)
//   answer_words       analysed words into answer words: sound changes (sound_changes, pure),
//                      grade (grade_rules), words read from their kanji (unknown_words); the
//                      sinks
//   review_notes       the readings worth a second look
//   per_kanji_answer   the answer of a per-kanji sentence (/漢/字), with kanji_alignment
//   okurigana, sentence_text, kanji_table, kanji_forms: pure helpers
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/answer_word.h"
#include "engine/dictionary.h"
#include "engine/fixed_readings.h"
#include "engine/review_notes.h"
#include "engine/sentence.h"
#include "reading/grade.h"

namespace sorane {

class FuriganaEngine {
 public:
  // Opens the MeCab dictionary in `dictionary_dir` (UniDic or IPADIC), with a compound
  // dictionary in `compound_dir` (none when empty): where it knows a run of the main
  // dictionary's short words as one word with another reading than its parts have (金曜日
  // きんようび, not 金曜 + 日 きんよう + ひ), the answer gives that word. A failure says why
  // (no dictionary there, a layout the engine cannot read, MeCab's own error).
  static Result<std::unique_ptr<FuriganaEngine>> Open(const std::string& dictionary_dir,
                                                      const std::string& compound_dir = {});

  // Opens the dictionary named by `setting` (the SORANE_MECAB_DICDIR value; empty for the usual
  // places, UniDic first) with the compound dictionary named by `compound_setting` (the
  // SORANE_MECAB_COMPOUND_DICDIR value: a folder, "none", or empty for IPADIC beside UniDic).
  static Result<std::unique_ptr<FuriganaEngine>> OpenFromSetting(std::string_view setting,
                                                                 std::string_view compound_setting);

  // OpenFromSetting with the SORANE_MECAB_DICDIR and SORANE_MECAB_COMPOUND_DICDIR environment
  // variables (unset: the usual places).
  static Result<std::unique_ptr<FuriganaEngine>> OpenFromEnvironment();

  ~FuriganaEngine();
  FuriganaEngine(const FuriganaEngine&) = delete;
  FuriganaEngine& operator=(const FuriganaEngine&) = delete;

  // The answer XML for `sentence` at `grade` ("" or "1".."8"); an error answer for any other
  // grade. Safe to call from many threads at once.
  //
  // `fixed`: words the caller settles for this request (its reading dictionary, a fix), by
  // character of the sentence (Sentence::chars). Each is answered as one word with its reading,
  // graded like any other word, and fixed in MeCab's lattice, so that the words around it are
  // analysed again in agreement with it. Spans that are empty, reach past the sentence, have no
  // reading or overlap an earlier one are left out; a per-kanji sentence (/漢/字) takes none.
  std::string Answer(std::string_view sentence, std::string_view grade,
                     std::span<const FixedReading> fixed = {}) const;

  // The same at a grade already read from its form field (level 0, every kanji, reads as 1).
  std::string Answer(const Sentence& sentence, Grade grade,
                     std::span<const FixedReading> fixed = {}) const;
  // The same for the bytes of a sentence.
  std::string Answer(std::string_view sentence, Grade grade,
                     std::span<const FixedReading> fixed = {}) const;

  // The words of the answer for `sentence` at a parsed grade (1..8), with the fixed readings as
  // for Answer; their surfaces spell the sentence.
  std::vector<AnswerWord> Words(const Sentence& sentence, int grade,
                                std::span<const FixedReading> fixed = {}) const;
  // The same at a grade level.
  std::vector<AnswerWord> Words(const Sentence& sentence, Grade grade,
                                std::span<const FixedReading> fixed = {}) const;

  // The readings of the answer for `sentence` with the fixed readings `fixed` (as for Answer)
  // worth a second look, by character of the sentence: words read from their kanji, words read
  // through a variant form, and words read otherwise by MeCab's best analyses within
  // `settings.margin` of the text as it stands, without the fixed words (they are answered as
  // the best one is), by the second dictionary or by the main one's entries of their
  // characters, where their ReviewScore reaches `settings.threshold` (review_notes.h). The
  // words beside a fixed one are noted where it cuts across what the engine would read there;
  // the fixed words themselves never. Nothing for a per-kanji sentence. Costs several analyses
  // of the sentence; safe to call from many threads at once.
  std::vector<ReviewNote> Review(const Sentence& sentence, const ReviewSettings& settings,
                                 std::span<const FixedReading> fixed = {}) const;
  // The same for the bytes of a sentence.
  std::vector<ReviewNote> Review(std::string_view sentence, const ReviewSettings& settings,
                                 std::span<const FixedReading> fixed = {}) const;

  // Drops the words and compound runs the idle workers keep worked out (each worker keeps at
  // most 4096 of each); for memory, and for benchmarks of the engine without them.
  void ForgetWords() const;

  const std::string& dictionary_dir() const;
  // Empty when the engine has no compound dictionary.
  const std::string& compound_dictionary_dir() const;
  const DictionaryLayout& layout() const;

 private:
  // The dictionaries, the workers and the steps a sentence goes through (furigana_engine.cpp).
  struct Impl;
  explicit FuriganaEngine(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace sorane
