// Numbers written in kanji among the words of an analysis, with the counter after them: where
// MeCab's short words make one number (UniDic cuts 千四百万人 into 千|四百|万|人), the numeral
// rules (numerals.h) read it whole, and the pieces of its reading become settled words.
#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/numerals.h"
#include "engine/reanalysis.h"
#include "engine/word_entry.h"
#include "engine/word_reader.h"

namespace sorane {

// Finds the numbers of a text's analysis, for one worker.
class NumeralFinder {
 public:
  explicit NumeralFinder(const WordReader& reader) : reader_(reader) {}

  // Appends to `settled`, in text order, the pieces of each number among `words` (the
  // analysis of `text`) as the numeral rules read it: the number, its counter and the
  // counter's suffix, or the number and counter as one where they read as one (一人 ひとり).
  //
  // A number is a run of words one right after the other whose characters are numerals (何 and
  // 数 only first); its counter the words after it that a counter and its suffix cover whole,
  // or the rest of the run's last word (一人, 四日). A number of one dictionary word that holds
  // its counter (一日, 十分) keeps the dictionary's reading unless the words around it decide
  // otherwise (五月|一日 ついたち, 十分|かかる じゅっぷん); one of one word without a counter
  // keeps it too. The words around it say: a month before (X月, 毎月, 今月 ...), a clock hour
  // or a count of hours before (X時, X時間), a word asking how much before (IsAmountLead of its
  // reading: あと, 約), a word of duration or the particle で after (IsDurationCue of its
  // dictionary form), a word that dates a day after (IsDateCue: 付, 以降), の and a number
  // after (a fraction). A dictionary word that is a month and a day (四月一日, which UniDic
  // also has as the surname わたぬき) is read as the date. The pieces' entries stay valid until
  // the next call.
  void Find(std::string_view text, std::span<const TextWord> words,
            std::vector<SettledWord>& settled);

 private:
  WordEntry& NewEntry();
  // Appends the pieces of `counted`, the reading of `group` (text of the analysis from byte
  // `at`), to `settled`.
  void Settle(std::string_view group, size_t at, const CountedReading& counted,
              std::vector<SettledWord>& settled);
  // Settles `word` (with `surface`) as a month and a day where it is one (四月一日); false
  // where it is not.
  bool SettleDateWord(std::string_view text, const TextWord& word, std::u32string_view surface,
                      std::vector<SettledWord>& settled);

  const WordReader& reader_;
  std::deque<WordEntry> entries_;
  size_t used_ = 0;
  std::string buffer_;
};

}  // namespace sorane
