#include "engine/furigana_engine.h"

#include <mecab.h>

#include <fstream>
#include <sstream>

#include "engine/kana.h"
#include "engine/kanji_table.h"
#include "engine/okurigana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// MeCab's lattice grows with its input; longer sentences are analysed in pieces of about this
// many bytes, cut after a line break or a sentence end where there is one.
constexpr size_t kChunkBytes = 16 * 1024;

bool IsReadingChar(char32_t c) { return IsHiragana(c) || c == U'ー' || c == U'ゔ'; }

// A reading from the dictionary, as hiragana; empty when the field holds no usable reading.
std::u32string DictionaryReading(std::string_view field) {
  if (field.empty() || field == "*") return {};
  std::u32string reading = ToHiragana(ToU32(field));
  for (char32_t c : reading) {
    if (!IsReadingChar(c) && !IsKatakana(c)) return {};
  }
  return reading;
}

// Where to cut `text` so that the first piece is at most about kChunkBytes long.
size_t ChunkEnd(std::string_view text) {
  if (text.size() <= kChunkBytes) return text.size();
  std::string_view window = text.substr(0, kChunkBytes);
  for (std::string_view mark : {"\n", "\xE3\x80\x82" /* 。 */, " "}) {
    size_t at = window.rfind(mark);
    if (at != std::string_view::npos && at > 0) return at + mark.size();
  }
  size_t end = kChunkBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

std::optional<int> ParseGrade(std::string_view grade) {
  if (grade.empty()) return 1;
  if (grade.size() == 1 && grade[0] >= '1' && grade[0] <= '8') return grade[0] - '0';
  return std::nullopt;
}

bool NeedsReadingAtGrade(std::u32string_view surface, int grade) {
  for (char32_t c : surface) {
    if (!IsKanjiLike(c)) continue;
    if (grade <= 1) return true;
    if (!IsIdeograph(c)) continue;
    int g = KanjiGrade(c);
    if (g == 0) g = 10;
    if (grade <= 7 ? g >= grade : g >= 9) return true;
  }
  return false;
}

bool IsPerKanjiSentence(std::u32string_view sentence) {
  if (sentence.empty() || sentence.size() % 2 != 0) return false;
  for (size_t i = 0; i < sentence.size(); i += 2) {
    if (sentence[i] != U'/') return false;
  }
  return true;
}

std::u32string NormaliseSentence(std::string_view sentence) {
  std::u32string text = ToU32(sentence);
  for (char32_t& c : text) {
    if (c == 0) c = 0xFFFD;
  }
  return text;
}

struct FuriganaEngine::Worker {
  std::unique_ptr<MeCab::Tagger> tagger;
  std::unique_ptr<MeCab::Lattice> lattice;
  std::string unquote_buffer;
};

// A worker taken from the engine's pool for one call, given back at its end: one tagger and
// lattice per thread at a time, created only when every existing one is busy.
class FuriganaEngine::WorkerLease {
 public:
  explicit WorkerLease(const FuriganaEngine& engine) : engine_(engine) {
    {
      std::lock_guard<std::mutex> lock(engine_.pool_mutex_);
      if (!engine_.idle_workers_.empty()) {
        worker_ = std::move(engine_.idle_workers_.back());
        engine_.idle_workers_.pop_back();
      }
    }
    if (!worker_) {
      worker_ = std::make_unique<Worker>();
      worker_->tagger.reset(engine_.model_->createTagger());
      worker_->lattice.reset(engine_.model_->createLattice());
    }
  }
  ~WorkerLease() {
    std::lock_guard<std::mutex> lock(engine_.pool_mutex_);
    engine_.idle_workers_.push_back(std::move(worker_));
  }
  Worker& worker() { return *worker_; }

 private:
  const FuriganaEngine& engine_;
  std::unique_ptr<Worker> worker_;
};

FuriganaEngine::FuriganaEngine(std::string dictionary_dir, DictionaryLayout layout,
                               MeCab::Model* model)
    : dictionary_dir_(std::move(dictionary_dir)), layout_(std::move(layout)), model_(model) {}

FuriganaEngine::~FuriganaEngine() = default;

std::unique_ptr<FuriganaEngine> FuriganaEngine::Open(const std::string& dictionary_dir,
                                                     std::string* error) {
  std::ifstream dicrc(dictionary_dir + "/dicrc");
  if (!dicrc) {
    if (error) *error = "no MeCab dictionary in " + dictionary_dir + " (dicrc not found)";
    return nullptr;
  }
  std::stringstream text;
  text << dicrc.rdbuf();
  std::optional<DictionaryLayout> layout = ReadDictionaryLayout(text.str());
  if (!layout) {
    if (error)
      *error = "the MeCab dictionary in " + dictionary_dir +
               " is neither UniDic nor IPADIC (no reading field in its dicrc)";
    return nullptr;
  }
  // The argument form keeps a folder name with spaces whole.
  std::string arg0 = "sorane", arg1 = "-d", arg2 = dictionary_dir;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
  MeCab::Model* model = MeCab::createModel(3, argv);
  if (!model) {
    if (error) *error = "MeCab cannot open " + dictionary_dir + ": " + MeCab::getLastError();
    return nullptr;
  }
  return std::unique_ptr<FuriganaEngine>(
      new FuriganaEngine(dictionary_dir, std::move(*layout), model));
}

std::unique_ptr<FuriganaEngine> FuriganaEngine::OpenFromSetting(std::string_view setting,
                                                                std::string* error) {
  std::string dir = FindDictionaryDir(setting);
  if (dir.empty()) {
    if (error)
      *error =
          "no MeCab dictionary found: install unidic-mecab or mecab-ipadic-utf8, or set "
          "SORANE_MECAB_DICDIR";
    return nullptr;
  }
  return Open(dir, error);
}

void FuriganaEngine::AnalyseChunk(std::string_view utf8, int grade, Worker& worker,
                                  std::vector<AnswerWord>& words) const {
  MeCab::Lattice& lattice = *worker.lattice;
  lattice.set_sentence(utf8.data(), utf8.size());
  const char* base = lattice.sentence();
  size_t done = 0;
  auto add_plain = [&](std::string_view text) {
    if (!text.empty()) words.push_back({ToU32(text), {}, {}});
  };
  if (worker.tagger->parse(&lattice)) {
    for (const MeCab::Node* node = lattice.bos_node(); node; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      size_t start = static_cast<size_t>(node->surface - base);
      if (start < done || start + node->length > utf8.size()) continue;
      // What MeCab skipped before the word (spaces, tabs, line breaks) is a word of its own.
      add_plain(utf8.substr(done, start - done));
      done = start + node->length;
      AnswerWord word{ToU32(utf8.substr(start, node->length)), {}, {}};
      bool kanji = false, katakana = false, all_kana = true;
      for (char32_t c : word.surface) {
        kanji = kanji || IsKanjiLike(c);
        katakana = katakana || IsKatakana(c);
        all_kana = all_kana && IsKanaRunChar(c);
      }
      if (kanji || (katakana && !all_kana)) {
        std::u32string reading;
        if (node->stat != MECAB_UNK_NODE && node->feature) {
          std::vector<std::string_view> fields =
              SplitFeatureFields(node->feature, layout_.reading_field + 1, worker.unquote_buffer);
          if (fields.size() > layout_.reading_field)
            reading = DictionaryReading(fields[layout_.reading_field]);
        }
        if (kanji) {
          if (!reading.empty() && NeedsReadingAtGrade(word.surface, grade)) {
            word.reading = std::move(reading);
            if (auto parts = AlignOkurigana(word.surface, word.reading)) {
              word.parts = std::move(*parts);
            }
          }
        } else {
          word.reading = reading.empty() ? ToHiragana(word.surface) : std::move(reading);
        }
      } else if (katakana) {
        word.reading = ToHiragana(word.surface);
      }
      if (word.reading == word.surface) word.reading.clear();
      words.push_back(std::move(word));
    }
  }
  add_plain(utf8.substr(std::min(done, utf8.size())));
}

std::vector<AnswerWord> FuriganaEngine::Words(std::u32string_view sentence, int grade) const {
  std::vector<AnswerWord> words;
  if (IsPerKanjiSentence(sentence)) {
    words.reserve(sentence.size());
    for (size_t i = 0; i < sentence.size(); i += 2) {
      words.push_back({U"/", {}, {}});
      char32_t c = sentence[i + 1];
      AnswerWord word{std::u32string(1, c), {}, {}};
      if (IsIdeograph(c)) {
        word.reading = KanjiCompoundReading(c);
      } else if (IsKatakana(c)) {
        word.reading = ToHiragana(word.surface);
      }
      if (word.reading == word.surface) word.reading.clear();
      words.push_back(std::move(word));
    }
    return words;
  }
  std::string utf8 = ToUtf8(sentence);
  WorkerLease lease(*this);
  std::string_view rest = utf8;
  while (!rest.empty()) {
    size_t end = ChunkEnd(rest);
    AnalyseChunk(rest.substr(0, end), grade, lease.worker(), words);
    rest.remove_prefix(end);
  }
  return words;
}

std::string FuriganaEngine::Answer(std::string_view sentence, std::string_view grade) const {
  std::optional<int> level = ParseGrade(grade);
  if (!level) return RenderError("grade must be empty or one of 1 to 8");
  return RenderAnswer(Words(NormaliseSentence(sentence), *level));
}

}  // namespace sorane
