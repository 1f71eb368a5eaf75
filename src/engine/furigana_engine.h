// The built-in reading engine: the answers of the reading service, made offline over MeCab.
//
// The engine in parts (each file holds one of them):
//   mecab_session      MeCab: the dictionaries, the best path of a text, lookups
//   worker_pool        the workers (a MeCab session each, and the words it has worked out)
//   word_reader        one dictionary word: its reading as written, grades, okurigana parts
//   word_cache         the words a worker keeps worked out, by dictionary entry
//   compounds          compound words of the second dictionary over runs of short words
//   sound_changes      っ and voicing where words meet (pure)
//   answer_words       analysed words into answer words: sound changes, grade; the sinks
//   per_kanji_answer   the answer of a per-kanji sentence (/漢/字)
//   analysis_text      the text MeCab sees: marks left out, variants as their standard form
//   unknown_words      readings of words the dictionaries do not know, from their kanji
//   review_notes       the readings worth a second look
//   answer_xml         the answer document
//   grade_rules, kana, okurigana, sentence_text, sentence_pieces, kanji_table, kanji_forms:
//                      pure helpers
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer_xml.h"
#include "engine/dictionary.h"
#include "engine/review_notes.h"

namespace sorane {

class MecabDictionary;
class WordReader;
class WordSink;
struct EngineWorker;
template <class Worker>
class WorkerPool;

class FuriganaEngine {
 public:
  // Opens the MeCab dictionary in `dictionary_dir` (UniDic or IPADIC). On failure returns
  // nullptr and says why in `error`.
  static std::unique_ptr<FuriganaEngine> Open(const std::string& dictionary_dir,
                                              std::string* error);

  // The same with a compound dictionary in `compound_dir` (none when empty): where it knows a
  // run of the main dictionary's short words as one word with another reading than its parts
  // have (金曜日 きんようび, not 金曜 + 日 きんよう + ひ), the answer gives that word.
  static std::unique_ptr<FuriganaEngine> Open(const std::string& dictionary_dir,
                                              const std::string& compound_dir, std::string* error);

  // Opens the dictionary named by `setting` (the SORANE_MECAB_DICDIR value; empty for the usual
  // places, UniDic first) with the compound dictionary named by `compound_setting` (the
  // SORANE_MECAB_COMPOUND_DICDIR value: a folder, "none", or empty for IPADIC beside UniDic).
  static std::unique_ptr<FuriganaEngine> OpenFromSetting(std::string_view setting,
                                                         std::string_view compound_setting,
                                                         std::string* error);

  // OpenFromSetting with the SORANE_MECAB_DICDIR and SORANE_MECAB_COMPOUND_DICDIR environment
  // variables (unset: the usual places).
  static std::unique_ptr<FuriganaEngine> OpenFromEnvironment(std::string* error);

  ~FuriganaEngine();
  FuriganaEngine(const FuriganaEngine&) = delete;
  FuriganaEngine& operator=(const FuriganaEngine&) = delete;

  // The answer XML for `sentence` (UTF-8) at `grade` ("" or "1".."8"); an error answer for any
  // other grade. Safe to call from many threads at once.
  std::string Answer(std::string_view sentence, std::string_view grade) const;

  // The readings of the answer for `sentence` (UTF-8) worth a second look, by code point of
  // the sentence as NormaliseSentence gives it: words read from their kanji, words read through
  // a variant form, and words that MeCab's next best analyses within `settings.margin` read
  // otherwise (they are answered as the best one is). Nothing for a per-kanji sentence. Costs
  // several analyses of the sentence; safe to call from many threads at once.
  std::vector<ReviewNote> Review(std::string_view sentence, const ReviewSettings& settings) const;

  // The words of the answer for a normalised sentence at a parsed grade.
  std::vector<AnswerWord> Words(std::u32string_view sentence, int grade) const;

  // Drops the words and compound runs the idle workers keep worked out (each worker keeps at
  // most 4096 of each); for memory, and for benchmarks of the engine without them.
  void ForgetWords() const;

  const std::string& dictionary_dir() const;
  // Empty when the engine has no compound dictionary.
  const std::string& compound_dictionary_dir() const;
  const DictionaryLayout& layout() const;

 private:
  FuriganaEngine(std::unique_ptr<MecabDictionary> dictionary,
                 std::unique_ptr<MecabDictionary> compounds);

  // The words read at grade 1 in the characters of a per-kanji sentence, taken as text.
  std::vector<AnswerWord> PerKanjiWords(std::u32string_view sentence) const;
  // Hands each word of a normalised UTF-8 sentence to `sink`, analysing its analysis text
  // (analysis_text.h) where it holds combining marks or variant ideographs.
  void AnalyseAsWritten(std::string_view utf8, int grade, WordSink& sink) const;
  // Which variant ideographs of a sentence with some to read as their standard form (by code
  // point of the sentence).
  std::vector<bool> VariantsToRead(std::string_view utf8) const;
  // Hands each word of a normalised UTF-8 sentence to `sink`.
  void Analyse(std::string_view utf8, int grade, WordSink& sink) const;
  void AnalyseChunk(std::string_view utf8, int grade, EngineWorker& worker, WordSink& sink) const;
  // The answer of the analysis in worker.words of the chunk `utf8` just parsed.
  void AnswerPath(std::string_view utf8, int grade, EngineWorker& worker, WordSink& sink) const;

  std::unique_ptr<MecabDictionary> dictionary_;
  std::unique_ptr<MecabDictionary> compounds_;  // null without a compound dictionary
  std::unique_ptr<WordReader> reader_;
  std::unique_ptr<WorkerPool<EngineWorker>> pool_;
};

}  // namespace sorane
