// What the engine makes of one word, at every grade, and the words of a text as it analyses
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/reading_origin.h"
#include "engine/sound_changes.h"
#include "reading/okurigana.h"

namespace sorane {

// One word as the engine answers it, at every grade: bit g of grade_mask is set when the word
// gets its reading at grade g (1..8). Kept per dictionary entry, so that a word met again is
// not worked out again.
struct WordEntry {
  std::string surface;
  unsigned grade_mask = 0;
  std::u32string reading;
  std::vector<ReadingPart> parts;
  std::string xml;  // the word rendered with its reading, made when it comes a second time
  unsigned uses = 0;
  // Sino-Japanese words: how the last kana turns into っ before a voiceless consonant, and
  // whether the word is one (so that it can follow such a word).
  SokuonKind sokuon = SokuonKind::kNone;
  bool sino = false;
  // A native noun in its unvoiced form that UniDic marks as starting voiced inside compounds
  // (通り, とおり; 予定通り, よていどおり), and after what.
  Rendaku rendaku = Rendaku::kNever;
  // An entry in its voiced form, which only the second part of a compound takes (川 がわ in
  // 川沿い かわぞい, read so when MeCab takes it for the whole word's second part).
  bool voiced_form = false;
  // A proper noun (a name, a place): UniDic reads many a single kanji as a given name (實
  // みのる), which an old form of a common word is not (worked out for dictionary words with
  // kanji).
  bool proper_noun = false;
  // A particle, an auxiliary verb or a symbol, which a compound never holds (worked out for
  // words without kanji, with a compound dictionary only).
  bool function_word = false;
  // Where the reading comes from; a word the dictionaries know without a reading of its kanji
  // (or do not know at all) has `unread_kanji`, and gets one built from them when answered.
  ReadingOrigin origin = ReadingOrigin::kDictionary;
  bool unread_kanji = false;
  // A compound's cut into the short words of the main dictionary: bit i set where one begins at
  // its character i (of the first 32); 0 for other words. The per-kanji answer lets a one-kanji
  // short word after the first take its suffix readings (姉|達: 達 たち).
  std::uint32_t unit_starts = 0;

  // Forgets what the entry was worked out as, keeping the memory its strings hold.
  void Reset() {
    grade_mask = 0;
    reading.clear();
    parts.clear();
    xml.clear();
    uses = 0;
    sokuon = SokuonKind::kNone;
    sino = false;
    rendaku = Rendaku::kNever;
    voiced_form = false;
    proper_noun = false;
    function_word = false;
    origin = ReadingOrigin::kDictionary;
    unread_kanji = false;
    unit_starts = 0;
  }
};

// A stretch of the analysed text, in bytes: [begin, end).
struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
};

// A word of MeCab's best path in the text being analysed, with the entry the engine keeps for
// it.
struct TextWord {
  size_t start = 0;  // bytes into the analysed text
  size_t length = 0;
  const char* feature = nullptr;  // MeCab's feature string of the entry; null for none
  bool unknown = false;           // a word MeCab does not know
  WordEntry* entry = nullptr;     // null for a word without a kept entry (unknown, no feature)
  // A word the engine settled against the best path (a compound, a numeral, a fixed reading):
  // its entry is the settled one, and it takes no part in the sound changes of its neighbours.
  bool settled = false;
};

}  // namespace sorane
