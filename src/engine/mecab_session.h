// MeCab behind the engine: a dictionary opened once and shared by every thread, and, for one
// thread at a time, a session over it that analyses text into MeCab's best path or looks up
// the dictionary's words at a place. The only part of the engine that speaks to MeCab.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/dictionary.h"
#include "engine/reanalysis.h"
#include "engine/word_entry.h"

namespace MeCab {
class Model;
class Tagger;
class Lattice;
}  // namespace MeCab

namespace sorane {

// One MeCab dictionary, opened: its folder, its layout and MeCab's model of it. Thread-safe.
class MecabDictionary {
 public:
  // Opens the dictionary in `dir`; a failure says why: no dicrc, a layout the engine cannot
  // read (neither UniDic nor IPADIC), or MeCab's own error.
  static Result<std::unique_ptr<MecabDictionary>> Open(const std::string& dir);

  ~MecabDictionary();
  MecabDictionary(const MecabDictionary&) = delete;
  MecabDictionary& operator=(const MecabDictionary&) = delete;

  const std::string& dir() const { return dir_; }
  const DictionaryLayout& layout() const { return layout_; }

 private:
  friend class MecabSession;
  MecabDictionary(std::string dir, DictionaryLayout layout, MeCab::Model* model);

  std::string dir_;
  DictionaryLayout layout_;
  std::unique_ptr<MeCab::Model> model_;
};

// The layout of the MeCab dictionary in `dir`, read from its dicrc; a failure, saying why,
// when it has none the engine can read.
Result<DictionaryLayout> LayoutOfDictionary(const std::string& dir);

// A word of the best path that no other path reads otherwise (ParseBestPaths), or only one
// costing kGapReach or more beyond the best: such gaps are not told apart.
inline constexpr long kNoGap = std::numeric_limits<long>::max();
inline constexpr long kGapReach = 10000;

// Where a dictionary word comes from, as UniDic's word-origin field (goshu) says; IPADIC says
// nothing (kOther).
enum class WordOrigin : unsigned char {
  kOther,
  kNative,  // 和: a native word (やま)
  kSino,    // 漢: a Sino-Japanese word (さん)
  kName,    // 固: a proper name
};

// The origin of the entry of `feature` in a dictionary of `layout`.
WordOrigin OriginOf(const char* feature, const DictionaryLayout& layout, std::string& buffer);

// How nearly MeCab reads a word of its best path otherwise (ParseBestPaths).
struct PathGap {
  // The least a path costs beyond the best where the word is not taken and its bytes are read
  // by another word or cut; kNoGap where no path below kGapReach does (an entry of the same
  // bytes and reading, the word as another part of speech, does not count).
  long extra = kNoGap;
  WordOrigin other = WordOrigin::kOther;  // the origin of that path's word over its first byte
};

// One thread's use of a dictionary (a tagger and a lattice of it, made when first needed).
// Feature strings it hands out stay valid while the dictionary is open.
class MecabSession {
 public:
  explicit MecabSession(const MecabDictionary& dictionary);
  ~MecabSession();
  MecabSession(const MecabSession&) = delete;
  MecabSession& operator=(const MecabSession&) = delete;

  // Analyses `text` and fills `words` with MeCab's best path, each word within the text and
  // after the one before (entries left null). What MeCab skips (spaces, line breaks) lies
  // between words. False, with `words` empty, when MeCab fails.
  bool Parse(std::string_view text, std::vector<TextWord>& words);

  // Analyses `text` as Parse does, keeping `constraints` (in text order, not overlapping):
  // each is one word, of the entry with that feature string where it has one (MeCab's
  // boundary and feature constraints). Leaves text() as it was.
  bool ParseConstrained(std::string_view text, std::span<const WordConstraint> constraints,
                        std::vector<TextWord>& words);

  // Analyses `text` into MeCab's best paths, best first, each as Parse gives it (text() then
  // holds `text`): every path that costs at most `margin` more than the best (MeCab's word and
  // connection costs), at most `max_paths` of them, and in `extra` what each costs beyond the
  // best (0 for the best); in `gaps` one PathGap for each word of the best path. False, with
  // `paths` empty, when MeCab fails. For the review of readings; it costs several parses.
  bool ParseBestPaths(std::string_view text, long margin, size_t max_paths,
                      std::vector<std::vector<TextWord>>& paths, std::vector<long>& extra,
                      std::vector<PathGap>& gaps);

  // The text of the last Parse, as MeCab read it, ending in a NUL (MeCab reads up to one
  // whatever length it is given): lookups take their text from here.
  const std::string& text() const { return text_; }

  // Appends to `tokens` the dictionary's known words that begin at `begin` and end at or
  // before `end`, longest first as MeCab finds them. [begin, end) must lie in a text that
  // goes on to a NUL.
  void LookUp(const char* begin, const char* end, std::vector<DictionaryToken>& tokens);

 private:
  const MecabDictionary& dictionary_;
  std::unique_ptr<MeCab::Tagger> tagger_;
  std::unique_ptr<MeCab::Lattice> lattice_;
  // MeCab's best path of its lattice's sentence `text` into `words`.
  void ReadPath(std::string_view text, std::vector<TextWord>& words);

  std::string text_;
  std::string constrained_text_;
  std::string gap_buffer_;
};

}  // namespace sorane
