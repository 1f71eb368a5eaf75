#include "engine/furigana_engine.h"

#include <mecab.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/compounds.h"
#include "reading/kana.h"
#include "engine/kanji_table.h"
#include "engine/okurigana.h"
#include "reading/text.h"

namespace sorane {
namespace {

// MeCab's lattice grows with its input; longer sentences are analysed in pieces of about this
// many bytes, cut after a line break or a sentence end where there is one.
constexpr size_t kChunkBytes = 16 * 1024;

// Kinds of final change into っ: く before a k sound (六回 ろっかい); ち or つ before a k, s,
// t or p sound (一回 いっかい, 八本 はっぽん); じゅう into じっ before those (十回 じっかい).
constexpr int kSokuonBeforeK = 1;
constexpr int kSokuonBeforeKstp = 2;
constexpr int kSokuonJuu = 3;

bool StartsWithSoundOf(std::u32string_view reading, std::u32string_view rows) {
  if (reading.empty()) return false;
  char32_t c = reading[0];
  for (size_t i = 0; i < rows.size(); i += 2) {
    if (c >= rows[i] && c <= rows[i + 1]) return true;
  }
  return false;
}

// The reading of a word that ends in っ before `next`, or nothing when it does not change.
std::optional<std::u32string> SokuonReading(std::u32string_view reading, int kind,
                                            std::u32string_view next) {
  // Ranges of hiragana with a k sound, and with a k, s, t or p sound (unvoiced only).
  static constexpr std::u32string_view kK = U"かかききくくけけここ";
  static constexpr std::u32string_view kKstp =
      U"かかききくくけけここささししすすせせそそたたちちつつててととぱぱぴぴぷぷぺぺぽぽ";
  if (kind == kSokuonBeforeK && reading.ends_with(U"く") && StartsWithSoundOf(next, kK))
    return std::u32string(reading.substr(0, reading.size() - 1)) + U"っ";
  if (kind == kSokuonBeforeKstp && (reading.ends_with(U"ち") || reading.ends_with(U"つ")) &&
      StartsWithSoundOf(next, kKstp))
    return std::u32string(reading.substr(0, reading.size() - 1)) + U"っ";
  if (kind == kSokuonJuu && reading.ends_with(U"じゅう") && StartsWithSoundOf(next, kKstp))
    return std::u32string(reading.substr(0, reading.size() - 2)) + U"っ";
  return std::nullopt;
}

// The feature fields a word with kanji is read for.
enum FeatureSlot : size_t {
  kSlotReading,
  kSlotGoshu,
  kSlotFinalChange,
  kSlotPos1,
  kSlotInitialChange,
  kSlotInitialForm,
  kSlotCount
};

// The first kana of a native word in its voiced form inside a compound (通り → どおり): the
// voiceless kana of the k, s, t and h rows take their voiced neighbour. Nothing for others.
std::optional<std::u32string> VoicedReading(std::u32string_view reading) {
  static constexpr std::u32string_view kVoiceless = U"かきくけこさしすせそたちつてとはひふへほ";
  if (reading.empty() || kVoiceless.find(reading[0]) == std::u32string_view::npos)
    return std::nullopt;
  std::u32string voiced(reading);
  voiced[0] += 1;  // が follows か, ば follows は, and so on
  return voiced;
}

// The first kana of a word in its voiced form turned back into its voiceless neighbour
// (がわ → かわ). Nothing when it does not start with a voiced kana of the k, s, t or h rows.
std::optional<std::u32string> UnvoicedReading(std::u32string_view reading) {
  static constexpr std::u32string_view kVoiced = U"がぎぐげござじずぜぞだぢづでどばびぶべぼ";
  if (reading.empty() || kVoiced.find(reading[0]) == std::u32string_view::npos) return std::nullopt;
  std::u32string unvoiced(reading);
  unvoiced[0] -= 1;
  return unvoiced;
}

// True when UniDic's initial-change type says the word starts voiced in compounds with the
// kana it starts with: "ト濁" for とおり.
bool VoicesItsFirstKana(std::string_view initial_change, std::u32string_view reading) {
  if (reading.empty()) return false;
  std::u32string expected = {static_cast<char32_t>(reading[0] + 0x60), U'濁'};
  return initial_change == ToUtf8(expected);
}

// Each worker keeps at most this many dictionary words, and as many compound runs, worked out;
// then it starts afresh.
constexpr size_t kMaxKeptWords = 4096;

bool IsReadingChar(char32_t c) { return IsHiragana(c) || c == U'ー' || c == U'ゔ'; }

// A reading from the dictionary, as hiragana; empty when the field holds no usable reading.
std::u32string DictionaryReading(std::string_view field) {
  if (field.empty() || field == "*") return {};
  std::u32string reading;
  reading.reserve(field.size() / 3 + 1);
  for (size_t i = 0; i < field.size();) {
    unsigned char b = static_cast<unsigned char>(field[i]);
    // Kana are three bytes; anything else is no reading this engine can use.
    if ((b & 0xF0) != 0xE0 || i + 2 >= field.size()) return {};
    char32_t c = ((b & 0x0F) << 12) | ((static_cast<unsigned char>(field[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(field[i + 2]) & 0x3F);
    if ((c >= 0x30A1 && c <= 0x30F6) || c == U'ヽ' || c == U'ヾ') c -= 0x60;
    if (!IsReadingChar(c) && !IsKatakana(c)) return {};
    reading.push_back(c);
    i += 3;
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

// Decodes UTF-8 that is known to be well-formed (the normalised sentence), without checks.
std::u32string DecodeWellFormed(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if (b < 0xE0) {
      c = b & 0x1F;
      len = 2;
    } else if (b < 0xF0) {
      c = b & 0x0F;
      len = 3;
    } else {
      c = b & 0x07;
      len = 4;
    }
    for (size_t k = 1; k < len && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += len;
  }
  return out;
}

}  // namespace

std::optional<int> ParseGrade(std::string_view grade) {
  if (grade.empty()) return 1;
  if (grade.size() == 1 && grade[0] >= '1' && grade[0] <= '8') return grade[0] - '0';
  return std::nullopt;
}

namespace {

unsigned ComputeGradeMask(char32_t c) {
  if (!IsKanjiLike(c)) return 0;
  unsigned mask = 1u << 1;
  if (!IsIdeograph(c)) return mask;
  int g = KanjiGrade(c);
  if (g == 0) g = 10;
  for (int grade = 2; grade <= 7; ++grade) {
    if (g >= grade) mask |= 1u << grade;
  }
  if (g >= 9) mask |= 1u << 8;
  return mask;
}

// The grade masks of the main block of CJK ideographs, where nearly every kanji of a text is,
// worked out once.
constexpr char32_t kMaskTableFirst = 0x4E00, kMaskTableLast = 0x9FFF;

const std::vector<std::uint16_t>& MaskTable() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(kMaskTableLast - kMaskTableFirst + 1);
    for (char32_t c = kMaskTableFirst; c <= kMaskTableLast; ++c)
      t[c - kMaskTableFirst] = static_cast<std::uint16_t>(ComputeGradeMask(c));
    return t;
  }();
  return table;
}

}  // namespace

unsigned GradeMaskOf(char32_t c) {
  if (c >= kMaskTableFirst && c <= kMaskTableLast) return MaskTable()[c - kMaskTableFirst];
  return ComputeGradeMask(c);
}

bool KanjiNeedsReading(char32_t c, int grade) {
  if (!IsKanjiLike(c)) return false;
  if (grade <= 1) return true;
  if (!IsIdeograph(c)) return false;
  int g = KanjiGrade(c);
  if (g == 0) g = 10;
  return grade <= 7 ? g >= grade : g >= 9;
}

bool NeedsReadingAtGrade(std::u32string_view surface, int grade) {
  for (char32_t c : surface) {
    if (KanjiNeedsReading(c, grade)) return true;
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

bool IsCleanUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  auto tail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      if (b == 0) return false;
      ++p;
    } else if (b < 0xC2) {
      return false;
    } else if (b < 0xE0) {
      if (end - p < 2 || !tail(p[1])) return false;
      p += 2;
    } else if (b < 0xF0) {
      if (end - p < 3 || !tail(p[1]) || !tail(p[2])) return false;
      if (b == 0xE0 && p[1] < 0xA0) return false;   // overlong
      if (b == 0xED && p[1] >= 0xA0) return false;  // surrogates
      p += 3;
    } else if (b < 0xF5) {
      if (end - p < 4 || !tail(p[1]) || !tail(p[2]) || !tail(p[3])) return false;
      if (b == 0xF0 && p[1] < 0x90) return false;   // overlong
      if (b == 0xF4 && p[1] >= 0x90) return false;  // above U+10FFFF
      p += 4;
    } else {
      return false;
    }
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

// One word as the engine answers it, at every grade: bit g of grade_mask is set when the word
// gets its reading at grade g (1..8). Kept per dictionary entry, so that a word met again is
// not worked out again.
struct FuriganaEngine::WordEntry {
  std::string surface;
  unsigned grade_mask = 0;
  std::u32string reading;
  std::vector<ReadingPart> parts;
  std::string xml;  // the word rendered with its reading, made when it comes a second time
  unsigned uses = 0;
  // Sino-Japanese words: how the last kana turns into っ before a voiceless consonant
  // (kSokuon...), and whether the word is one (so that it can follow such a word).
  int sokuon = 0;
  bool sino = false;
  // A native noun in its unvoiced form that UniDic marks as starting voiced inside compounds
  // (通り, とおり; 予定通り, よていどおり).
  bool rendaku = false;
  // An entry in its voiced form, which only the second part of a compound takes (川 がわ in
  // 川沿い かわぞい, read so when MeCab takes it for the whole word's second part).
  bool voiced_form = false;
  // A particle, an auxiliary verb or a symbol, which a compound never holds (worked out for
  // words without kanji, with a compound dictionary only).
  bool function_word = false;
};

namespace {

// The words a worker has worked out, by dictionary entry (the address of MeCab's feature
// string). Entries live in a deque, so a reference stays valid while the cache grows; clearing
// keeps them, so that refilling reuses the memory their strings already hold instead of
// allocating every word anew.
template <class Entry>
class WordCache {
 public:
  // The entry kept for `key`, and true when it was not kept: then its contents are stale and
  // must be worked out.
  std::pair<Entry*, bool> Find(const char* key) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.key == key) return {&entries_[slot.index], false};
      if (!slot.key) {
        if (used_ == entries_.size()) entries_.emplace_back();
        slot = {key, used_};
        return {&entries_[used_++], true};
      }
    }
  }
  size_t size() const { return used_; }
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    used_ = 0;
  }

 private:
  struct Slot {
    const char* key = nullptr;
    size_t index = 0;
  };
  static size_t Hash(const char* key) {
    return static_cast<size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >>
                               17);
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (!slot.key) continue;
      size_t at = Hash(slot.key) & mask;
      while (slots_[at].key) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::deque<Entry> entries_;
  size_t used_ = 0;
  std::vector<Slot> slots_;  // open addressing, a power of two long, at most half full
};

}  // namespace

// A compound word of the compound dictionary that stands for the short words [first, end) of
// a run.
struct FuriganaEngine::CompoundWord {
  size_t first = 0;
  size_t end = 0;
  WordEntry entry;
};

struct FuriganaEngine::Worker {
  // Words by their dictionary entry; unknown words are not kept.
  WordCache<WordEntry> entries;
  std::unique_ptr<MeCab::Tagger> tagger;
  std::unique_ptr<MeCab::Lattice> lattice;
  std::string unquote_buffer;
  std::string sentence;
  std::u32string surface_chars;  // the word being worked out, decoded
  // The words of the chunk being analysed, and the compound words that replace some of them
  // (by the index of their first short word).
  std::vector<const MeCab::Node*> nodes;
  std::vector<WordEntry*> node_entries;  // each word's kept entry; null for unknown words
  std::vector<std::pair<size_t, CompoundWord*>> compounds_here;
  // With a compound dictionary: a lattice for its lookups, and the compound words found in
  // each run of short words met, by the run's text and cuts.
  std::unique_ptr<MeCab::Lattice> compound_lattice;
  std::unordered_map<std::string, std::vector<CompoundWord>> compounds;
  std::string compound_key;
  std::vector<TextSpan> word_spans, token_spans;
  std::vector<const MeCab::Node*> tokens;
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
      if (engine_.compound_model_)
        worker_->compound_lattice.reset(engine_.compound_model_->createLattice());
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
    : dictionary_dir_(std::move(dictionary_dir)), layout_(std::move(layout)), model_(model) {
  // The feature fields DescribeWord reads, ascending, and where each of them lands.
  sound_changes_ = layout_.goshu_field && layout_.final_change_field && layout_.pos_field &&
                   layout_.initial_change_field && layout_.initial_form_field;
  std::vector<std::pair<size_t, size_t>> wanted = {{layout_.reading_field, kSlotReading}};
  if (sound_changes_) {
    wanted.push_back({*layout_.goshu_field, kSlotGoshu});
    wanted.push_back({*layout_.final_change_field, kSlotFinalChange});
    wanted.push_back({*layout_.pos_field, kSlotPos1});
    wanted.push_back({*layout_.initial_change_field, kSlotInitialChange});
    wanted.push_back({*layout_.initial_form_field, kSlotInitialForm});
  }
  std::sort(wanted.begin(), wanted.end());
  slot_of_.assign(kSlotCount, 0);
  for (auto& [field, slot] : wanted) {
    if (feature_fields_.empty() || feature_fields_.back() != field)
      feature_fields_.push_back(field);
    slot_of_[slot] = feature_fields_.size() - 1;
  }
}

FuriganaEngine::~FuriganaEngine() = default;

namespace {

// The layout of the MeCab dictionary in `dir`, read from its dicrc; nothing, and why in
// `error`, when it has none the engine can read.
std::optional<DictionaryLayout> LayoutOf(const std::string& dir, std::string* error) {
  std::ifstream dicrc(dir + "/dicrc");
  if (!dicrc) {
    if (error) *error = "no MeCab dictionary in " + dir + " (dicrc not found)";
    return std::nullopt;
  }
  std::stringstream text;
  text << dicrc.rdbuf();
  std::optional<DictionaryLayout> layout = ReadDictionaryLayout(text.str());
  if (!layout && error)
    *error = "the MeCab dictionary in " + dir +
             " is neither UniDic nor IPADIC (no reading field in its dicrc)";
  return layout;
}

// MeCab's model of the dictionary in `dir`; nothing, and why in `error`, when it cannot open.
MeCab::Model* CreateModel(const std::string& dir, std::string* error) {
  // The argument form keeps a folder name with spaces whole.
  std::string arg0 = "sorane", arg1 = "-d", arg2 = dir;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
  MeCab::Model* model = MeCab::createModel(3, argv);
  if (!model && error) *error = "MeCab cannot open " + dir + ": " + MeCab::getLastError();
  return model;
}

}  // namespace

std::unique_ptr<FuriganaEngine> FuriganaEngine::Open(const std::string& dictionary_dir,
                                                     std::string* error) {
  return Open(dictionary_dir, "", error);
}

std::unique_ptr<FuriganaEngine> FuriganaEngine::Open(const std::string& dictionary_dir,
                                                     const std::string& compound_dir,
                                                     std::string* error) {
  std::optional<DictionaryLayout> layout = LayoutOf(dictionary_dir, error);
  if (!layout) return nullptr;
  MeCab::Model* model = CreateModel(dictionary_dir, error);
  if (!model) return nullptr;
  std::unique_ptr<FuriganaEngine> engine(
      new FuriganaEngine(dictionary_dir, std::move(*layout), model));
  if (!compound_dir.empty()) {
    std::optional<DictionaryLayout> compound_layout = LayoutOf(compound_dir, error);
    MeCab::Model* compound_model = compound_layout ? CreateModel(compound_dir, error) : nullptr;
    if (!compound_model) {
      if (error) *error = "compound dictionary: " + *error;
      return nullptr;
    }
    engine->compound_model_.reset(compound_model);
    engine->compound_dir_ = compound_dir;
    engine->compound_reading_field_ = compound_layout->reading_field;
  }
  return engine;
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
  std::optional<DictionaryLayout> layout = LayoutOf(dir, error);
  if (!layout) return nullptr;
  return Open(dir, FindCompoundDictionaryDir(compound_setting, layout->name), error);
}

std::unique_ptr<FuriganaEngine> FuriganaEngine::OpenFromEnvironment(std::string* error) {
  const char* setting = std::getenv("SORANE_MECAB_DICDIR");
  const char* compound_setting = std::getenv("SORANE_MECAB_COMPOUND_DICDIR");
  return OpenFromSetting(setting ? setting : "", compound_setting ? compound_setting : "", error);
}

namespace {

// Receivers of the engine's words: straight into the answer, or into a word list.
template <class Entry>
struct WriterSink {
  AnswerWriter& writer;
  void Plain(std::string_view surface) { writer.AddPlain(surface); }
  void Reading(Entry& entry) {
    // A word is rendered straight into the answer the first time, and kept rendered once it
    // comes again.
    if (!entry.xml.empty()) {
      writer.AddRendered(entry.xml);
    } else if (entry.uses++ == 0) {
      writer.AddReading(entry.surface, entry.reading, entry.parts);
    } else {
      AppendReadingWord(entry.surface, entry.reading, entry.parts, entry.xml);
      writer.AddRendered(entry.xml);
    }
  }
};

template <class Entry>
struct WordsSink {
  std::vector<AnswerWord>& words;
  void Plain(std::string_view surface) { words.push_back({DecodeWellFormed(surface), {}, {}}); }
  void Reading(Entry& entry) {
    words.push_back({DecodeWellFormed(entry.surface), entry.reading, entry.parts});
  }
};

constexpr unsigned kEveryGrade = 0x1FE;  // bits 1..8

}  // namespace

void FuriganaEngine::DescribeWord(std::string_view surface, const char* feature, bool unknown,
                                  Worker& worker, WordEntry& entry) const {
  entry.surface.assign(surface);
  entry.grade_mask = 0;
  entry.reading.clear();
  entry.parts.clear();
  entry.xml.clear();
  entry.uses = 0;
  entry.sokuon = 0;
  entry.sino = false;
  entry.rendaku = false;
  entry.voiced_form = false;
  entry.function_word = false;
  bool kanji = false, katakana = false, kana = false, all_kana = true;
  unsigned kanji_mask = 0;
  std::u32string& chars = worker.surface_chars;
  chars.clear();
  ForEachCodePoint(surface, [&](char32_t c) {
    chars.push_back(c);
    bool kanji_like = IsKanjiLike(c);
    bool kana_run = !kanji_like && IsKanaRunChar(c);
    kanji = kanji || kanji_like;
    kana = kana || kana_run;
    katakana = katakana || (kana_run && IsKatakana(c));
    all_kana = all_kana && kana_run;
    if (kanji_like) kanji_mask |= GradeMaskOf(c);
  });
  if (kanji) {
    if (kanji_mask == 0 || unknown || !feature) return;
    // The reading, and with UniDic the fields of its sound changes, in one pass.
    std::string_view fields[kSlotCount];
    FeatureFieldsOf(feature, feature_fields_.data(), feature_fields_.size(), fields,
                    worker.unquote_buffer);
    auto field = [&](FeatureSlot slot) { return fields[slot_of_[slot]]; };
    entry.reading = DictionaryReading(field(kSlotReading));
    if (entry.reading.empty()) return;
    entry.grade_mask = kanji_mask;
    if (sound_changes_) {
      std::string_view goshu = field(kSlotGoshu);
      entry.sino = goshu == "漢";
      std::string_view change = field(kSlotFinalChange);
      if (entry.sino && !kana) {
        if (change == "ク促") entry.sokuon = kSokuonBeforeK;
        if (change == "チ促" || change == "ツ促") entry.sokuon = kSokuonBeforeKstp;
        if (change == "十促") entry.sokuon = kSokuonJuu;
      }
      entry.rendaku = goshu == "和" && field(kSlotPos1) == "名詞" &&
                      field(kSlotInitialForm) == "基本形" &&
                      VoicesItsFirstKana(field(kSlotInitialChange), entry.reading) &&
                      VoicedReading(entry.reading).has_value();
      entry.voiced_form =
          field(kSlotInitialForm) == "濁音形" && UnvoicedReading(entry.reading).has_value();
    }
    if (kana) {
      if (auto aligned = AlignOkurigana(chars, entry.reading)) {
        entry.parts = std::move(*aligned);
      }
    }
    return;
  }
  if (compound_model_ && !unknown && feature) entry.function_word = IsFunctionWord(feature, worker);
  if (katakana) {
    // Katakana words carry their reading at every grade; one that mixes in other characters
    // (Ｔシャツ) takes the dictionary's reading where there is one.
    if (!all_kana && !unknown && feature) {
      entry.reading =
          DictionaryReading(FeatureFieldOf(feature, layout_.reading_field, worker.unquote_buffer));
    }
    if (entry.reading.empty()) entry.reading = ToHiragana(chars);
    if (entry.reading != chars) entry.grade_mask = kEveryGrade;
  }
}

bool FuriganaEngine::JoinsCompound(const char* feature, Worker& worker) const {
  if (!sound_changes_ || !feature) return false;
  const size_t pos = *layout_.pos_field;
  const size_t indices[] = {pos, pos + 1, pos + 2};
  std::string_view fields[3];
  FeatureFieldsOf(feature, indices, 3, fields, worker.unquote_buffer);
  return fields[0] == "名詞" && fields[1] == "普通名詞" && fields[2] != "副詞可能";
}

bool FuriganaEngine::IsFunctionWord(const char* feature, Worker& worker) const {
  if (!feature) return false;
  // UniDic names where its parts of speech are; IPADIC has them first.
  std::string_view pos1 =
      FeatureFieldOf(feature, layout_.pos_field.value_or(0), worker.unquote_buffer);
  return pos1 == "助詞" || pos1 == "助動詞" || pos1 == "補助記号" || pos1 == "記号" ||
         pos1 == "空白";
}

namespace {

// True when the part-of-speech fields of a feature string, from `pos_field` on, say 名詞 and
// 固有名詞 (a proper noun), as both UniDic and IPADIC write them.
bool IsProperNoun(const char* feature, size_t pos_field, std::string& buffer) {
  const size_t indices[] = {pos_field, pos_field + 1};
  std::string_view fields[2];
  FeatureFieldsOf(feature, indices, 2, fields, buffer);
  return fields[0] == "名詞" && fields[1] == "固有名詞";
}

// True when a word's UTF-8 may hold a kanji: a character from U+4000 to U+9FFF, one beyond the
// BMP, 々, or one of CJK extension A (a quick test; the compound dictionary's words are checked
// exactly).
bool MayHoldKanji(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    if ((b >= 0xE4 && b <= 0xE9) || b == 0xF0) return true;
    if (b == 0xE3 && i + 2 < utf8.size()) {
      unsigned char b1 = static_cast<unsigned char>(utf8[i + 1]);
      if (b1 >= 0x90 || (b1 == 0x80 && static_cast<unsigned char>(utf8[i + 2]) == 0x85))
        return true;
    }
  }
  return false;
}

}  // namespace

void FuriganaEngine::FindCompounds(Worker& worker) const {
  worker.compounds_here.clear();
  if (!compound_model_) return;
  const std::vector<const MeCab::Node*>& nodes = worker.nodes;
  // A run: words of the dictionary one right after the other, none of them a particle, an
  // auxiliary verb or a symbol; it is looked up when it has two words or more, one with kanji.
  enum Kind { kOutside, kKana, kKanji };
  auto kind = [&](size_t i) {
    const WordEntry* entry = worker.node_entries[i];
    if (!entry) return kOutside;
    if (MayHoldKanji(std::string_view(nodes[i]->surface, nodes[i]->length))) return kKanji;
    return entry->function_word ? kOutside : kKana;
  };
  for (size_t i = 0; i < nodes.size();) {
    Kind first = kind(i);
    if (first == kOutside) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    bool any_kanji = first == kKanji;
    for (; end < nodes.size() &&
           nodes[end]->surface == nodes[end - 1]->surface + nodes[end - 1]->length;
         ++end) {
      Kind next = kind(end);
      if (next == kOutside) break;
      any_kanji = any_kanji || next == kKanji;
    }
    if (end - i >= 2 && any_kanji) {
      for (CompoundWord& word : CompoundsOfRun(i, end, worker))
        worker.compounds_here.push_back({i + word.first, &word});
    }
    i = end;
  }
}

std::vector<FuriganaEngine::CompoundWord>& FuriganaEngine::CompoundsOfRun(size_t first, size_t end,
                                                                          Worker& worker) const {
  // What the run's compounds depend on: its text, and the dictionary entry and length of each
  // of its words (an entry may be read otherwise in another context, 時 じ or とき).
  const MeCab::Node* const* words = worker.nodes.data() + first;
  const size_t count = end - first;
  size_t text_bytes = 0;
  std::string& key = worker.compound_key;
  key.clear();
  for (size_t k = 0; k < count; ++k) {
    text_bytes += words[k]->length;
    key.append(reinterpret_cast<const char*>(&words[k]->feature), sizeof words[k]->feature);
    key.append(reinterpret_cast<const char*>(&words[k]->length), sizeof words[k]->length);
  }
  // The words lie one after the other in the worker's copy of the chunk, which ends in a NUL.
  std::string_view text(words[0]->surface, text_bytes);
  key.append(text);
  auto [it, added] = worker.compounds.try_emplace(key);
  std::vector<CompoundWord>& found = it->second;
  if (!added) return found;

  // The compound dictionary's words that begin where a word of the run begins.
  MeCab::Lattice& lattice = *worker.compound_lattice;
  lattice.clear();
  worker.word_spans.clear();
  worker.token_spans.clear();
  worker.tokens.clear();
  for (size_t k = 0, at = 0; k < count; ++k) {
    worker.word_spans.push_back({at, at + words[k]->length});
    // Compounds are looked up from the run's kanji words, never from its last word.
    if (k + 1 == count || !MayHoldKanji(std::string_view(words[k]->surface, words[k]->length))) {
      at += words[k]->length;
      continue;
    }
    for (const MeCab::Node* node =
             compound_model_->lookup(text.data() + at, text.data() + text.size(), &lattice);
         node; node = node->bnext) {
      if (node->stat != MECAB_NOR_NODE || !node->feature) continue;
      worker.tokens.push_back(node);
    }
    at += words[k]->length;
  }
  // From each word the longest first; of the entries of one spelling only the likeliest (the
  // lowest word cost), so that one which agrees with the short words (一時 いちじ) is not passed
  // over for a rarer one (ひととき).
  std::stable_sort(worker.tokens.begin(), worker.tokens.end(),
                   [&](const MeCab::Node* a, const MeCab::Node* b) {
                     if (a->surface != b->surface) return a->surface < b->surface;
                     if (a->length != b->length) return a->length > b->length;
                     return a->wcost < b->wcost;
                   });
  worker.tokens.erase(std::unique(worker.tokens.begin(), worker.tokens.end(),
                                  [](const MeCab::Node* a, const MeCab::Node* b) {
                                    return a->surface == b->surface && a->length == b->length;
                                  }),
                      worker.tokens.end());
  for (const MeCab::Node* node : worker.tokens) {
    size_t at = static_cast<size_t>(node->surface - text.data());
    worker.token_spans.push_back({at, at + node->length});
  }
  std::string& buffer = worker.unquote_buffer;
  auto accept = [&](const CompoundMatch& match) {
    const MeCab::Node* token = worker.tokens[match.token];
    // A name (a surname, a place) stands for short words only where they begin with a name:
    // else 名内 (a place) would take the place of 名 + 内 in シンボル名内.
    if (IsProperNoun(token->feature, 0, buffer) &&
        !(sound_changes_ && IsProperNoun(words[match.first]->feature, *layout_.pos_field, buffer)))
      return false;
    std::u32string reading =
        DictionaryReading(FeatureFieldOf(token->feature, compound_reading_field_, buffer));
    if (reading.empty()) return false;
    // Only a compound read otherwise than its parts replaces them: the short words keep the
    // finer cut, which lets a grade give ruby to the part that needs it.
    std::u32string parts_reading;
    for (size_t k = match.first; k < match.end; ++k)
      parts_reading +=
          DictionaryReading(FeatureFieldOf(words[k]->feature, layout_.reading_field, buffer));
    if (parts_reading == reading) return false;
    size_t begin = worker.word_spans[match.first].begin;
    std::string_view surface = text.substr(begin, worker.word_spans[match.end - 1].end - begin);
    std::u32string chars = DecodeWellFormed(surface);
    unsigned mask = 0;
    bool kana = false;
    for (char32_t c : chars) {
      if (IsKanjiLike(c)) {
        mask |= GradeMaskOf(c);
      } else if (IsKanaRunChar(c)) {
        kana = true;
      }
    }
    if (mask == 0) return false;
    CompoundWord& word = found.emplace_back();
    word.first = match.first;
    word.end = match.end;
    word.entry.surface.assign(surface);
    word.entry.grade_mask = mask;
    word.entry.reading = std::move(reading);
    if (kana) {
      if (auto aligned = AlignOkurigana(chars, word.entry.reading))
        word.entry.parts = std::move(*aligned);
    }
    return true;
  };
  MatchCompounds(worker.word_spans, worker.token_spans, accept);
  return found;
}

template <class Sink>
void FuriganaEngine::AnalyseChunk(std::string_view utf8, int grade, Worker& worker,
                                  Sink& sink) const {
  MeCab::Lattice& lattice = *worker.lattice;
  // MeCab reads its input up to a NUL whatever length it is given: it gets a terminated copy.
  worker.sentence.assign(utf8.data(), utf8.size());
  lattice.set_sentence(worker.sentence.c_str(), worker.sentence.size());
  const char* base = worker.sentence.c_str();
  size_t done = 0;
  auto add_plain = [&](std::string_view text) {
    if (!text.empty()) sink.Plain(text);
  };
  if (!worker.tagger->parse(&lattice)) {
    add_plain(utf8);
    return;
  }
  if (worker.entries.size() > kMaxKeptWords) worker.entries.Clear();
  if (worker.compounds.size() > kMaxKeptWords) worker.compounds.clear();
  // The words of the best path, each within the text and after the one before, with the
  // entries kept for them; a word met for the first time is worked out here.
  worker.nodes.clear();
  worker.node_entries.clear();
  // True after a word that was not kept: new words come in runs (a worker's first answers),
  // and then the feature string of the word after next is fetched while this one is worked
  // out, since those strings lie scattered over the dictionary.
  bool meeting_new_words = true;
  for (const MeCab::Node* node = lattice.bos_node(); node; node = node->next) {
    if (const MeCab::Node* ahead = node->next ? node->next->next : nullptr;
        meeting_new_words && ahead && ahead->feature) {
      for (int line = 0; line < 3; ++line) __builtin_prefetch(ahead->feature + 64 * line);
    }
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    size_t start = static_cast<size_t>(node->surface - base);
    if (start < done || start + node->length > utf8.size()) continue;
    done = start + node->length;
    WordEntry* entry = nullptr;
    if (node->stat != MECAB_UNK_NODE && node->feature) {
      auto [kept, added] = worker.entries.Find(node->feature);
      entry = kept;
      meeting_new_words = added;
      if (added)
        DescribeWord(utf8.substr(start, node->length), node->feature, false, worker, *entry);
    }
    worker.nodes.push_back(node);
    worker.node_entries.push_back(entry);
  }
  done = 0;
  FindCompounds(worker);
  auto next_compound = worker.compounds_here.begin();
  const unsigned grade_bit = 1u << grade;
  // A word is handed on once the word after it is known, since that one may change its last
  // kana into っ (一 + 回 → いっ + かい).
  WordEntry unknown_entry, changed_entry, voiced_entry;
  WordEntry* pending = nullptr;
  // The dictionary word right before the current one, when nothing lies between them.
  const MeCab::Node* previous = nullptr;
  std::string_view pending_surface;
  auto emit = [&](WordEntry* entry, std::string_view surface) {
    if (entry->grade_mask & grade_bit) {
      sink.Reading(*entry);
    } else {
      sink.Plain(surface);
    }
  };
  auto flush = [&](const WordEntry* next) {
    if (!pending) return;
    std::optional<std::u32string> changed;
    if (next && pending->sokuon && next->sino)
      changed = SokuonReading(pending->reading, pending->sokuon, next->reading);
    if (changed) {
      changed_entry = *pending;
      changed_entry.reading = std::move(*changed);
      changed_entry.xml.clear();
      changed_entry.uses = 0;
      emit(&changed_entry, pending_surface);
    } else {
      emit(pending, pending_surface);
    }
    pending = nullptr;
  };
  const std::vector<const MeCab::Node*>& nodes = worker.nodes;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const MeCab::Node* node = nodes[i];
    size_t start = static_cast<size_t>(node->surface - base);
    if (start > done) {
      // What MeCab skipped before the word (spaces, tabs, line breaks) is a word of its own.
      flush(nullptr);
      add_plain(utf8.substr(done, start - done));
      previous = nullptr;
    }
    if (next_compound != worker.compounds_here.end() && next_compound->first == i) {
      // A compound word stands for this word and the ones after it that it covers.
      CompoundWord& compound = *next_compound->second;
      ++next_compound;
      flush(nullptr);
      emit(&compound.entry, compound.entry.surface);
      i += compound.end - compound.first - 1;
      previous = nodes[i];
      done = static_cast<size_t>(nodes[i]->surface - base) + nodes[i]->length;
      continue;
    }
    std::string_view surface = utf8.substr(start, node->length);
    WordEntry* entry = worker.node_entries[i];
    bool unknown = !entry;
    if (unknown) {
      flush(nullptr);  // the unknown entry is about to be reused
      DescribeWord(surface, node->feature, true, worker, unknown_entry);
      entry = &unknown_entry;
    } else if (entry->surface != surface) {
      // Entries that share a feature string may differ in surface (ABC, ＡＢＣ).
      if (entry == pending) flush(nullptr);
      DescribeWord(surface, node->feature, false, worker, *entry);
    }
    flush(entry);
    // Rendaku: a native noun that UniDic marks so starts voiced right after a common noun,
    // as the second part of a compound (予定通り よていどおり, 子供部屋 こどもべや).
    // And the other way: a word in its voiced form with nothing before it that it could be the
    // second part of (the start of the text, a particle, a punctuation mark) starts voiceless.
    std::optional<std::u32string> respelled;
    if (entry->rendaku && previous && JoinsCompound(previous->feature, worker)) {
      respelled = VoicedReading(entry->reading);
    } else if (entry->voiced_form && (!previous || IsFunctionWord(previous->feature, worker))) {
      respelled = UnvoicedReading(entry->reading);
    }
    if (respelled) {
      voiced_entry = *entry;
      voiced_entry.reading = std::move(*respelled);
      voiced_entry.parts.clear();
      voiced_entry.xml.clear();
      voiced_entry.uses = 0;
      if (!entry->parts.empty()) {
        if (auto aligned = AlignOkurigana(DecodeWellFormed(entry->surface), voiced_entry.reading))
          voiced_entry.parts = std::move(*aligned);
      }
      entry = &voiced_entry;
    }
    previous = unknown ? nullptr : node;
    done = start + node->length;
    if (entry == &unknown_entry) {
      emit(entry, surface);
    } else {
      pending = entry;
      pending_surface = surface;
    }
  }
  flush(nullptr);
  add_plain(utf8.substr(std::min(done, utf8.size())));
}

template <class Sink>
void FuriganaEngine::Analyse(std::string_view utf8, int grade, Sink& sink) const {
  WorkerLease lease(*this);
  while (!utf8.empty()) {
    size_t end = ChunkEnd(utf8);
    AnalyseChunk(utf8.substr(0, end), grade, lease.worker(), sink);
    utf8.remove_prefix(end);
  }
}

namespace {

// The per-kanji answer: "/" bare, each kanji with its compound reading.
template <class Entry, class Sink>
void AnswerPerKanji(std::u32string_view sentence, Sink& sink) {
  Entry entry;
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

}  // namespace

std::vector<AnswerWord> FuriganaEngine::Words(std::u32string_view sentence, int grade) const {
  std::vector<AnswerWord> words;
  WordsSink<WordEntry> sink{words};
  if (IsPerKanjiSentence(sentence)) {
    AnswerPerKanji<WordEntry>(sentence, sink);
  } else {
    Analyse(ToUtf8(sentence), grade, sink);
  }
  return words;
}

void FuriganaEngine::ForgetWords() const {
  std::lock_guard<std::mutex> lock(pool_mutex_);
  for (std::unique_ptr<Worker>& worker : idle_workers_) {
    worker->entries.Clear();
    worker->compounds.clear();
  }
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
  WriterSink<WordEntry> sink{writer};
  // A per-kanji sentence has an even number of characters, every other one "/".
  if (!sentence.empty() && sentence[0] == '/') {
    std::u32string text = ToU32(sentence);
    if (IsPerKanjiSentence(text)) {
      AnswerPerKanji<WordEntry>(text, sink);
      return writer.Finish();
    }
  }
  Analyse(sentence, *level, sink);
  return writer.Finish();
}

}  // namespace sorane
