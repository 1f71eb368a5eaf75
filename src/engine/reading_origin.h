// Where a word's reading comes from, for the readings a proofreader should look at twice.
#pragma once

namespace sorane {

enum class ReadingOrigin : unsigned char {
  kDictionary,      // the MeCab dictionaries and the engine's rules over them
  kKanjiReadings,   // built from its kanji's readings: the dictionaries do not know the word
  kVariantForm,     // read through the standard form of a variant ideograph it holds (髙 as 高)
  kUserDictionary,  // the user's reading dictionary: settled by the user, never reviewed
};

}  // namespace sorane
