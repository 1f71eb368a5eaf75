// Rendering of the answer the reading service speaks: a word list whose surfaces spell the
// sentence, each word with its reading where it needs one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/okurigana.h"

namespace sorane {

// One word of an answer. A word without a reading renders as Surface alone; one with a reading
// as Surface, Furigana, Roman and, when it has parts, a SubWordList of them.
struct AnswerWord {
  std::u32string surface;
  std::u32string reading;          // hiragana; empty for none
  std::vector<ReadingPart> parts;  // kanji and kana runs; each part with its reading
};

// Appends `text` as XML character data that a parser which drops whitespace-only text (as the
// answer walk's does) reads back exactly: & < > are escaped, and space, tab, line feed, carriage
// return, the other control characters and U+FFFE/U+FFFF are written as numeric character
// references. A NUL cannot be carried at all and is written as U+FFFD.
void AppendXmlText(std::u32string_view text, std::string& out);

// The whole answer document for `words`.
std::string RenderAnswer(const std::vector<AnswerWord>& words);

// An error answer, <Error><Message>message</Message></Error>; in the message & < > are escaped
// and control characters other than tab and line feed are dropped.
std::string RenderError(std::string_view message);

}  // namespace sorane
