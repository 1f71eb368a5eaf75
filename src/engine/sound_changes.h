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

// Whether a Sino-Japanese word's last kana may turn into っ before the word after it, written
// `next` (well-formed UTF-8): only where the two are one word as spoken, that is before a
// one-kanji morpheme, a bound suffix or element (学 + 会 がっかい, 数学 + 科 すうがっか). A word
// of two kanji or more after it is a word of its own, and each keeps its reading (核 + 開発
// かくかいはつ, 化学 + 工業 かがくこうぎょう). Numbers and their counters, where the change is
// the rule (一週間 いっしゅうかん), are read by the numeral rules (numerals.h) instead.
bool SokuonJoins(std::string_view next);

// The reading of a word that ends in っ before a word read `next`, or nothing when it does not
// change there (SokuonJoins says whether the words are close enough for it).
std::optional<std::u32string> SokuonReading(std::u32string_view reading, SokuonKind kind,
                                            std::u32string_view next);

// The reading with its first kana voiced, as the second part of a compound (とおり → どおり): the
// voiceless kana of the k, s, t and h rows take their voiced neighbour. Nothing for others.
std::optional<std::u32string> VoicedReading(std::u32string_view reading);

// The reading with its voiced first kana turned back into its voiceless neighbour (がわ →
// かわ). Nothing when it does not start with a voiced kana of the k, s, t or h rows.
std::optional<std::u32string> UnvoicedReading(std::u32string_view reading);

// Whether a native word starts voiced as the second part of a compound.
enum class Rendaku : unsigned char {
  kNever,
  kAfterNoun,  // after any common noun: 通り (予定通り よていどおり), UniDic's "ト濁"
  kAfterSinoNoun,  // only after a Sino-Japanese one: 日 (誕生日 たんじょうび), "ヒ混合"
};

// What UniDic's initial-change type (iType) says of a word read `reading`: "X濁" that it
// voices in compounds, "X混合" that it does in some, where X is the kana it starts with (in
// katakana). The words of the mixed type (日, 袋, 縁) voice after a Sino-Japanese noun
// (記念日 きねんび, 開催日 かいさいび) and stay as they are in many native compounds.
Rendaku RendakuOf(std::string_view initial_change, std::u32string_view reading);

}  // namespace sorane
