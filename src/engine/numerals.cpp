#include "engine/numerals.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/numerals_table.h"

namespace sorane {
namespace {

using numerals::AfterN;
using numerals::CounterKind;
using numerals::CounterRow;
using numerals::DigitForms;
using numerals::Sound;

// One element of a number as it is read: a digit, 〇, a unit, or 何 / 数 standing for the digit.
enum class Part : uint8_t {
  kDigit,
  kZero,
  kTen,
  kHundred,
  kThousand,
  kMan,
  kOku,
  kCho,
  kNan,
  kSuu
};

struct Element {
  Part part;
  uint8_t digit = 0;  // 1..9 for kDigit
};

constexpr size_t kMaxElements = 40;

// A number parsed into the elements it is read with. Digit strings (二〇二六) are turned into
// the elements of the number they write (二 千 二 十 六).
struct Number {
  std::array<Element, kMaxElements> elements{};
  size_t size = 0;
  uint64_t value = 0;
  bool has_value = true;  // false with 何 or 数

  bool Push(Element e) {
    if (size == kMaxElements) return false;
    elements[size++] = e;
    return true;
  }
  const Element& Last() const { return elements[size - 1]; }
};

// 一..九 as 1..9, else -1.
int DigitOf(char32_t c) {
  constexpr std::u32string_view kDigits = U"一二三四五六七八九";
  const size_t i = kDigits.find(c);
  return i == std::u32string_view::npos ? -1 : static_cast<int>(i) + 1;
}

// 十 百 千 as 1 2 3, else 0.
int SmallUnitRank(char32_t c) { return c == U'十' ? 1 : c == U'百' ? 2 : c == U'千' ? 3 : 0; }

// 万 億 兆 as 1 2 3, else 0.
int BigUnitRank(char32_t c) { return c == U'万' ? 1 : c == U'億' ? 2 : c == U'兆' ? 3 : 0; }

constexpr Part kSmallUnits[] = {Part::kZero, Part::kTen, Part::kHundred, Part::kThousand};
constexpr Part kBigUnits[] = {Part::kZero, Part::kMan, Part::kOku, Part::kCho};
constexpr uint64_t kPow10[] = {1, 10, 100, 1000};

// Pushes the elements that read `group` (1..9999): 二〇二六 → 二 千 二 十 六.
bool PushGroupValue(uint64_t group, Number& n) {
  for (int rank = 3; rank >= 0; --rank) {
    const int d = static_cast<int>(group / kPow10[rank] % 10);
    if (d == 0) continue;
    if (rank == 0 || d > 1) {
      if (!n.Push({Part::kDigit, static_cast<uint8_t>(d)})) return false;
    }
    if (rank > 0 && !n.Push({kSmallUnits[rank]})) return false;
  }
  return true;
}

// Pushes the elements that read `value` (below 10^16), big units included.
bool PushValue(uint64_t value, Number& n) {
  if (value == 0) return n.Push({Part::kZero});
  for (int big = 3; big >= 0; --big) {
    uint64_t scale = 1;
    for (int i = 0; i < big; ++i) scale *= 10000;
    const uint64_t group = value / scale % 10000;
    if (group == 0) continue;
    if (!PushGroupValue(group, n)) return false;
    if (big > 0 && !n.Push({kBigUnits[big]})) return false;
  }
  return true;
}

// Parses one group (what stands before a big unit, or after the last): written with units
// (三千二百, 千四百, 一千) or as a string of digits (二〇二六, 一二〇). A digit string must hold
// 〇 or be three digits or more, since two digits side by side (二三) mean "two or three"; it
// must not begin with 〇 (a code read digit by digit), and has at most four digits unless it is
// the whole number (`whole`).
bool ParseGroup(std::u32string_view group, bool whole, Number& n, uint64_t& value) {
  const bool all_digits = std::all_of(group.begin(), group.end(),
                                      [](char32_t c) { return c == U'〇' || DigitOf(c) > 0; });
  if (all_digits && group.size() >= 2) {
    const bool has_zero = group.find(U'〇') != std::u32string_view::npos;
    if (group[0] == U'〇' || (!has_zero && group.size() == 2)) return false;
    if (group.size() > (whole ? 16u : 4u)) return false;
    value = 0;
    for (char32_t c : group) value = value * 10 + static_cast<uint64_t>(std::max(DigitOf(c), 0));
    return whole ? PushValue(value, n) : PushGroupValue(value, n);
  }
  if (group == U"〇") {
    value = 0;
    return n.Push({Part::kZero});
  }
  value = 0;
  int last_rank = 4;
  int pending = 0;  // a digit waiting for its unit
  for (char32_t c : group) {
    if (const int d = DigitOf(c); d > 0) {
      if (pending != 0) return false;
      pending = d;
      if (!n.Push({Part::kDigit, static_cast<uint8_t>(d)})) return false;
    } else if (const int rank = SmallUnitRank(c); rank > 0) {
      // 一 is written before 千 only (一千万 いっせんまん); 一十 and 一百 are not numbers.
      if (rank >= last_rank || (pending == 1 && rank != 3)) return false;
      value += static_cast<uint64_t>(pending != 0 ? pending : 1) * kPow10[rank];
      pending = 0;
      last_rank = rank;
      if (!n.Push({kSmallUnits[rank]})) return false;
    } else {
      return false;
    }
  }
  value += static_cast<uint64_t>(pending);
  return true;
}

// Parses a whole number. `bare_head` allows 何 or 数 with nothing after it (何本, 数人).
bool ParseNumber(std::u32string_view s, bool bare_head, Number& n) {
  if (s.empty() || s.size() > kMaxElements) return false;
  if (s[0] == U'何' || s[0] == U'数') {
    // 何 and 数 stand for the digit: 何百, 数千, 何十万, 何千億.
    n.Push({s[0] == U'何' ? Part::kNan : Part::kSuu});
    n.has_value = false;
    size_t i = 1;
    if (i < s.size() && SmallUnitRank(s[i]) > 0) n.Push({kSmallUnits[SmallUnitRank(s[i++])]});
    if (i < s.size() && BigUnitRank(s[i]) > 0) n.Push({kBigUnits[BigUnitRank(s[i++])]});
    return i == s.size() && (bare_head || n.size > 1);
  }
  int last_big = 4;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && BigUnitRank(s[j]) == 0) ++j;
    // A big unit needs a group before it: 万 alone, 万万 and 億万 are refused.
    if (j == i) return false;
    uint64_t group = 0;
    if (!ParseGroup(s.substr(i, j - i), i == 0 && j == s.size(), n, group)) return false;
    if (j == s.size()) {
      n.value += group;
      break;
    }
    const int big = BigUnitRank(s[j]);
    if (big >= last_big || group == 0 || group > 9999) return false;
    uint64_t scale = 1;
    for (int k = 0; k < big; ++k) scale *= 10000;
    n.value += group * scale;
    last_big = big;
    if (!n.Push({kBigUnits[big]})) return false;
    i = j + 1;
  }
  return true;
}

std::u32string_view DigitReading(int d, const DigitForms& forms) {
  static constexpr std::u32string_view kDigits[] = {U"",   U"いち", U"に", U"さん", U"",
                                                    U"ご", U"ろく", U"",   U"はち", U""};
  if (d == 4) return forms.four;
  if (d == 7) return forms.seven;
  if (d == 9) return forms.nine;
  return kDigits[d];
}

// The reading of each part but a digit, in the order of Part.
std::u32string_view PartReading(Part p) {
  static constexpr std::u32string_view kReadings[] = {
      U"", U"れい", U"じゅう", U"ひゃく", U"せん", U"まん", U"おく", U"ちょう", U"なん", U"すう",
  };
  return kReadings[static_cast<size_t>(p)];
}

// How each unit changes with the element before it: 三百 さんびゃく, 六百 ろっぴゃく, 一千
// いっせん, 三千 さんぜん, 一兆 いっちょう, 十兆 じゅっちょう.
Sound UnitSound(Part p) {
  using numerals::kAfter1, numerals::kAfter6, numerals::kAfter8, numerals::kAfter10;
  switch (p) {
    case Part::kHundred:
      return {static_cast<uint8_t>(kAfter6 | kAfter8), AfterN::kVoiced};
    case Part::kThousand:
      return {static_cast<uint8_t>(kAfter1 | kAfter8), AfterN::kVoiced};
    case Part::kCho:
      return {static_cast<uint8_t>(kAfter1 | kAfter8 | kAfter10)};
    default:
      return {};
  }
}

uint8_t GeminateBit(const Element& e) {
  if (e.part == Part::kTen) return numerals::kAfter10;
  if (e.part == Part::kHundred) return numerals::kAfter100;
  if (e.part != Part::kDigit) return 0;
  if (e.digit == 1) return numerals::kAfter1;
  if (e.digit == 6) return numerals::kAfter6;
  if (e.digit == 8) return numerals::kAfter8;
  return 0;
}

bool IsHaRow(char32_t c) {
  return c == U'は' || c == U'ひ' || c == U'ふ' || c == U'へ' || c == U'ほ';
}

// The voiced kana of a k-, s-, t- or h-row kana (か → が, ほ → ぼ), else the kana itself. In
// Unicode each voiced kana follows its plain one.
char32_t Voiced(char32_t c) {
  static constexpr std::u32string_view kPlainKana = U"かきくけこさしすせそたちつてとはひふへほ";
  return kPlainKana.find(c) != std::u32string_view::npos ? c + 1 : c;
}

// Appends `next` (a unit's or a counter's reading) after the element `before` already in `out`,
// with the sound change `sound` between them: the sokuon (いっ + ぽん), or voicing after ん.
void AppendJoined(std::u32string& out, const Element& before, const Sound& sound,
                  std::u32string_view next) {
  if (next.empty()) return;
  char32_t first = next[0];
  if ((sound.geminate & GeminateBit(before)) != 0 && !out.empty()) {
    out.back() = U'っ';
    if (IsHaRow(first)) first += 2;
  } else if (sound.after_n != AfterN::kNone && !out.empty() && out.back() == U'ん' &&
             (sound.yon_is_n || !(before.part == Part::kDigit && before.digit == 4))) {
    if (sound.after_n == AfterN::kVoiced) {
      first = Voiced(first);
    } else if (IsHaRow(first)) {
      first += 2;
    }
  }
  out.push_back(first);
  out.append(next.substr(1));
}

// Appends the reading of the number's elements, the last one in `last_forms` (4, 7 and 9
// before a counter).
void AppendNumber(const Number& n, const DigitForms& last_forms, std::u32string& out) {
  static constexpr DigitForms kInside{};
  for (size_t i = 0; i < n.size; ++i) {
    const Element& e = n.elements[i];
    if (e.part == Part::kDigit) {
      out.append(DigitReading(e.digit, i + 1 == n.size ? last_forms : kInside));
      continue;
    }
    // A unit joins the element before it when that is its multiplier: a digit or 何 before a
    // small unit, anything before a big unit. 三万千 is さんまんせん, not さんまんぜん.
    const bool big = e.part == Part::kMan || e.part == Part::kOku || e.part == Part::kCho;
    const bool joined =
        i > 0 && (big || n.elements[i - 1].part == Part::kDigit ||
                  n.elements[i - 1].part == Part::kNan || n.elements[i - 1].part == Part::kSuu);
    if (joined) {
      AppendJoined(out, n.elements[i - 1], UnitSound(e.part), PartReading(e.part));
    } else {
      out.append(PartReading(e.part));
    }
  }
}

bool KanaMatches(char32_t table, char32_t text) {
  if (table == text) return true;
  // The small ke and its variants in 一ヶ月, 三カ所, 五箇条.
  return table == U'か' &&
         (text == U'ヶ' || text == U'ヵ' || text == U'カ' || text == U'ケ' || text == U'箇');
}

bool StartsWithCounter(std::u32string_view text, std::u32string_view surface) {
  if (text.size() < surface.size()) return false;
  for (size_t i = 0; i < surface.size(); ++i) {
    if (!KanaMatches(surface[i], text[i])) return false;
  }
  return true;
}

// A counter found at the start of a text: its row, and the suffixes after it.
struct CounterMatch {
  const CounterRow* row = nullptr;
  size_t length = 0;     // the counter and its suffixes, in characters
  uint8_t suffixes = 0;  // the SuffixBits found
  std::u32string_view suffix_reading[2];
};

// The counter rows ordered by their first character, made once.
const std::vector<const CounterRow*>& RowsByFirstChar() {
  static const std::vector<const CounterRow*> rows = [] {
    std::vector<const CounterRow*> v;
    for (const CounterRow& row : numerals::CounterRows()) v.push_back(&row);
    std::stable_sort(v.begin(), v.end(), [](const CounterRow* a, const CounterRow* b) {
      return a->surface[0] < b->surface[0];
    });
    return v;
  }();
  return rows;
}

CounterMatch MatchCounter(std::u32string_view text) {
  CounterMatch m;
  if (text.empty()) return m;
  const char32_t first = KanaMatches(U'か', text[0]) ? U'か' : text[0];
  const auto& rows = RowsByFirstChar();
  auto it = std::lower_bound(rows.begin(), rows.end(), first,
                             [](const CounterRow* r, char32_t c) { return r->surface[0] < c; });
  for (; it != rows.end() && (*it)->surface[0] == first; ++it) {
    const CounterRow& row = **it;
    if (row.surface.size() > m.length && StartsWithCounter(text, row.surface)) {
      m.row = &row;
      m.length = row.surface.size();
    }
  }
  if (m.row == nullptr) return m;
  // 間 may come first, and one of the others after it (三週間目, 二日分, 三年生).
  auto take = [&](bool ma) {
    if (m.length == text.size()) return false;
    for (const numerals::SuffixRow& s : numerals::SuffixRows()) {
      if (text[m.length] != s.surface || (s.bit == numerals::kMa) != ma ||
          (m.row->suffixes & s.bit) == 0) {
        continue;
      }
      m.suffixes |= s.bit;
      m.suffix_reading[ma ? 0 : 1] = s.reading;
      ++m.length;
      return true;
    }
    return false;
  };
  take(true);
  take(false);
  return m;
}

// The reading of a number and its counter as one word, where one applies (一人 ひとり, 二人
// ふたり, 一日 ついたち, 二十日 はつか, 二十歳 はたち); empty where the two are read apart.
std::u32string_view JoinedReading(const Number& n, const CounterMatch& m,
                                  const CountContext& context) {
  if (!n.has_value) return {};
  switch (m.row->kind) {
    case CounterKind::kPeople:
      return n.value == 1 ? U"ひとり" : n.value == 2 ? U"ふたり" : U"";
    case CounterKind::kDay:
      // 一日 is the first of the month only after a month and with no suffix (一日目 いちにちめ,
      // 一日中 いちにちじゅう); 二十日 is はつか as a date and as twenty days alike (二十日間).
      if (n.value == 1 && (context.after_month || context.date_follows) && m.suffixes == 0)
        return U"ついたち";
      return n.value == 20 ? U"はつか" : U"";
    case CounterKind::kAge:
      return n.value == 20 && m.suffixes == 0 ? U"はたち" : U"";
    default:
      return {};
  }
}

// The reading of the number `n` (written in `number_length` characters) followed by the
// counter `m`.
std::optional<CountedReading> Read(const Number& n, const CounterMatch& m, size_t number_length,
                                   bool is_ten, const CountContext& context) {
  const CounterRow& row = *m.row;
  const Element& last = n.Last();
  const uint64_t value = n.has_value ? n.value : 0;
  CountedReading r;
  r.reading.reserve(number_length * 5 + 16);

  const std::u32string_view joined = JoinedReading(n, m, context);
  size_t number_reading = 0;  // characters of r.reading over the number alone
  if (!joined.empty()) {
    r.reading.append(joined);
  } else {
    std::u32string_view native;  // the number's native form (ひと, ふつ)
    DigitForms forms = row.forms;
    Sound sound = row.sound;
    std::u32string_view counter = row.reading;
    switch (row.kind) {
      case CounterKind::kTsu:
        if (value < 1 || value > 9) return std::nullopt;
        native = numerals::NativeTsu()[value];
        break;
      case CounterKind::kMonth:
        if (n.has_value ? value < 1 || value > 12 : last.part != Part::kNan) return std::nullopt;
        break;
      case CounterKind::kDay:
        if (value >= 2 && value <= 10) {
          native = numerals::NativeDays()[value];
          counter = U"か";
        } else if (value > 10 && last.part == Part::kDigit && last.digit == 4) {
          forms.four = U"よっ";  // 十四日 じゅうよっか, 二十四日 にじゅうよっか, 百四日
          counter = U"か";
        } else if (last.part == Part::kSuu) {
          counter = U"じつ";  // 数日 すうじつ
        }
        break;
      case CounterKind::kMinute:
        // 分 before の and a number is a fraction (三分の一 さんぶんのいち); 十分 with no sign
        // of time around it is the word "enough" (時間は十分ある). Both read ぶん with no
        // sound change.
        if (m.suffixes == 0 &&
            (context.fraction_follows || (is_ten && !context.after_hour && !context.amount_before &&
                                          !context.duration_follows))) {
          forms = DigitForms{};
          sound = Sound{};
          counter = U"ぶん";
        }
        break;
      default:
        break;
    }
    if (native.empty()) {
      AppendNumber(n, forms, r.reading);
    } else {
      r.reading.append(native);
    }
    number_reading = r.reading.size();
    AppendJoined(r.reading, last, sound, counter);
  }
  const size_t counter_end = r.reading.size();
  const size_t counter_length = row.surface.size();
  for (std::u32string_view s : m.suffix_reading) r.reading.append(s);

  if (joined.empty()) {
    r.pieces[r.piece_count++] = {number_length, number_reading};
    r.pieces[r.piece_count++] = {counter_length, counter_end - number_reading};
  } else {
    r.pieces[r.piece_count++] = {number_length + counter_length, counter_end};
  }
  if (m.length > counter_length) {
    r.pieces[r.piece_count++] = {m.length - counter_length, r.reading.size() - counter_end};
  }
  return r;
}

}  // namespace

bool IsNumeralChar(char32_t c) {
  return DigitOf(c) > 0 || SmallUnitRank(c) > 0 || BigUnitRank(c) > 0 || c == U'〇' || c == U'何' ||
         c == U'数';
}

size_t NumeralLength(std::u32string_view text) {
  size_t i = 0;
  while (i < text.size() && IsNumeralChar(text[i]) &&
         (i == 0 || (text[i] != U'何' && text[i] != U'数'))) {
    ++i;
  }
  return i;
}

std::optional<std::u32string> ReadNumber(std::u32string_view numerals) {
  Number n;
  if (!ParseNumber(numerals, false, n)) return std::nullopt;
  std::u32string out;
  out.reserve(numerals.size() * 5);
  AppendNumber(n, DigitForms{}, out);
  return out;
}

std::optional<CountedReading> ReadCounted(std::u32string_view numerals, std::u32string_view counter,
                                          const CountContext& context) {
  Number n;
  if (!ParseNumber(numerals, true, n)) return std::nullopt;
  const CounterMatch m = MatchCounter(counter);
  if (m.row == nullptr || m.length != counter.size()) return std::nullopt;
  return Read(n, m, numerals.size(), numerals == U"十", context);
}

size_t CounterLength(std::u32string_view text) { return MatchCounter(text).length; }

bool IsDurationCue(std::u32string_view word) {
  const auto cues = numerals::DurationCues();
  return std::find(cues.begin(), cues.end(), word) != cues.end();
}

bool IsDateCue(std::u32string_view word) {
  const auto cues = numerals::DateCues();
  return std::find(cues.begin(), cues.end(), word) != cues.end();
}

bool IsAmountLead(std::u32string_view reading) {
  const auto leads = numerals::AmountLeads();
  return std::find(leads.begin(), leads.end(), reading) != leads.end();
}

}  // namespace sorane
