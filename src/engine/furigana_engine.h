// The built-in reading engine: the answers of the reading service, made offline over MeCab.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer_xml.h"
#include "engine/dictionary.h"

namespace MeCab {
class Model;
class Tagger;
class Lattice;
}  // namespace MeCab

namespace sorane {

// The grade of a request as a number: "" → 1 (every kanji gets its reading), "1".."8" as they
// are. Nothing for any other text.
std::optional<int> ParseGrade(std::string_view grade);

// True when a word gets its reading at `grade` (as ParseGrade gives it): at 1 any kanji does;
// at 2..7 a kanji taught in that school grade or later, or not taught at school; at 8 a kanji
// outside the jouyou list. Characters read like kanji that have no grade (々 ヶ) count at 1 only.
bool NeedsReadingAtGrade(std::u32string_view surface, int grade);

// NeedsReadingAtGrade for one character.
bool KanjiNeedsReading(char32_t c, int grade);

// The grades (bit g for grade g, 1..8) at which a character makes its word need a reading.
unsigned GradeMaskOf(char32_t c);

// True for a per-kanji sentence: "/" before every character (/漢/字/読). Per-kanji answers
// give every kanji its compound reading whatever the grade, so that the mono-ruby split can cut
// any word that has a reading.
bool IsPerKanjiSentence(std::u32string_view sentence);

// True when `text` is well-formed UTF-8 without NUL, which the engine takes as it is.
bool IsCleanUtf8(std::string_view text);

// The sentence as the engine reads it: each invalid UTF-8 sequence and each NUL becomes U+FFFD,
// one character for one, so the surfaces of an answer spell exactly this text.
std::u32string NormaliseSentence(std::string_view sentence);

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

  // The words of the answer for a normalised sentence at a parsed grade.
  std::vector<AnswerWord> Words(std::u32string_view sentence, int grade) const;

  // Drops the words and compound runs the idle workers keep worked out (each worker keeps at
  // most 4096 of each); for memory, and for benchmarks of the engine without them.
  void ForgetWords() const;

  const std::string& dictionary_dir() const { return dictionary_dir_; }
  // Empty when the engine has no compound dictionary.
  const std::string& compound_dictionary_dir() const { return compound_dir_; }
  const DictionaryLayout& layout() const { return layout_; }

 private:
  struct Worker;
  struct WordEntry;
  struct CompoundWord;
  class WorkerLease;

  FuriganaEngine(std::string dictionary_dir, DictionaryLayout layout, MeCab::Model* model);

  // Hands each word of a normalised UTF-8 sentence to `sink` (Plain or Reading).
  template <class Sink>
  void Analyse(std::string_view utf8, int grade, Sink& sink) const;
  template <class Sink>
  void AnalyseChunk(std::string_view utf8, int grade, Worker& worker, Sink& sink) const;
  // True for a dictionary word after which a native noun starts voiced (a common noun that
  // is not used as an adverb: 予定 in 予定通り).
  bool JoinsCompound(const char* feature, Worker& worker) const;
  // True for a particle, an auxiliary verb or a symbol: no compound starts with one of them.
  bool IsFunctionWord(const char* feature, Worker& worker) const;
  // Finds where the compound dictionary replaces words of the chunk being analysed
  // (worker.nodes) and lists them in worker.compounds_here.
  void FindCompounds(Worker& worker) const;
  // The compound words of the run of words [first, end) of worker.nodes, worked out once per
  // worker.
  std::vector<CompoundWord>& CompoundsOfRun(size_t first, size_t end, Worker& worker) const;
  // What the engine makes of one word at every grade.
  void DescribeWord(std::string_view surface, const char* feature, bool unknown, Worker& worker,
                    WordEntry& entry) const;

  std::string dictionary_dir_;
  DictionaryLayout layout_;
  // The feature fields read for a word with kanji, ascending, and where each field the engine
  // uses lands among them (kSlot... in the implementation).
  std::vector<size_t> feature_fields_;
  std::vector<size_t> slot_of_;
  // The dictionary has what rendaku and the final change into っ need (UniDic).
  bool sound_changes_ = false;
  std::unique_ptr<MeCab::Model> model_;
  std::unique_ptr<MeCab::Model> compound_model_;
  std::string compound_dir_;
  size_t compound_reading_field_ = 0;
  mutable std::mutex pool_mutex_;
  mutable std::vector<std::unique_ptr<Worker>> idle_workers_;
};

}  // namespace sorane
