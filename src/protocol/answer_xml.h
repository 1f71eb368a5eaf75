// The writing of a V1 answer document, the answer the reading service speaks: a word list
// whose surfaces spell the sentence, each word with its reading where it needs one; and the
// error answer. Its reader is answer_walk.h.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/furigana_word.h"
#include "reading/okurigana.h"

namespace sorane {

// Appends `text` as XML character data that a parser which drops whitespace-only text (as the
// answer walk's does) reads back exactly: & < > are escaped, and space, tab, line feed, carriage
// return, the other control characters and U+FFFE/U+FFFF are written as numeric character
// references. A NUL cannot be carried at all and is written as U+FFFD.
void AppendXmlText(std::u32string_view text, std::string& out);

// As AppendXmlText, for text that is well-formed UTF-8 without NUL.
void AppendXmlTextUtf8(std::string_view text, std::string& out);

// Appends one word with its reading (hiragana, not empty) and, when not empty, its parts.
void AppendReadingWord(std::string_view surface, std::u32string_view reading,
                       const std::vector<ReadingPart>& parts, std::string& out);

// Writes an answer document word by word, so that a long answer is made without a word list.
class AnswerWriter {
 public:
  explicit AnswerWriter(size_t size_hint = 0);
  // A word without a reading; `surface` well-formed UTF-8 without NUL.
  void AddPlain(std::string_view surface);
  // A word with its reading (hiragana, not empty) and, when not empty, its parts.
  void AddReading(std::string_view surface, std::u32string_view reading,
                  const std::vector<ReadingPart>& parts);
  // A word already rendered by AppendReadingWord.
  void AddRendered(std::string_view word_xml);
  // The whole document; the writer is spent.
  std::string Finish();

 private:
  // A word is written into a buffer of at least `bytes` bytes without bounds checks, then
  // appended to the answer in one piece (Wrote, with the end of what was written).
  char* Room(size_t bytes);
  void Wrote(const char* end);

  std::string out_;
  char scratch_[1024];
  std::string large_;  // for words longer than the scratch buffer
  char* room_ = nullptr;
};

// The whole answer document for `words`. A word without a reading renders as Surface alone;
// one with a reading as Surface, Furigana, Roman and, when it has parts, a SubWordList of them.
std::string RenderAnswer(std::span<const FuriganaWord> words);

// An error answer, <Error><Message>message</Message></Error>; in the message & < > are escaped
// and control characters other than tab and line feed are dropped.
std::string RenderError(std::string_view message);

}  // namespace sorane
