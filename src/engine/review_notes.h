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
#include "engine/dictionary.h"
#include "engine/word_reader.h"
#include "reading/review_note.h"

namespace sorane {

class AnalysisText;

// How far the review looks past MeCab's best analysis.
struct ReviewSettings {
  // The most another analysis may cost beyond the best one and still count, in MeCab's cost
  // units (word and connection costs). Chosen on editors' ruby in literary works: 3000 lists
  // 8.7% of the ruby there and 27% of the wrong readings (800 listed 4.4% and 17%).
  long margin = 3000;
  // The most analyses looked at, the best one among them.
  size_t max_paths = 8;
  // The most another entry of a word's very characters may cost beyond the word's own (UniDic's
  // word costs) and still be given as an alternative of a word listed. The dictionary's costs
  // alone do not tell which words a reader reads otherwise (listing by them caught no more
  // wrong readings than listing at random), so they only add to a listed word's alternatives.
  long homograph_margin = 1500;
};

// Another reading the main dictionary gives the very characters of a word.
struct Homograph {
  std::u32string reading;  // hiragana
  long extra_cost = 0;     // its likeliest entry's word cost beyond that of the word's own reading
  bool operator==(const Homograph&) const = default;
};

// The readings other than `reading` (the word's own, hiragana) that the dictionary behind
// `lookup` gives the word [begin, end) of a text going on to a NUL, as whole words: its entries
// of exactly that length that are no particle, auxiliary, symbol, prefix or suffix, not in the
// voiced form a compound's second part takes (川 がわ), not the word's own reading but for its
// first kana voiced (日 び, of ある日), and, for a word of one kanji, no name (廣 ひろし). Each
// reading once, with the cost of its likeliest entry beyond that of the likeliest entry read
// `reading` (or of the likeliest entry of all, where none is: a reading the engine's rules
// made), likeliest first. `tokens` and `buffer` are scratch.
std::vector<Homograph> HomographsOf(const char* begin, const char* end, std::u32string_view reading,
                                    DictionaryLookup& lookup, const WordReader& reader,
                                    std::vector<DictionaryToken>& tokens, std::string& buffer);

// Where the first piece of well-formed UTF-8 `text` that the review looks at on its own ends:
// after its first sentence (。 ！ ？ ! ? or a line break), else where the engine would cut a
// chunk (ChunkEnd). The best analyses are counted per sentence, so that a long item gets as
// close a look as its sentences would one by one.
size_t ReviewPieceEnd(std::string_view text);

// The notes of one stretch of an analysis text, from the answers of its best analyses at grade
// 1 (`answers[0]` the best; each spells the stretch), appended to `notes`. The stretch begins
// at character `offset` of `analysis`; notes count characters of its sentence. A word with
// kanji is noted when its reading was built from its kanji or read through a variant, when
// another answer cuts the same word and reads it otherwise (ambiguous), or when the dictionary
// reads its characters otherwise too within `homograph_margin` (`homographs`, by word of
// `answers[0]`; empty for none). The alternatives are readings of the word itself (of its
// kanji parts, where it has okurigana), those of the other answers first, in their order, then
// the dictionary's, likeliest first. A word the user's reading dictionary settled is never
// noted.
void AddReviewNotes(std::span<const std::vector<AnswerWord>> answers,
                    std::span<const std::vector<Homograph>> homographs, long homograph_margin,
                    size_t offset, const AnalysisText& analysis, std::vector<ReviewNote>& notes);

}  // namespace sorane
