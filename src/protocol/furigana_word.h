// One word of a reading service's answer, as both protocols carry it.
#pragma once

#include <string>
#include <vector>

#include "reading/okurigana.h"

namespace sorane {

// A word: its surface, its reading in hiragana (empty for a word that needs none) and, for a
// word that mixes kanji and kana, its runs, each with its reading.
struct FuriganaWord {
  std::u32string surface;
  std::u32string reading;
  std::vector<ReadingPart> parts;
};

}  // namespace sorane
