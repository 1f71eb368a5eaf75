// A reading worth a second look: which characters of a text a proofreader should check first,
// why, and how else they might be read. The built-in engine makes these; the ruby command hands
// them on with the ruby of their item.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sorane {

// Why a reading is listed for review, most telling first.
enum class ReviewReason : unsigned char {
  kUnknown,    // built from its kanji's readings: the dictionaries do not know the word
  kVariant,    // read through the standard form of a variant ideograph
  kAmbiguous,  // another analysis, nearly as likely, reads it otherwise
  kHomograph,  // the dictionary reads the same characters otherwise too, nearly as likely
};

// The review's name of a reason: "unknown", "variant", "ambiguous", "homograph".
inline const char* ReviewReasonName(ReviewReason why) {
  switch (why) {
    case ReviewReason::kUnknown:
      return "unknown";
    case ReviewReason::kVariant:
      return "variant";
    case ReviewReason::kHomograph:
      return "homograph";
    case ReviewReason::kAmbiguous:
      break;
  }
  return "ambiguous";
}

// Another reading of the characters [begin, end) of the text, by code point.
struct ReviewAlternative {
  size_t begin = 0, end = 0;
  std::u32string reading;
  bool operator==(const ReviewAlternative&) const = default;
};

// One word to review: its characters [begin, end) by code point of the text, why, and the other
// readings of it (or of text around it, where another analysis cuts the words otherwise), most
// likely first.
struct ReviewNote {
  size_t begin = 0, end = 0;
  ReviewReason why = ReviewReason::kAmbiguous;
  std::vector<ReviewAlternative> alternatives;
  bool operator==(const ReviewNote&) const = default;
};

}  // namespace sorane
