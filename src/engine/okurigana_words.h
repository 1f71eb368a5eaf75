// Words written without some of their okurigana, as older text writes compound verbs and nouns
// (呼止る for 呼び止める, 申込 for 申し込み, 立止った for 立ち止まった): MeCab does not know most
// such spellings, and reads the kanji as a name, an unknown word, or cuts them apart (呼|止る
// こ + とまる). A build-time index of UniDic's verbs and common nouns by their kanji
// skeleton (okurigana_index_gen.cpp) gives the word the kanji write; the spelling stays as it is,
// and the kanji take the word's reading up to the kana the text shows, so that the word reads as
// inflected in the text (呼止 よびとめ + る, 立止 たちどま + った).
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reanalysis.h"
#include "engine/word_entry.h"
#include "engine/word_reader.h"

namespace sorane {

// Which words of the index may stand for a run, and which first where they leave out as many
// kana.
enum class OkuriganaWords : unsigned char {
  kVerbsOnly,   // verbs, and nouns only where the text shows part of their okurigana
  kVerbsFirst,  // a verb before a noun: the kana after are no particle (取扱う: 取り扱う)
  kNounsFirst,  // a noun before a verb: a particle or the like follows (間違ない: 間違い)
};

// The reading of `kanji` (a run of two kanji or more) where it writes a word of the index
// without some of its okurigana, with `after` the hiragana the text has right after it: of the
// words whose kanji are `kanji`, one whose okurigana the text shows the end of (none, or a
// tail of it) and then, for a verb, an ending of its conjugation (五段: a kana of its ending's
// row, or the sound change before た and て; 一段: る, れ, ろ, よ, た, て, な, ま, ず or ぬ); the
// one that leaves out the fewest kana, then as `words` says, then the likeliest. The reading
// covers the kanji and every kana left out (呼止 + る: よびとめ). Empty where no word fits.
std::u32string OmittedOkuriganaReading(std::u32string_view kanji, std::u32string_view after,
                                       OkuriganaWords words = OkuriganaWords::kVerbsFirst);

// Finds such words in a text's analysis, for one worker.
class OkuriganaFinder {
 public:
  explicit OkuriganaFinder(const WordReader& reader) : reader_(reader) {}

  // Appends to `settled` each run of two kanji or more among `words` (the analysis of `text`)
  // that begins a word, has no kanji right before or after it, is not one word MeCab knows
  // (MeCab cuts it, or takes it for a name or an unknown word) and that OmittedOkuriganaReading
  // reads with the hiragana after it; as a verb only where MeCab takes the run for a name,
  // reads the kana after it as the ending of the run's last word (上|高く is no noun 上高) or
  // ends it with a suffix (番|目 is no noun 番目). The entries stay valid until the next call.
  void Find(std::string_view text, std::span<const TextWord> words,
            std::vector<SettledWord>& settled);

 private:
  const WordReader& reader_;
  std::string buffer_;
  std::u32string run_;
  std::deque<WordEntry> entries_;
  size_t used_ = 0;
};

}  // namespace sorane
