#include "engine/furigana_engine.h"

#include <cstdlib>

#include "engine/analysis_text.h"
#include "engine/answer_words.h"
#include "engine/compounds.h"
#include "engine/grade_rules.h"
#include "engine/kanji_forms.h"
#include "engine/mecab_session.h"
#include "engine/per_kanji_answer.h"
#include "engine/review_notes.h"
#include "engine/sentence_pieces.h"
#include "engine/sentence_text.h"
#include "engine/word_cache.h"
#include "engine/word_reader.h"
#include "engine/worker_pool.h"
#include "reading/text.h"

namespace sorane {
namespace {

// Each worker keeps at most this many dictionary words worked out; then it starts afresh.
constexpr size_t kMaxKeptWords = 4096;

// The compound dictionary's session, as the compound finder looks words up.
class SessionLookup : public DictionaryLookup {
 public:
  explicit SessionLookup(const MecabDictionary& dictionary) : session_(dictionary) {}
  void LookUp(const char* begin, const char* end, std::vector<DictionaryToken>& tokens) override {
    session_.LookUp(begin, end, tokens);
  }

 private:
  MecabSession session_;
};

}  // namespace

// What one thread works with: a MeCab session, the words it has worked out, and with a
// compound dictionary its lookups and the compound runs met.
struct EngineWorker {
  EngineWorker(const MecabDictionary& dictionary, const MecabDictionary* compounds,
               const WordReader& reader)
      : session(dictionary) {
    if (compounds) {
      compound_lookup = std::make_unique<SessionLookup>(*compounds);
      finder = std::make_unique<CompoundFinder>(reader, compounds->layout().reading_field);
    }
  }

  MecabSession session;
  // Words by their dictionary entry; unknown words are not kept.
  WordCache<WordEntry> entries;
  WordScratch scratch;
  EmitScratch emit;
  // The words of the chunk being analysed, and the compound words that replace some of them.
  std::vector<TextWord> words;
  std::vector<std::pair<size_t, CompoundWord*>> compounds_here;
  std::unique_ptr<SessionLookup> compound_lookup;
  std::unique_ptr<CompoundFinder> finder;
};

FuriganaEngine::FuriganaEngine(std::unique_ptr<MecabDictionary> dictionary,
                               std::unique_ptr<MecabDictionary> compounds)
    : dictionary_(std::move(dictionary)),
      compounds_(std::move(compounds)),
      reader_(std::make_unique<WordReader>(dictionary_->layout(), compounds_ != nullptr)),
      pool_(std::make_unique<WorkerPool<EngineWorker>>([this] {
        return std::make_unique<EngineWorker>(*dictionary_, compounds_.get(), *reader_);
      })) {}

FuriganaEngine::~FuriganaEngine() = default;

const std::string& FuriganaEngine::dictionary_dir() const { return dictionary_->dir(); }

const std::string& FuriganaEngine::compound_dictionary_dir() const {
  static const std::string none;
  return compounds_ ? compounds_->dir() : none;
}

const DictionaryLayout& FuriganaEngine::layout() const { return dictionary_->layout(); }

std::unique_ptr<FuriganaEngine> FuriganaEngine::Open(const std::string& dictionary_dir,
                                                     std::string* error) {
  return Open(dictionary_dir, "", error);
}

std::unique_ptr<FuriganaEngine> FuriganaEngine::Open(const std::string& dictionary_dir,
                                                     const std::string& compound_dir,
                                                     std::string* error) {
  std::unique_ptr<MecabDictionary> dictionary = MecabDictionary::Open(dictionary_dir, error);
  if (!dictionary) return nullptr;
  std::unique_ptr<MecabDictionary> compounds;
  if (!compound_dir.empty()) {
    compounds = MecabDictionary::Open(compound_dir, error);
    if (!compounds) {
      if (error) *error = "compound dictionary: " + *error;
      return nullptr;
    }
  }
  return std::unique_ptr<FuriganaEngine>(
      new FuriganaEngine(std::move(dictionary), std::move(compounds)));
}

std::unique_ptr<FuriganaEngine> FuriganaEngine::OpenFromSetting(std::string_view setting,
                                                                std::string_view compound_setting,
                                                                std::string* error) {
  std::string dir = FindDictionaryDir(setting);
  if (dir.empty()) {
    if (error)
      *error =
          "no MeCab dictionary found: install unidic-mecab or mecab-ipadic-utf8, or set "
          "SORANE_MECAB_DICDIR";
    return nullptr;
  }
  // Which compound dictionary goes with the main one depends on the main one's kind.
  std::optional<DictionaryLayout> layout = LayoutOfDictionary(dir, error);
  if (!layout) return nullptr;
  return Open(dir, FindCompoundDictionaryDir(compound_setting, layout->name), error);
}

std::unique_ptr<FuriganaEngine> FuriganaEngine::OpenFromEnvironment(std::string* error) {
  const char* setting = std::getenv("SORANE_MECAB_DICDIR");
  const char* compound_setting = std::getenv("SORANE_MECAB_COMPOUND_DICDIR");
  return OpenFromSetting(setting ? setting : "", compound_setting ? compound_setting : "", error);
}

void FuriganaEngine::AnalyseChunk(std::string_view utf8, int grade, EngineWorker& worker,
                                  WordSink& sink) const {
  if (!worker.session.Parse(utf8, worker.words)) {
    if (!utf8.empty()) sink.Plain(utf8);
    return;
  }
  AnswerPath(utf8, grade, worker, sink);
}

void FuriganaEngine::AnswerPath(std::string_view utf8, int grade, EngineWorker& worker,
                                WordSink& sink) const {
  std::vector<TextWord>& words = worker.words;
  if (worker.entries.size() > kMaxKeptWords) worker.entries.Clear();
  // The entries kept for the words of the best path; a word met for the first time is worked
  // out here. After a word that was not kept, the feature string of the word after next is
  // fetched while this one is worked out: new words come in runs (a worker's first answers),
  // and their strings lie scattered over the dictionary.
  bool meeting_new_words = true;
  for (size_t i = 0; i < words.size(); ++i) {
    if (meeting_new_words && i + 2 < words.size() && words[i + 2].feature) {
      for (int line = 0; line < 3; ++line) __builtin_prefetch(words[i + 2].feature + 64 * line);
    }
    TextWord& word = words[i];
    if (word.unknown || !word.feature) continue;
    auto [kept, added] = worker.entries.FindOrAdd(word.feature);
    word.entry = kept;
    meeting_new_words = added;
    if (added)
      reader_->Describe(utf8.substr(word.start, word.length), word.feature, false, worker.scratch,
                        *kept);
  }
  worker.compounds_here.clear();
  if (worker.finder)
    worker.finder->Find(worker.session.text(), words, *worker.compound_lookup,
                        worker.compounds_here);
  EmitWords(utf8, words, worker.compounds_here, grade, *reader_, worker.emit, sink);
}

void FuriganaEngine::Analyse(std::string_view utf8, int grade, WordSink& sink) const {
  WorkerPool<EngineWorker>::Lease lease(*pool_);
  while (!utf8.empty()) {
    size_t end = ChunkEnd(utf8);
    AnalyseChunk(utf8.substr(0, end), grade, lease.worker(), sink);
    utf8.remove_prefix(end);
  }
}

std::vector<AnswerWord> FuriganaEngine::PerKanjiWords(std::u32string_view sentence) const {
  std::vector<AnswerWord> words;
  WordListSink sink(words);
  AnalyseAsWritten(ToUtf8(PerKanjiText(sentence)), 1, sink);
  return words;
}

std::vector<bool> FuriganaEngine::VariantsToRead(std::string_view utf8) const {
  // The words of the sentence as written (marks left out), at the grade that reads every word:
  // a variant is read as its standard form inside a word whose reading the dictionaries do not
  // give, so that a variant spelling they know (德川 とくがわ, 吃驚 びっくり) keeps its reading.
  const AnalysisText as_written(utf8);
  std::vector<AnswerWord> words;
  WordListSink list(words);
  Analyse(as_written.text(), 1, list);
  std::vector<bool> as_variant(as_written.sentence().size());
  size_t at = 0;
  for (const AnswerWord& word : words) {
    const size_t end = std::min(at + word.surface.size(), as_written.size());
    const bool read = !word.reading.empty() && word.origin == ReadingOrigin::kDictionary;
    if (!read && NeedsReadingAtGrade(word.surface, 1)) {
      for (size_t i = as_written.SentenceBegin(at); i < as_written.SentenceBegin(end); ++i)
        as_variant[i] = StandardFormOf(as_written.sentence()[i]).kind == FormKind::kVariant;
    }
    at = end;
  }
  return as_variant;
}

void FuriganaEngine::AnalyseAsWritten(std::string_view utf8, int grade, WordSink& sink) const {
  const AnalysisChanges changes = ChangesOf(utf8);
  if (!changes.any()) {
    Analyse(utf8, grade, sink);
    return;
  }
  const AnalysisText analysis(utf8, changes.variants ? VariantsToRead(utf8) : std::vector<bool>{});
  RespellingSink respelling(analysis, sink);
  Analyse(analysis.text(), grade, respelling);
}

std::vector<ReviewNote> FuriganaEngine::Review(std::string_view sentence,
                                               const ReviewSettings& settings) const {
  std::string normalised;
  if (!IsCleanUtf8(sentence)) {
    normalised = ToUtf8(NormaliseSentence(sentence));
    sentence = normalised;
  }
  std::vector<ReviewNote> notes;
  if (!sentence.empty() && sentence[0] == '/' && IsPerKanjiSentence(ToU32(sentence))) return notes;
  const AnalysisChanges changes = ChangesOf(sentence);
  const AnalysisText analysis(sentence,
                              changes.variants ? VariantsToRead(sentence) : std::vector<bool>{});
  WorkerPool<EngineWorker>::Lease lease(*pool_);
  EngineWorker& worker = lease.worker();
  std::vector<std::vector<TextWord>> paths;
  std::vector<std::vector<AnswerWord>> answers;
  std::string_view text = analysis.text();
  size_t offset = 0;  // characters of the analysis text before the chunk
  while (!text.empty()) {
    const size_t end = ReviewPieceEnd(text);
    const std::string_view chunk = text.substr(0, end);
    text.remove_prefix(end);
    // Each of the best analyses answered as the best one is, at the grade that reads every word.
    worker.session.ParseBestPaths(chunk, settings.margin, std::max<size_t>(settings.max_paths, 1),
                                  paths);
    answers.assign(paths.size(), {});
    for (size_t k = 0; k < paths.size(); ++k) {
      worker.words = std::move(paths[k]);
      WordListSink sink(answers[k]);
      AnswerPath(chunk, 1, worker, sink);
    }
    AddReviewNotes(answers, offset, analysis, notes);
    offset += ToU32WellFormed(chunk).size();
  }
  return notes;
}

std::vector<AnswerWord> FuriganaEngine::Words(std::u32string_view sentence, int grade) const {
  std::vector<AnswerWord> words;
  WordListSink sink(words);
  if (IsPerKanjiSentence(sentence)) {
    AnswerPerKanji(sentence, PerKanjiWords(sentence), sink);
  } else {
    AnalyseAsWritten(ToUtf8(sentence), grade, sink);
  }
  return words;
}

void FuriganaEngine::ForgetWords() const {
  pool_->ForEachIdle([](EngineWorker& worker) {
    worker.entries.Clear();
    if (worker.finder) worker.finder->Forget();
  });
}

std::string FuriganaEngine::Answer(std::string_view sentence, std::string_view grade) const {
  std::optional<int> level = ParseGrade(grade);
  if (!level) return RenderError("grade must be empty or one of 1 to 8");
  std::string normalised;
  if (!IsCleanUtf8(sentence)) {
    normalised = ToUtf8(NormaliseSentence(sentence));
    sentence = normalised;
  }
  AnswerWriter writer(sentence.size() * 20);  // answers run about 19 times the text
  AnswerWriterSink sink(writer);
  // A per-kanji sentence has an even number of characters, every other one "/".
  if (!sentence.empty() && sentence[0] == '/') {
    std::u32string text = ToU32(sentence);
    if (IsPerKanjiSentence(text)) {
      AnswerPerKanji(text, PerKanjiWords(text), sink);
      return writer.Finish();
    }
  }
  AnalyseAsWritten(sentence, *level, sink);
  return writer.Finish();
}

}  // namespace sorane
