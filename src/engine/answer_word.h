// One word of the engine's answer: the word the protocol carries, with what the engine knows
// of it besides.
#pragma once

#include <cstdint>

#include "engine/reading_origin.h"
#include "protocol/furigana_word.h"

namespace sorane {

struct AnswerWord : FuriganaWord {
  ReadingOrigin origin = ReadingOrigin::kDictionary;  // for the review
  std::uint32_t unit_starts = 0;                      // a compound's cut (WordEntry::unit_starts)
};

}  // namespace sorane
