// Kanji numerals and counters: how a number written in kanji is read on its own (三百 さんびゃく,
// 一千万 いっせんまん) and with the counter after it, sound changes and native forms included
// (三本 さんぼん, 六分 ろっぷん, 四時 よじ, 一人 ひとり, 二十日 はつか). Pure rules over constant
// tables (numerals_table.cpp): no MeCab, no I/O. Readings are hiragana.
//
// How the engine uses it: a run of words whose surfaces are numeral characters (UniDic tags
// them 名詞,数詞; 何 and 数 are among them) is one number; CounterLength over the text after it
// says whether a counter follows and how far it reaches, so the words it covers join the
// number. UniDic sometimes gives the whole as one word (一人, 二人, 一日, 十分 the adverb):
// NumeralLength cuts such a surface into its number and its counter. Such a word already has
// the dictionary's reading, which may be another word's (一行 いっこう "a party", 一足 ひとあし);
// the engine takes ReadCounted's reading for it only where a CountContext fact decides
// (一日 after a month, 十分 before a word of duration). The few readings that depend on the
// words around the number come in as CountContext, which the engine fills in from the
// neighbouring words.
//
// Choices where two readings are both in use (each the one school material and broadcast
// style give first): 10 before a geminating counter is じゅっ (じゅっぽん, じゅっかい), not
// じっ; 8 geminates (はっぽん, はっこ, はっさい), not はち; 7 is なな except where しち is the
// usual form (七時 しちじ, 七月 しちがつ, 七人 しちにん, 十七日 じゅうしちにち); a string of
// digits with 〇 (二〇二六, 一二〇万) is read as the number it writes (にせんにじゅうろく,
// ひゃくにじゅうまん), the way years and figures in vertical text are read aloud.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorane {

// True for the characters kanji numbers are written with: 〇 一..九 十 百 千 万 億 兆, and 何 and
// 数 (何本 なんぼん, 数百 すうひゃく), which stand only at the start of a number.
bool IsNumeralChar(char32_t c);

// How many characters at the start of `text` can belong to a kanji number: numeral characters,
// with 何 and 数 only as the first. Says nothing about whether they form one number (ReadNumber
// does): 万万 gives 2.
size_t NumeralLength(std::u32string_view text);

// The reading of a kanji number (三百 さんびゃく, 千四百万 せんよんひゃくまん, 二〇二六
// にせんにじゅうろく); nothing when `numerals` is not one well-formed number: empty, 万万, a unit
// out of order (百千), a bare big unit (万), two digits side by side without 〇 (二三, read
// にさん as "two or three"), 一 before 十 or 百, or 何 and 数 alone (なに, かず are words of their
// own). 4, 7 and 9 read よん, なな, きゅう.
std::optional<std::u32string> ReadNumber(std::u32string_view numerals);

// What the words around a counted number say about what it counts, for the few readings that
// depend on it. The engine computes each fact from the neighbouring words; ReadCounted holds
// the rules that use them:
// - 一日 is ついたち (the first of the month) after a month or before a word that dates it
//   (一日付, 一日以降), else いちにち (a day's span: 一日中, 一日に三回); with a suffix
//   (一日目, 一日間, 一日分) always いちにち. Days 2..10, 14, 20 and 24 take their native forms
//   either way (ふつか, はつか; 二十日間 はつかかん).
// - 十分 is じゅっぷん (ten minutes) after an hour or a count of hours (三時|十分, 一時間|十分),
//   after a word that asks how much (あと十分, 約十分), before a word of duration or the
//   particle で (十分|かかる, 十分|で着く; 十分後 comes in as duration_follows), or with a
//   suffix (十分間); else じゅうぶん, the word "enough" (十分|である, MeCab's copula).
// - 分 before の and a number is a fraction's ぶん, without sound change (三分の一 さんぶんのいち,
//   十分の一 じゅうぶんのいち).
struct CountContext {
  // The word before names a month: X月 (三月|一日), or 毎月, 今月, 先月, 来月, 翌月, 同月.
  bool after_month = false;
  // The word before is a clock hour or a count of hours: X時, X時間 (三時|十分, 一時間|十分).
  bool after_hour = false;
  // The word before asks how much: IsAmountLead of its reading (あと|十分).
  bool amount_before = false;
  // The word after makes the count an amount of time: IsDurationCue of its dictionary form,
  // or the particle で (十分|で|着く).
  bool duration_follows = false;
  // The word after makes a day number a date: IsDateCue of its dictionary form (一日|付).
  bool date_follows = false;
  // The words after are の and a number (三分|の|一).
  bool fraction_follows = false;
};

// One stretch of a counted word and the part of the reading over it, in characters.
struct CountedPiece {
  size_t surface_length = 0;
  size_t reading_length = 0;
  bool operator==(const CountedPiece&) const = default;
};

// A number read with its counter: the whole reading, and how it falls on the written word.
struct CountedReading {
  // The whole reading (さんびゃっぽん, ひとりめ).
  std::u32string reading;
  // The pieces left to right: the number, the counter, then a suffix after it (間 目 分 中 生),
  // each with the part of `reading` over it (三百本目: 三百 さんびゃっ, 本 ぽん, 目 め). Where
  // the number and the counter are read as one (一人 ひとり, 一日 ついたち, 二十日 はつか,
  // 二十歳 はたち) they make one piece, which takes group ruby.
  std::array<CountedPiece, 3> pieces{};
  size_t piece_count = 0;

  std::span<const CountedPiece> Pieces() const { return {pieces.data(), piece_count}; }
};

// The reading of the number `numerals` followed by the counter `counter` (a counter with an
// optional suffix, exactly: 本, 日間, か月, 年生, 人目, 時間目), with the counter's sound
// changes and native forms applied to the last element of the number (二十本 にじゅっぽん,
// 三百六本 さんびゃくろっぽん, 十四日 じゅうよっか); nothing when either is not what it must
// be, or the pair is not used (十三月, 十つ, 何つ). See CountContext for the readings that
// depend on the words around.
std::optional<CountedReading> ReadCounted(std::u32string_view numerals, std::u32string_view counter,
                                          const CountContext& context = {});

// How many characters at the start of `text` are a counter and its suffix, the longest that
// matches (日間 over 日, か月 and ヶ月, 年生, 番目, 時間目); 0 when none starts there. Hand it
// the words after the number up to a word boundary: they are the counter when it covers them
// whole (十日|中国 gives 2 for 日中, which ends inside 中国, so only 日 is the counter).
size_t CounterLength(std::u32string_view text);

// True when `word` (the dictionary form of the word after a counted number) makes the count an
// amount of time: 間, 後, 前, 過ぎ, ほど, くらい, 以内, かかる, 待つ, 歩く and the like.
bool IsDurationCue(std::u32string_view word);

// True when `word` (the dictionary form of the word after a day number) makes it a date: 付,
// 付け, 以降, 以前, 現在, 未明, 午後 and the like.
bool IsDateCue(std::u32string_view word);

// True when `reading` (the reading of the word before a count) asks how much of it: あと,
// のこり, やく, およそ, ほんの, たった, わずか.
bool IsAmountLead(std::u32string_view reading);

}  // namespace sorane
