// The readings worth a second look: which words of an answer a proofreader should check first,
// and why. A reading built from the kanji's own readings (the dictionaries do not know the
// word), one read through a variant form, and one where MeCab's next best analyses, nearly as
// likely as the best, read the same text otherwise.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer_word.h"
#include "reading/review_note.h"

namespace sorane {

class AnalysisText;

// How far the review looks past MeCab's best analysis.
struct ReviewSettings {
  // The most another analysis may cost beyond the best one and still count, in MeCab's cost
  // units (word and connection costs).
  long margin = 800;
  // The most analyses looked at, the best one among them.
  size_t max_paths = 8;
};

// Where the first piece of well-formed UTF-8 `text` that the review looks at on its own ends:
// after its first sentence (。 ！ ？ ! ? or a line break), else where the engine would cut a
// chunk (ChunkEnd). The best analyses are counted per sentence, so that a long item gets as
// close a look as its sentences would one by one.
size_t ReviewPieceEnd(std::string_view text);

// The notes of one stretch of an analysis text, from the answers of its best analyses at grade
// 1 (`answers[0]` the best; each spells the stretch), appended to `notes`. The stretch begins
// at character `offset` of `analysis`; notes count characters of its sentence. A word with
// kanji is noted when its reading was built from its kanji or read through a variant, or when
// another answer reads it otherwise: over the smallest stretch on whose ends both answers have
// a word boundary, the two readings differ. A word the user's reading dictionary settled is
// never noted.
void AddReviewNotes(std::span<const std::vector<AnswerWord>> answers, size_t offset,
                    const AnalysisText& analysis, std::vector<ReviewNote>& notes);

}  // namespace sorane
