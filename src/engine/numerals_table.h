// The constant data of the numerals module (numerals.h): the counters with their sound-change
// classes, the suffixes a counter may take, the native forms, and the words that make a count
// an amount of time. Internal to the engine.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace sorane::numerals {

// The ends of a number that take the sokuon before a counter or a unit (一 いっ, 六 ろっ, 八 はっ,
// 十 じゅっ, 百 ひゃっ), one bit each.
enum GeminateAfter : uint8_t {
  kAfter1 = 1,
  kAfter6 = 2,
  kAfter8 = 4,
  kAfter10 = 8,
  kAfter100 = 16,
};

// k-, h- and p-row counters geminate after 1, 6, 8, 10 and 100 (いっかい ろっかい はっかい
// じゅっかい ひゃっかい); s- and t-row counters after 1, 8 and 10 only (ろくさい, ひゃくさい).
inline constexpr uint8_t kKaRowGeminates = kAfter1 | kAfter6 | kAfter8 | kAfter10 | kAfter100;
inline constexpr uint8_t kSaRowGeminates = kAfter1 | kAfter8 | kAfter10;

// What a counter's first sound becomes after a number ending in ん (三 さん, 何 なん, 千 せん,
// 万 まん): unchanged (三回 さんかい), voiced (三本 さんぼん, 三階 さんがい) or p (三分 さんぷん).
enum class AfterN : uint8_t { kNone, kVoiced, kHalfVoiced };

// How a counter's first sound changes with the number before it. After a geminated end an
// h-row sound becomes p (いっぽん); k, s and t stay (いっかい).
struct Sound {
  uint8_t geminate = 0;
  AfterN after_n = AfterN::kNone;
  // 四 read よん counts as ending in ん (四分 よんぷん), where it does not for most (四本
  // よんほん).
  bool yon_is_n = false;
};

// How 4, 7 and 9 read as the last digit before a counter (四時 よじ, 四月 しがつ, 七時 しちじ,
// 九時 くじ); inside a number they are always よん, なな, きゅう (四十, 七百, 九千).
struct DigitForms {
  std::u32string_view four = U"よん";
  std::u32string_view seven = U"なな";
  std::u32string_view nine = U"きゅう";
};

// Counters with rules of their own beyond the sound classes.
enum class CounterKind : uint8_t {
  kPlain,
  kTsu,     // つ: native numbers 1..9 only (ひとつ .. ここのつ)
  kPeople,  // 人: ひとり, ふたり
  kDay,    // 日: native days (ついたち, ふつか .. とおか, じゅうよっか, はつか)
  kAge,    // 歳, 才: はたち
  kMonth,  // 月: the month's name, 1..12 only
  kMinute,  // 分: minutes, or じゅうぶん "enough", or a fraction's ぶん
};

// The suffixes a counter takes, one bit each; 間 may come first and one of the others after it.
enum SuffixBit : uint8_t {
  kMa = 1,    // 間 かん: 三日間, 八週間
  kMe = 2,    // 目 め: 三本目, 一人目
  kBun = 4,   // 分 ぶん: 五人分, 二日分
  kJuu = 8,   // 中 じゅう: 一日中, 一年中
  kSei = 16,  // 生 せい: 三年生
};

struct CounterRow {
  std::u32string_view surface;  // か stands for any of か ヶ ヵ カ ケ 箇 (一ヶ月, 三カ所, 五箇条)
  std::u32string_view reading;
  Sound sound;
  DigitForms forms;
  CounterKind kind = CounterKind::kPlain;
  uint8_t suffixes = 0;
};

struct SuffixRow {
  char32_t surface;
  std::u32string_view reading;
  SuffixBit bit;
};

// The counters, in no particular order; where one is the start of another (時, 時間) the
// longest match wins.
std::span<const CounterRow> CounterRows();

// The suffixes.
std::span<const SuffixRow> SuffixRows();

// Native numbers before つ, index 1..9 (ひと .. ここの); index 0 is empty.
std::span<const std::u32string_view> NativeTsu();

// Native days before か, index 2..10 (ふつ .. とお); indexes 0 and 1 are empty.
std::span<const std::u32string_view> NativeDays();

// The dictionary forms that make a count before them an amount of time.
std::span<const std::u32string_view> DurationCues();

// The dictionary forms that make a day number before them a date.
std::span<const std::u32string_view> DateCues();

// The readings of the words that make a count after them an amount (あと十分: ten more minutes).
std::span<const std::u32string_view> AmountLeads();

}  // namespace sorane::numerals
