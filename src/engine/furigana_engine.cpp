#include "engine/furigana_engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

#include "engine/analysis_text.h"
#include "engine/answer_words.h"
#include "engine/compounds.h"
#include "engine/context_rules.h"
#include "engine/fixed_readings.h"
#include "engine/grade_rules.h"
#include "engine/kanji_forms.h"
#include "engine/kanji_words.h"
#include "engine/mecab_session.h"
#include "engine/numeral_words.h"
#include "engine/numerals.h"
#include "engine/okurigana_words.h"
#include "engine/per_kanji_answer.h"
#include "engine/reanalysis.h"
#include "engine/review_notes.h"
#include "engine/sentence.h"
#include "engine/sentence_pieces.h"
#include "engine/variant_reading.h"
#include "engine/word_cache.h"
#include "engine/word_reader.h"
#include "engine/worker_pool.h"
#include "protocol/answer_xml.h"
#include "reading/kana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// Each worker keeps at most this many dictionary words worked out; then it starts afresh.
constexpr size_t kMaxKeptWords = 4096;

// The longest compound word looked up, in bytes: three times IPADIC's longest entry (26
// characters, 78 bytes).
constexpr size_t kLongestCompoundBytes = 256;

// The compound dictionary's session, as the compound finder looks words up: words of at most
// kLongestCompoundBytes. MeCab scans a run of characters it groups (kanji numerals, katakana) to
// its end for an unknown word wherever a lookup starts, so that lookups from every word of a
// long run would take time quadratic in it.
class SessionLookup : public DictionaryLookup {
 public:
  explicit SessionLookup(const MecabDictionary& dictionary) : session_(dictionary) {}
  void LookUp(const char* begin, const char* end, std::vector<DictionaryToken>& tokens) override {
    if (end - begin > static_cast<std::ptrdiff_t>(kLongestCompoundBytes)) {
      end = begin + kLongestCompoundBytes;
      while ((static_cast<unsigned char>(*end) & 0xC0) == 0x80) --end;  // a character's start
    }
    if (!remembering_) {
      session_.LookUp(begin, end, tokens);
      return;
    }
    auto [kept, added] = kept_.try_emplace({begin, end});
    if (added) session_.LookUp(begin, end, kept->second);
    tokens.insert(tokens.end(), kept->second.begin(), kept->second.end());
  }

  // While remembering, the words found at a place are kept and given again for that place: for
  // the several analyses of one text that the review answers, which look up the same places.
  // The text must stay as it is meanwhile. Stopping forgets them.
  void Remember(bool on) {
    remembering_ = on;
    if (!on) kept_.clear();
  }
  // The session itself, as the review parses a sentence with the compound dictionary too.
  MecabSession& session() { return session_; }

 private:
  MecabSession session_;
  bool remembering_ = false;
  std::map<std::pair<const char*, const char*>, std::vector<DictionaryToken>> kept_;
};

// A worker's own session of the main dictionary, as the review looks words up.
class WorkerLookup : public DictionaryLookup {
 public:
  explicit WorkerLookup(MecabSession& session) : session_(session) {}
  void LookUp(const char* begin, const char* end, std::vector<DictionaryToken>& tokens) override {
    session_.LookUp(begin, end, tokens);
  }

 private:
  MecabSession& session_;
};

// The main dictionary's session, as the re-analysis parses under constraints.
class SessionParser : public ConstrainedParser {
 public:
  explicit SessionParser(MecabSession& session) : session_(session) {}
  bool Parse(std::string_view text, std::span<const WordConstraint> constraints,
             std::vector<TextWord>& words) override {
    return session_.ParseConstrained(text, constraints, words);
  }

 private:
  MecabSession& session_;
};

// The longest piece the review looks at in full: the compound dictionary's analysis and all
// the next best analyses it may take.
constexpr size_t kLongPieceBytes = 1024;

// Drops from `paths` (and `extra`, alike) each path after the first whose words lie where an
// earlier path's do, each with the same reading field.
void DropSameReadings(std::vector<std::vector<TextWord>>& paths, std::vector<long>& extra,
                      size_t reading_field, std::string& buffer) {
  std::string reading;
  auto same = [&](const std::vector<TextWord>& a, const std::vector<TextWord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].start != b[i].start || a[i].length != b[i].length) return false;
      if (a[i].feature == b[i].feature) continue;
      if (!a[i].feature || !b[i].feature) return false;
      reading = FeatureFieldOf(a[i].feature, reading_field, buffer);
      if (reading != FeatureFieldOf(b[i].feature, reading_field, buffer)) return false;
    }
    return true;
  };
  size_t kept = paths.empty() ? 0 : 1;
  for (size_t k = 1; k < paths.size(); ++k) {
    bool seen = false;
    for (size_t j = 0; j < kept && !seen; ++j) seen = same(paths[j], paths[k]);
    if (seen) continue;
    if (kept != k) {
      paths[kept] = std::move(paths[k]);
      extra[kept] = extra[k];
    }
    ++kept;
  }
  paths.resize(kept);
  extra.resize(std::min(extra.size(), kept));
}

}  // namespace

// What one thread works with: a MeCab session, the words it has worked out, and with a
// compound dictionary its lookups and the compound runs met.
struct EngineWorker {
  EngineWorker(const MecabDictionary& dictionary, const MecabDictionary* compounds,
               const WordReader& reader)
      : session(dictionary),
        parser(session),
        numerals(reader),
        okurigana(reader),
        kanji_words(reader) {
    if (compounds) {
      compound_lookup = std::make_unique<SessionLookup>(*compounds);
      finder = std::make_unique<CompoundFinder>(reader, compounds->layout().reading_field);
    }
  }

  MecabSession session;
  SessionParser parser;
  // Words by their dictionary entry; unknown words are not kept.
  WordCache<WordEntry> entries;
  WordScratch scratch;
  EmitScratch emit;
  // The words of the chunk being analysed (and room to rebuild them in), the compound words
  // found in it, and the words settled against its best path.
  std::vector<TextWord> words, rebuilt;
  std::vector<std::pair<size_t, CompoundWord*>> compounds_here;
  std::vector<SettledWord> settled;
  NumeralFinder numerals;
  OkuriganaFinder okurigana;
  KanjiWordFinder kanji_words;
  // Entries of words that the context reads otherwise than their kept entry, for one chunk.
  std::deque<WordEntry> context_entries;
  std::string before_pos, after_pos;
  std::unique_ptr<SessionLookup> compound_lookup;
  std::unique_ptr<CompoundFinder> finder;
};

// The engine's dictionaries and workers, and the steps a sentence goes through, in order.
struct FuriganaEngine::Impl {
  Impl(std::unique_ptr<MecabDictionary> main, std::unique_ptr<MecabDictionary> second)
      : dictionary(std::move(main)),
        compounds(std::move(second)),
        reader(dictionary->layout(), compounds != nullptr),
        pool([this] {
          return std::make_unique<EngineWorker>(*dictionary, compounds.get(), reader);
        }) {}

  // The words read at grade 1 in the characters of a per-kanji sentence, taken as text.
  std::vector<AnswerWord> PerKanjiWords(const Sentence& sentence) const;
  // Hands each word of `sentence` to `sink`, analysing its analysis text (analysis_text.h) where
  // it holds combining marks or variant ideographs; the fixed readings (by character of the
  // sentence) are moved onto the analysis text's characters.
  void AnalyseAsWritten(const Sentence& sentence, int grade, std::span<const FixedReading> fixed,
                        WordSink& sink) const;
  // Which variant ideographs of a sentence with some to read as their standard form (by
  // character of the sentence).
  std::vector<bool> VariantsToRead(const Sentence& sentence) const;
  // Hands each word of `text` (a sentence, or an analysis text) to `sink`, with the fixed
  // readings by character of `text`.
  void Analyse(const Sentence& text, int grade, std::span<const FixedReading> fixed,
               WordSink& sink) const;
  // The same for one chunk, which begins `chunk_begin` bytes into the sentence; `fixed` are the
  // sentence's fixed words, by bytes of the sentence.
  void AnalyseChunk(std::string_view chunk, size_t chunk_begin, int grade,
                    std::span<FixedWord> fixed, EngineWorker& worker, WordSink& sink) const;
  // What the dictionaries say of each word of `answer`, the answer reviewed of `chunk` just
  // parsed with MeCab's best paths: `best_words` are the best path's words, by bytes of the
  // chunk, and `gaps` theirs (MecabSession::ParseBestPaths).
  void GatherEvidence(std::string_view chunk, const std::vector<AnswerWord>& answer,
                      std::span<const TextSpan> best_words, std::span<const PathGap> gaps,
                      EngineWorker& worker, std::vector<WordEvidence>& evidence) const;
  // The answer of the analysis in worker.words of the chunk just parsed, with the chunk's own
  // fixed words as AnalyseChunk has them.
  void AnswerPath(std::string_view chunk, size_t chunk_begin, int grade, std::span<FixedWord> fixed,
                  EngineWorker& worker, WordSink& sink) const;

  std::unique_ptr<MecabDictionary> dictionary;
  std::unique_ptr<MecabDictionary> compounds;  // null without a compound dictionary
  WordReader reader;
  WorkerPool<EngineWorker> pool;
};

namespace {

// The grade the engine's rules take (1..8) for a grade level: level 0 (every kanji) and level 1
// both give every kanji its reading.
int RulesGrade(Grade grade) { return std::max(grade.index(), 1); }

// Compound lookups remembered for as long as it lives (none without a compound dictionary).
class RememberedLookups {
 public:
  explicit RememberedLookups(SessionLookup* lookup) : lookup_(lookup) {
    if (lookup_) lookup_->Remember(true);
  }
  ~RememberedLookups() {
    if (lookup_) lookup_->Remember(false);
  }
  RememberedLookups(const RememberedLookups&) = delete;
  RememberedLookups& operator=(const RememberedLookups&) = delete;

 private:
  SessionLookup* lookup_;
};

}  // namespace

FuriganaEngine::FuriganaEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FuriganaEngine::~FuriganaEngine() = default;

const std::string& FuriganaEngine::dictionary_dir() const { return impl_->dictionary->dir(); }

const std::string& FuriganaEngine::compound_dictionary_dir() const {
  static const std::string none;
  return impl_->compounds ? impl_->compounds->dir() : none;
}

const DictionaryLayout& FuriganaEngine::layout() const { return impl_->dictionary->layout(); }

Result<std::unique_ptr<FuriganaEngine>> FuriganaEngine::Open(const std::string& dictionary_dir,
                                                             const std::string& compound_dir) {
  Result<std::unique_ptr<MecabDictionary>> dictionary = MecabDictionary::Open(dictionary_dir);
  if (!dictionary) return Failure{dictionary.description()};
  std::unique_ptr<MecabDictionary> compounds;
  if (!compound_dir.empty()) {
    Result<std::unique_ptr<MecabDictionary>> opened = MecabDictionary::Open(compound_dir);
    if (!opened) return Failure{"compound dictionary: " + opened.description()};
    compounds = std::move(*opened);
  }
  return std::unique_ptr<FuriganaEngine>(
      new FuriganaEngine(std::make_unique<Impl>(std::move(*dictionary), std::move(compounds))));
}

Result<std::unique_ptr<FuriganaEngine>> FuriganaEngine::OpenFromSetting(
    std::string_view setting, std::string_view compound_setting) {
  std::string dir = FindDictionaryDir(setting);
  if (dir.empty())
    return Failure{
        "no MeCab dictionary found: install unidic-mecab or mecab-ipadic-utf8, or set "
        "SORANE_MECAB_DICDIR"};
  // Which compound dictionary goes with the main one depends on the main one's kind.
  Result<DictionaryLayout> layout = LayoutOfDictionary(dir);
  if (!layout) return Failure{layout.description()};
  return Open(dir, FindCompoundDictionaryDir(compound_setting, layout->name));
}

Result<std::unique_ptr<FuriganaEngine>> FuriganaEngine::OpenFromEnvironment() {
  const char* setting = std::getenv("SORANE_MECAB_DICDIR");
  const char* compound_setting = std::getenv("SORANE_MECAB_COMPOUND_DICDIR");
  return OpenFromSetting(setting ? setting : "", compound_setting ? compound_setting : "");
}

namespace {

// True when the compound `word` may stand where it overlaps pieces of numbers (settled
// [numbers_begin, numbers_end)): only where it covers each of them whole and reaches further
// (百分率 over 百|分), not where it is the same word (一日中), cuts into one or takes a counter
// without its number; the pieces it takes over are left out (their entry pointers nulled, for
// the caller to drop).
bool TakesOverNumbers(const SettledWord& word, std::vector<SettledWord>& settled,
                      size_t numbers_begin, size_t numbers_end) {
  size_t first = numbers_end, last = numbers_begin;
  for (size_t k = numbers_begin; k < numbers_end; ++k) {
    const SettledWord& piece = settled[k];
    if (!piece.entry || piece.end <= word.begin || word.end <= piece.begin) continue;
    if (piece.begin < word.begin || piece.end > word.end) return false;
    first = std::min(first, k);
    last = k;
  }
  if (first == numbers_end) return true;
  if (settled[first].begin == word.begin && settled[last].end == word.end) return false;
  // Nor where it begins at a counter, taking it from its number (三日|付 stays みっか + づけ,
  // not 三 + 日付 ひづけ): a piece that is no numeral right after another is a counter.
  if (first > numbers_begin && settled[first - 1].entry &&
      settled[first - 1].end == settled[first].begin &&
      NumeralLength(ToU32WellFormed(settled[first].entry->surface)) == 0)
    return false;
  for (size_t k = first; k <= last; ++k) settled[k].entry = nullptr;
  return true;
}

// True when nothing lies between the two words.
bool Adjacent(const TextWord& before, const TextWord& after) {
  return before.start + before.length == after.start;
}

// Works out the entries of the words that have none yet, from the worker's kept words. After
// a word that was not kept, the feature string of the word after next is fetched while this
// one is worked out: new words come in runs (a worker's first answers), and their strings lie
// scattered over the dictionary.
void KeepEntries(std::string_view chunk, const WordReader& reader, EngineWorker& worker) {
  std::vector<TextWord>& words = worker.words;
  bool meeting_new_words = true;
  for (size_t i = 0; i < words.size(); ++i) {
    if (meeting_new_words && i + 2 < words.size() && words[i + 2].feature) {
      for (int line = 0; line < 3; ++line) __builtin_prefetch(words[i + 2].feature + 64 * line);
    }
    TextWord& word = words[i];
    if (word.entry || word.unknown || !word.feature) continue;
    auto [kept, added] = worker.entries.FindOrAdd(word.feature);
    word.entry = kept;
    meeting_new_words = added;
    if (added)
      reader.Describe(chunk.substr(word.start, word.length), word.feature, false, worker.scratch,
                      *kept);
  }
}

// True for a word that ends a sentence: 。, ！, ？ or a line break before the next word.
bool EndsSentence(std::string_view chunk, const TextWord& word, const TextWord* next) {
  std::string_view surface = chunk.substr(word.start, word.length);
  if (surface == "。" || surface == "！" || surface == "？" || surface == "!" || surface == "?")
    return true;
  size_t end = word.start + word.length;
  size_t gap_end = next ? next->start : chunk.size();
  return chunk.substr(end, gap_end - end).find('\n') != std::string_view::npos;
}

// Gives the words that context_rules reads by their neighbours the reading the neighbours
// decide, each in an entry of its own (the kept entry stays as the dictionary word is).
void ReadByContext(std::string_view chunk, const WordReader& reader, EngineWorker& worker) {
  std::vector<TextWord>& words = worker.words;
  size_t used = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    TextWord& word = words[i];
    if (!word.entry || word.settled) continue;
    const std::string_view surface = chunk.substr(word.start, word.length);
    if (!IsReadByContext(surface)) continue;
    Neighbours around;
    if (i > 0 && Adjacent(words[i - 1], word)) {
      around.before = chunk.substr(words[i - 1].start, words[i - 1].length);
      around.before_pos1 = reader.Pos1Of(words[i - 1].feature, worker.before_pos);
    }
    if (i + 1 < words.size() && Adjacent(word, words[i + 1])) {
      around.after = chunk.substr(words[i + 1].start, words[i + 1].length);
      around.after_pos1 = reader.Pos1Of(words[i + 1].feature, worker.after_pos);
    }
    std::string buffer;
    for (size_t k = i; k-- > 0 && !EndsSentence(chunk, words[k], &words[k + 1]);) {
      std::string_view earlier = chunk.substr(words[k].start, words[k].length);
      if ((earlier == "は" || earlier == "も" || earlier == "が" || earlier == "を") &&
          reader.Pos1Of(words[k].feature, buffer) == "助詞") {
        around.marked_before = true;
        break;
      }
    }
    std::optional<std::u32string_view> reading = ContextReading(surface, around);
    if (!reading || *reading == word.entry->reading) continue;
    if (used == worker.context_entries.size()) worker.context_entries.emplace_back();
    WordEntry& entry = worker.context_entries[used++];
    DescribeSettledWord(surface, *reading, entry);
    entry.grade_mask = word.entry->grade_mask;
    word.entry = &entry;
  }
}

}  // namespace

void FuriganaEngine::Impl::AnalyseChunk(std::string_view chunk, size_t chunk_begin, int grade,
                                        std::span<FixedWord> fixed, EngineWorker& worker,
                                        WordSink& sink) const {
  if (!worker.session.Parse(chunk, worker.words)) {
    if (!chunk.empty()) sink.Plain(chunk);
    return;
  }
  AnswerPath(chunk, chunk_begin, grade, fixed, worker, sink);
}

void FuriganaEngine::Impl::AnswerPath(std::string_view chunk, size_t chunk_begin, int grade,
                                      std::span<FixedWord> fixed, EngineWorker& worker,
                                      WordSink& sink) const {
  std::vector<TextWord>& words = worker.words;
  if (worker.entries.size() > kMaxKeptWords) worker.entries.Clear();
  KeepEntries(chunk, reader, worker);
  // The words settled against the best path: the caller's fixed words in the chunk, then the
  // numbers with their counters and the compounds, each where it overlaps none before it.
  std::vector<SettledWord>& settled = worker.settled;
  settled.clear();
  for (FixedWord& word : fixed) {
    if (word.begin >= chunk_begin && word.end <= chunk_begin + chunk.size())
      settled.push_back({word.begin - chunk_begin, word.end - chunk_begin, &word.entry});
  }
  const size_t fixed_count = settled.size();
  auto overlaps = [&](const SettledWord& word, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      if (word.begin < settled[k].end && settled[k].begin < word.end) return true;
    }
    return false;
  };
  auto overlaps_fixed = [&](const SettledWord& word) { return overlaps(word, 0, fixed_count); };
  worker.numerals.Find(chunk, words, settled);
  settled.erase(std::remove_if(settled.begin() + fixed_count, settled.end(), overlaps_fixed),
                settled.end());
  size_t numbers_end = settled.size();
  // Words written without some of their okurigana, where no fixed word or number is.
  worker.okurigana.Find(chunk, words, settled);
  settled.erase(
      std::remove_if(settled.begin() + numbers_end, settled.end(),
                     [&](const SettledWord& word) { return overlaps(word, 0, numbers_end); }),
      settled.end());
  const size_t okurigana_end = settled.size();
  if (worker.finder) {
    worker.finder->Find(worker.session.text(), words, *worker.compound_lookup,
                        worker.compounds_here);
    for (auto [first, compound] : worker.compounds_here) {
      const size_t end = first + (compound->end - compound->first);
      const TextWord& last = words[end - 1];
      // The words beside a compound are cut again where the best path took one of them for an
      // affix of a word inside it (一|日中|雨: 雨 the suffix う of 日中): as a whole, the
      // compound may leave it a word of its own (一日中|雨 あめ). Other neighbours stay.
      std::string& buffer = worker.scratch.fields;
      bool recut = (first > 0 && Adjacent(words[first - 1], words[first]) &&
                    reader.IsPrefix(words[first - 1].feature, buffer)) ||
                   (end < words.size() && Adjacent(last, words[end]) &&
                    reader.IsSuffix(words[end].feature, buffer));
      SettledWord word{words[first].start, last.start + last.length, &compound->entry, recut};
      if (!overlaps_fixed(word) && !overlaps(word, numbers_end, okurigana_end) &&
          TakesOverNumbers(word, settled, fixed_count, numbers_end))
        settled.push_back(word);
    }
  }
  // Sino-Japanese pairs that MeCab cuts, where nothing else was settled.
  const size_t pairs_begin = settled.size();
  worker.kanji_words.FindPairs(chunk, words, settled);
  settled.erase(
      std::remove_if(settled.begin() + pairs_begin, settled.end(),
                     [&](const SettledWord& word) { return overlaps(word, 0, pairs_begin); }),
      settled.end());
  settled.erase(std::remove_if(settled.begin(), settled.end(),
                               [](const SettledWord& word) { return !word.entry; }),
                settled.end());
  if (!settled.empty()) {
    std::sort(settled.begin(), settled.end(),
              [](const SettledWord& a, const SettledWord& b) { return a.begin < b.begin; });
    std::string& buffer = worker.scratch.fields;
    auto is_anchor = [&](const TextWord& word) {
      return reader.IsFunctionWord(word.feature, buffer);
    };
    Reanalyse(chunk, settled, is_anchor, worker.parser, words, worker.rebuilt);
    KeepEntries(chunk, reader, worker);
  }
  ReadByContext(chunk, reader, worker);
  worker.kanji_words.ReadSingleKanji(chunk, words);
  EmitWords(chunk, words, grade, reader, worker.emit, sink);
}

void FuriganaEngine::Impl::Analyse(const Sentence& text, int grade,
                                   std::span<const FixedReading> fixed, WordSink& sink) const {
  WorkerPool<EngineWorker>::Lease lease(pool);
  const std::string_view utf8 = text.utf8();
  std::vector<FixedWord> fixed_words = FixedWordsOf(text, fixed);
  std::vector<TextSpan> fixed_spans, whole;
  for (const FixedWord& word : fixed_words) fixed_spans.push_back({word.begin, word.end});
  for (const SentencePiece& piece : CutSentence(utf8, fixed_spans)) {
    std::string_view rest = utf8.substr(piece.begin, piece.end - piece.begin);
    if (!piece.analysed) {
      sink.Plain(rest);
      continue;
    }
    for (size_t at = piece.begin; !rest.empty();) {
      // A chunk never cuts a fixed word.
      whole.clear();
      for (const TextSpan& span : fixed_spans) {
        if (span.begin >= at) whole.push_back({span.begin - at, span.end - at});
      }
      size_t end = ChunkEnd(rest, whole);
      AnalyseChunk(rest.substr(0, end), at, grade, fixed_words, lease.worker(), sink);
      rest.remove_prefix(end);
      at += end;
    }
  }
}

std::vector<AnswerWord> FuriganaEngine::Impl::PerKanjiWords(const Sentence& sentence) const {
  const Sentence text(PerKanjiText(sentence.chars()));
  std::vector<AnswerWord> words;
  WordListSink sink(words, text.chars());
  AnalyseAsWritten(text, 1, {}, sink);
  return words;
}

std::vector<bool> FuriganaEngine::Impl::VariantsToRead(const Sentence& sentence) const {
  // The words of the sentence as written (marks left out) and with every variant in its
  // standard form, at the grade that reads every word (variant_reading.h decides).
  const AnalysisText as_written(sentence);
  const AnalysisText as_standard(sentence, std::vector<bool>(sentence.size(), true));
  std::vector<VariantWord> written, standard;
  VariantWordSink written_list(written), standard_list(standard);
  Analyse(as_written.text(), 1, {}, written_list);
  Analyse(as_standard.text(), 1, {}, standard_list);
  return VariantsReadAsStandard(written, standard, as_written);
}

void FuriganaEngine::Impl::AnalyseAsWritten(const Sentence& sentence, int grade,
                                            std::span<const FixedReading> fixed,
                                            WordSink& sink) const {
  const AnalysisChanges changes = ChangesOf(sentence);
  if (!changes.any()) {
    Analyse(sentence, grade, fixed, sink);
    return;
  }
  const AnalysisText analysis(sentence,
                              changes.variants ? VariantsToRead(sentence) : std::vector<bool>{});
  // The fixed readings over the analysis text: from the cluster of a span's first character to
  // that of its last.
  std::vector<FixedReading> moved;
  for (const FixedReading& f : fixed) {
    if (f.begin >= f.end || f.end > sentence.size()) continue;
    moved.push_back(
        {analysis.AnalysisIndexOf(f.begin), analysis.AnalysisIndexOf(f.end - 1) + 1, f.reading});
  }
  RespellingSink respelling(analysis, sink);
  Analyse(analysis.text(), grade, moved, respelling);
}

void FuriganaEngine::Impl::GatherEvidence(std::string_view chunk,
                                          const std::vector<AnswerWord>& answer,
                                          std::span<const TextSpan> best_words,
                                          std::span<const PathGap> gaps, EngineWorker& worker,
                                          std::vector<WordEvidence>& evidence) const {
  std::string& buffer = worker.scratch.fields;
  evidence.assign(answer.size(), {});
  // The main dictionary's entries of each word's characters, looked up in the chunk as parsed.
  const std::string& parsed = worker.session.text();
  WorkerLookup lookup(worker.session);
  std::vector<DictionaryToken> tokens;
  // The compound dictionary's own best analysis of the chunk, where it is no longer than a long
  // sentence: IPADIC's analysis of a long run of one kind of characters (numerals) takes time
  // that grows with the square of its length, which the engine's own analysis never meets.
  std::vector<TextWord> second;
  if (worker.compound_lookup && chunk.size() <= kLongPieceBytes)
    worker.compound_lookup->session().Parse(chunk, second);
  const size_t second_field = compounds ? compounds->layout().reading_field : 0;
  size_t s = 0;  // the first word of `second` that may begin at or after the word
  size_t g = 0;  // the first word of the best path that may end after the word's start
  for (size_t w = 0, byte = 0; w < answer.size(); ++w) {
    const AnswerWord& word = answer[w];
    const size_t bytes = ToUtf8(word.surface).size();
    const size_t end = byte + bytes;
    if (word.reading.empty() || word.origin != ReadingOrigin::kDictionary || end > parsed.size()) {
      byte = end;
      continue;
    }
    WordEvidence& found = evidence[w];
    found = WordEvidenceOf(parsed.data() + byte, parsed.data() + end, word.reading, lookup, reader,
                           tokens, buffer);
    // How nearly MeCab reads its bytes otherwise: the least gap of the best path's words over
    // them.
    while (g < best_words.size() && best_words[g].end <= byte) ++g;
    for (size_t k = g; k < best_words.size() && k < gaps.size() && best_words[k].begin < end; ++k)
      if (gaps[k].extra < found.gap.extra) found.gap = gaps[k];
    // The compound dictionary's words from the word's first byte to its last, where it cuts
    // there too, each with a reading.
    while (s < second.size() && second[s].start < byte) ++s;
    if (s < second.size() && second[s].start == byte) {
      std::u32string reading;
      size_t e = s;
      bool whole = true;
      for (; e < second.size() && second[e].start < end; ++e) {
        const std::u32string part = second[e].feature
                                        ? ToHiragana(DictionaryReading(FeatureFieldOf(
                                              second[e].feature, second_field, buffer)))
                                        : std::u32string();
        whole = whole && !part.empty();
        reading += part;
      }
      if (whole && second[e - 1].start + second[e - 1].length == end && reading != word.reading)
        found.second_reading = std::move(reading);
    }
    byte = end;
  }
}

std::vector<ReviewNote> FuriganaEngine::Review(std::string_view sentence,
                                               const ReviewSettings& settings,
                                               std::span<const FixedReading> fixed) const {
  return Review(Sentence(sentence), settings, fixed);
}

std::vector<ReviewNote> FuriganaEngine::Review(const Sentence& sentence,
                                               const ReviewSettings& settings,
                                               std::span<const FixedReading> fixed) const {
  std::vector<ReviewNote> notes;
  if (IsPerKanjiSentence(sentence.chars())) return notes;
  const AnalysisChanges changes = ChangesOf(sentence);
  const AnalysisText analysis(
      sentence, changes.variants ? impl_->VariantsToRead(sentence) : std::vector<bool>{});
  // The fixed words over the analysis text, as the answer takes them.
  std::vector<FixedReading> moved;
  for (const FixedReading& f : fixed) {
    if (f.begin >= f.end || f.end > sentence.size()) continue;
    moved.push_back(
        {analysis.AnalysisIndexOf(f.begin), analysis.AnalysisIndexOf(f.end - 1) + 1, f.reading});
  }
  std::vector<FixedWord> fixed_words = FixedWordsOf(analysis.text(), moved);
  WorkerPool<EngineWorker>::Lease lease(impl_->pool);
  EngineWorker& worker = lease.worker();
  std::vector<std::vector<TextWord>> paths;
  std::vector<long> extra;
  std::vector<PathGap> gaps;
  std::vector<TextSpan> best_words;
  std::vector<std::vector<AnswerWord>> answers;
  std::vector<WordEvidence> evidence;
  const Sentence& text = analysis.text();
  std::string_view rest = text.utf8();
  size_t offset = 0;  // characters of the analysis text before the chunk
  size_t at = 0;      // bytes of the analysis text before the chunk
  while (!rest.empty()) {
    const size_t end = ReviewPieceEnd(rest);
    const std::string_view chunk = rest.substr(0, end);
    rest.remove_prefix(end);
    // Each of the best analyses answered as the best one is, at the grade that reads every word.
    // A piece longer than a long sentence (a run of numerals, a list without stops) has its
    // next best analyses differ each in one place of it, yet costs a whole answer each: it
    // looks at one more analysis only, and leaves the rest of its doubts to the dictionaries.
    const size_t most = chunk.size() > kLongPieceBytes ? 2 : settings.max_paths;
    worker.session.ParseBestPaths(chunk, settings.margin, std::max<size_t>(most, 1), paths, extra,
                                  gaps);
    best_words.clear();
    if (!paths.empty())
      for (const TextWord& word : paths[0])
        best_words.push_back({word.start, word.start + word.length});
    // An analysis that cuts and reads every word as one before it does (another part of speech
    // somewhere) would be answered alike: only the first is answered. Numerals and dates have
    // many such, each costing a whole answer.
    DropSameReadings(paths, extra, impl_->dictionary->layout().reading_field,
                     worker.scratch.fields);
    // With fixed words in the chunk, the answer they make comes first, as the one reviewed, and
    // the best analyses of the text as it stands follow it.
    const bool has_fixed =
        !paths.empty() && std::any_of(fixed_words.begin(), fixed_words.end(), [&](const auto& w) {
          return w.begin >= at && w.end <= at + chunk.size();
        });
    const size_t first = has_fixed ? 1 : 0;
    answers.assign(paths.size() + first, {});
    if (has_fixed) extra.insert(extra.begin(), 0);
    const std::u32string_view chars = std::u32string_view(text.chars()).substr(offset);
    {
      // The analyses share the chunk's text, and look up compounds at the same places.
      RememberedLookups remembered(worker.compound_lookup.get());
      if (has_fixed) {
        worker.words = paths[0];
        WordListSink sink(answers[0], chars);
        impl_->AnswerPath(chunk, at, 1, fixed_words, worker, sink);
      }
      for (size_t k = 0; k < paths.size(); ++k) {
        worker.words = std::move(paths[k]);
        WordListSink sink(answers[k + first], chars);
        impl_->AnswerPath(chunk, 0, 1, {}, worker, sink);
      }
    }
    evidence.clear();
    if (!answers.empty())
      impl_->GatherEvidence(chunk, answers[0], best_words, gaps, worker, evidence);
    AddReviewNotes(answers, extra, evidence, settings, offset, analysis, notes);
    at += chunk.size();
    offset = text.IndexOfByte(at);
  }
  return notes;
}

std::vector<AnswerWord> FuriganaEngine::Words(const Sentence& sentence, Grade grade,
                                              std::span<const FixedReading> fixed) const {
  return Words(sentence, RulesGrade(grade), fixed);
}

std::vector<AnswerWord> FuriganaEngine::Words(const Sentence& sentence, int grade,
                                              std::span<const FixedReading> fixed) const {
  std::vector<AnswerWord> words;
  WordListSink sink(words, sentence.chars());
  if (IsPerKanjiSentence(sentence.chars())) {
    AnswerPerKanji(sentence.chars(), impl_->PerKanjiWords(sentence), sink);
  } else {
    impl_->AnalyseAsWritten(sentence, grade, fixed, sink);
  }
  return words;
}

void FuriganaEngine::ForgetWords() const {
  impl_->pool.ForEachIdle([](EngineWorker& worker) {
    worker.entries.Clear();
    if (worker.finder) worker.finder->Forget();
  });
}

std::string FuriganaEngine::Answer(std::string_view sentence, std::string_view grade,
                                   std::span<const FixedReading> fixed) const {
  std::optional<Grade> level = Grade::FromFormField(grade);
  if (!level) return RenderError(kGradeFieldError);
  return Answer(Sentence(sentence), *level, fixed);
}

std::string FuriganaEngine::Answer(std::string_view sentence, Grade grade,
                                   std::span<const FixedReading> fixed) const {
  return Answer(Sentence(sentence), grade, fixed);
}

std::string FuriganaEngine::Answer(const Sentence& sentence, Grade grade,
                                   std::span<const FixedReading> fixed) const {
  const int level = RulesGrade(grade);
  AnswerWriter writer(sentence.utf8().size() * 20);  // answers run about 19 times the text
  AnswerWriterSink sink(writer);
  if (IsPerKanjiSentence(sentence.chars())) {
    AnswerPerKanji(sentence.chars(), impl_->PerKanjiWords(sentence), sink);
  } else {
    impl_->AnalyseAsWritten(sentence, level, fixed, sink);
  }
  return writer.Finish();
}

}  // namespace sorane
