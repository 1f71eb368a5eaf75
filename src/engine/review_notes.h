// The readings worth a second look: which words of an answer a proofreader should check first,
// and why. A reading built from the kanji's own readings (the dictionaries do not know the
// word), one read through a variant form, and, ranked by how doubtful it is, one that MeCab's
// next best analyses or the dictionaries read otherwise.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer_word.h"
#include "engine/dictionary.h"
#include "engine/mecab_session.h"
#include "engine/word_reader.h"
#include "reading/review_note.h"

namespace sorane {

class AnalysisText;

// How far the review looks past MeCab's best analysis, and how doubtful a reading must be to be
// listed.
struct ReviewSettings {
  // The most another analysis may cost beyond the best one and still count, in MeCab's cost
  // units (word and connection costs).
  long margin = 3000;
  // The most analyses looked at, the best one among them.
  size_t max_paths = 8;
  // The most another entry of a word's very characters may cost beyond the word's own (UniDic's
  // word costs) and still be given as an alternative of a word listed.
  long homograph_margin = 1500;
  // The least ReviewScore of a word with another reading that is listed (words read from their
  // kanji or through a variant are listed whatever their score). With the weights of
  // ReviewScore, chosen on editors' ruby in 16 literary works (bench/literary_accuracy.sh).
  double threshold = 0.65;
  // Another analysis costing at most this much more that reads the word as another word lists
  // it whatever its score: the context does not decide between them (大家 たいか or おおや).
  long undecided = 500;
};

// Another reading the main dictionary gives the very characters of a word.
struct Homograph {
  std::u32string reading;  // hiragana
  long extra_cost = 0;     // its likeliest entry's word cost beyond that of the word's own reading
  bool operator==(const Homograph&) const = default;
};

// What kind of word an entry is, as far as the review's score tells kinds apart.
enum class WordKind : unsigned char {
  kOther,
  kPronoun,     // 代名詞
  kProperNoun,  // a name of a person or a place
  kInflecting,  // a verb or an adjective
  kSinoSingle,  // a Sino-Japanese word (漢語) of one kanji
};

// What the dictionaries say of one word of the answer reviewed.
struct WordEvidence {
  // The main dictionary's other readings of its very characters, likeliest first.
  std::vector<Homograph> homographs;
  // The compound dictionary's reading of the word, where its best analysis of the sentence cuts
  // the word at both ends and reads it otherwise (hiragana); empty for none.
  std::u32string second_reading;
  // The word cost of the entry the word was read by, its kind and origin; for a word without an
  // entry of its very characters (a compound, a number, an unknown word) 0 and kOther.
  long word_cost = 0;
  WordKind kind = WordKind::kOther;
  WordOrigin origin = WordOrigin::kOther;
  // How nearly MeCab reads the word's characters otherwise: the least PathGap of the best
  // path's words over them.
  PathGap gap;
};

// What the review found of one word, for its score.
struct ReviewSignals {
  bool other_word = false;         // another analysis reads it as another word of the dictionary
  bool other_cut = false;          // another analysis cuts it into several words read otherwise
  long path_extra = 0;             // what the likeliest such analysis costs beyond the best
  bool second_dictionary = false;  // the compound dictionary reads it otherwise
  bool has_homograph = false;      // the main dictionary reads its characters otherwise
  int rarest_grade = 0;            // the highest KanjiGrade of its kanji, ungraded counting 11
  size_t characters = 0;           // of the word, okurigana included
  long word_cost = 0;
  WordKind kind = WordKind::kOther;
  WordOrigin origin = WordOrigin::kOther;
  long lattice_gap = kNoGap;                    // PathGap::extra
  WordOrigin other_origin = WordOrigin::kOther;  // PathGap::other
};

// How doubtful a word's reading is, from its signals: the log odds that an editor reads it
// otherwise, as weighed on editors' ruby in literary works.
double ReviewScore(const ReviewSignals& found);

// The readings other than `reading` (the word's own, hiragana) that the dictionary behind
// `lookup` gives the word [begin, end) of a text going on to a NUL, as whole words: its entries
// of exactly that length that are no particle, auxiliary, symbol, prefix or suffix, not in the
// voiced form a compound's second part takes (川 がわ), not the word's own reading but for its
// first kana voiced (日 び, of ある日), and, for a word of one kanji, no name (廣 ひろし). Each
// reading once, with the cost of its likeliest entry beyond that of the likeliest entry read
// `reading` (or of the likeliest entry of all, where none is: a reading the engine's rules
// made), likeliest first; with the word cost and kind of that entry. `tokens` and `buffer` are
// scratch.
WordEvidence WordEvidenceOf(const char* begin, const char* end, std::u32string_view reading,
                            DictionaryLookup& lookup, const WordReader& reader,
                            std::vector<DictionaryToken>& tokens, std::string& buffer);

// Where the first piece of well-formed UTF-8 `text` that the review looks at on its own ends:
// after its first sentence (。 ！ ？ ! ? or a line break), else where the engine would cut a
// chunk (ChunkEnd). The best analyses are counted per sentence, so that a long item gets as
// close a look as its sentences would one by one.
size_t ReviewPieceEnd(std::string_view text);

// The notes of one stretch of an analysis text, from the answers of its best analyses at grade
// 1 (`answers[0]` the best; each spells the stretch; `extra[k]` what analysis k costs beyond
// the best), appended to `notes`. The stretch begins at character `offset` of `analysis`; notes
// count characters of its sentence. A word with kanji is noted when its reading was built from
// its kanji or read through a variant; else when it has another reading and its ReviewScore
// reaches `settings.threshold`: another answer cuts the same word and reads it otherwise
// (ambiguous; as one word, homograph), or the dictionaries read it otherwise (`evidence`, by
// word of `answers[0]`; homograph). The alternatives are readings of the word itself (of its
// kanji parts, where it has okurigana): those of the other answers first, in their order, then
// the compound dictionary's, then the main dictionary's within `settings.homograph_margin`,
// likeliest first. A word the user's reading dictionary settled is never noted.
void AddReviewNotes(std::span<const std::vector<AnswerWord>> answers, std::span<const long> extra,
                    std::span<const WordEvidence> evidence, const ReviewSettings& settings,
                    size_t offset, const AnalysisText& analysis, std::vector<ReviewNote>& notes);

}  // namespace sorane
