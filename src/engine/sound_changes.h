// Sound changes where words meet: the last kana of a Sino-Japanese word turning into っ before
// a voiceless consonant (一 + 回 → いっかい), and the first kana of a native word voicing as the
// second part of a compound (予定 + 通り → よていどおり), or unvoicing where it starts one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorane {

// How the last kana of a Sino-Japanese word turns into っ before a voiceless consonant.
enum class SokuonKind : unsigned char {
  kNone,
  kBeforeK,  // く before a k sound: 六 + 回 → ろっかい
  kBeforeKstp,  // ち or つ before a k, s, t or p sound: 一 + 回 → いっかい, 八 + 本 → はっぽん
  kJuu,  // じゅう into じっ before those: 十 + 回 → じっかい
};

// The kind UniDic's final-change type (fType) names: ク促, チ促 or ツ促, 十促; kNone for others.
SokuonKind SokuonKindOf(std::string_view final_change);

// The reading of a word that ends in っ before a word read `next`, or nothing when it does not
// change there.
std::optional<std::u32string> SokuonReading(std::u32string_view reading, SokuonKind kind,
                                            std::u32string_view next);

// The reading with its first kana voiced, as the second part of a compound (とおり → どおり): the
// voiceless kana of the k, s, t and h rows take their voiced neighbour. Nothing for others.
std::optional<std::u32string> VoicedReading(std::u32string_view reading);

// The reading with its voiced first kana turned back into its voiceless neighbour (がわ →
// かわ). Nothing when it does not start with a voiced kana of the k, s, t or h rows.
std::optional<std::u32string> UnvoicedReading(std::u32string_view reading);

// True when UniDic's initial-change type (iType) says the word starts voiced in compounds with
// the kana it starts with: "ト濁" for とおり. (The type names the kana in katakana.)
bool VoicesItsFirstKana(std::string_view initial_change, std::u32string_view reading);

}  // namespace sorane
