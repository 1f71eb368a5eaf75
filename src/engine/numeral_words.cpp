#include "engine/numeral_words.h"

#include <optional>

#include "engine/numerals.h"
#include "reading/text.h"

namespace sorane {
namespace {

// The most words after a number that its counter may cover (時|間|目 would be three).
constexpr size_t kCounterWords = 3;

// True when the text before `at` ends with `mark` after a numeral (三月, 十時) or, for a month,
// after one of the words that name one (毎月 今月 先月 来月 翌月 同月).
bool EndsWithCount(std::u32string_view before, char32_t mark, bool month) {
  if (before.size() < 2 || before.back() != mark) return false;
  char32_t c = before[before.size() - 2];
  if (IsNumeralChar(c)) return true;
  return month && std::u32string_view(U"毎今先来翌同").find(c) != std::u32string_view::npos;
}

// True when the text before ends with a count of hours: a numeral, then 時間 (一時間|十分).
bool EndsWithHours(std::u32string_view before) {
  return before.size() >= 3 && before.ends_with(U"時間") &&
         IsNumeralChar(before[before.size() - 3]);
}

// The last three characters of well-formed UTF-8 (fewer where it is shorter).
std::u32string LastCharacters(std::string_view text) {
  size_t start = text.size();
  for (int chars = 0; chars < 3 && start > 0; ++chars) {
    --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  }
  return ToU32WellFormed(text.substr(start));
}

}  // namespace

WordEntry& NumeralFinder::NewEntry() {
  if (used_ == entries_.size()) entries_.emplace_back();
  return entries_[used_++];
}

void NumeralFinder::Settle(std::string_view group, size_t at, const CountedReading& counted,
                           std::vector<SettledWord>& settled) {
  size_t byte = 0, reading_at = 0;
  for (const CountedPiece& piece : counted.Pieces()) {
    size_t piece_begin = byte;
    for (size_t c = 0; c < piece.surface_length && byte < group.size(); ++c)
      NextCodePoint(group, byte);
    WordEntry& entry = NewEntry();
    DescribeSettledWord(
        group.substr(piece_begin, byte - piece_begin),
        std::u32string_view(counted.reading).substr(reading_at, piece.reading_length), entry);
    reading_at += piece.reading_length;
    settled.push_back({at + piece_begin, at + byte, &entry, false});
  }
}

bool NumeralFinder::SettleDateWord(std::string_view text, const TextWord& word,
                                   std::u32string_view surface, std::vector<SettledWord>& settled) {
  // A month and a day the dictionary keeps as one word (四月一日, also the surname わたぬき)
  // is read as the date, a date being far the likelier in running text: 四月 しがつ + 一日
  // ついたち.
  const size_t month_numerals = NumeralLength(surface);
  if (month_numerals == 0 || month_numerals + 1 >= surface.size() ||
      surface[month_numerals] != U'月')
    return false;
  const std::u32string_view day = surface.substr(month_numerals + 1);
  const size_t day_numerals = NumeralLength(day);
  if (day_numerals == 0 || day.substr(day_numerals) != U"日") return false;
  CountContext after_month;
  after_month.after_month = true;
  const std::optional<CountedReading> month = ReadCounted(surface.substr(0, month_numerals), U"月");
  const std::optional<CountedReading> date =
      ReadCounted(day.substr(0, day_numerals), U"日", after_month);
  if (!month || !date) return false;
  const std::string_view group = text.substr(word.start, word.length);
  size_t day_at = 0;
  for (size_t c = 0; c < month_numerals + 1; ++c) NextCodePoint(group, day_at);
  Settle(group.substr(0, day_at), word.start, *month, settled);
  Settle(group.substr(day_at), word.start + day_at, *date, settled);
  return true;
}

void NumeralFinder::Find(std::string_view text, std::span<const TextWord> words,
                         std::vector<SettledWord>& settled) {
  used_ = 0;
  const size_t n = words.size();
  auto surface = [&](size_t i) {
    return ToU32WellFormed(text.substr(words[i].start, words[i].length));
  };
  auto adjacent = [&](size_t a, size_t b) {
    return words[a].start + words[a].length == words[b].start;
  };
  for (size_t i = 0; i < n;) {
    // Most words do not start with a numeral: one character tells (the numerals are 〇 and
    // ideographs, so kana and the rest are passed over before the numeral table is asked).
    size_t lead = words[i].start;
    const char32_t c = words[i].length == 0 ? 0 : NextCodePoint(text, lead);
    if ((c != U'〇' && (c < 0x4E00 || c > 0x9FFF)) || !IsNumeralChar(c)) {
      ++i;
      continue;
    }
    const std::u32string first = surface(i);
    const size_t first_numerals = NumeralLength(first);
    if (first_numerals == 0 || SettleDateWord(text, words[i], first, settled)) {
      ++i;
      continue;
    }
    // The number: the run's numerals; `rest` is what its last word holds after them.
    std::u32string numerals = first.substr(0, first_numerals);
    std::u32string rest = first.substr(first_numerals);
    size_t last = i, last_numerals = first_numerals;
    while (rest.empty() && last + 1 < n && adjacent(last, last + 1)) {
      // How far the number goes on into the next word: past its first character NumeralLength
      // reads each place alike, so the number's last numeral and the word tell it as the whole
      // number would, and a run of numerals takes time linear in its length.
      std::u32string joined(1, numerals.back());
      joined += surface(last + 1);
      const size_t length = NumeralLength(joined) - 1;
      if (length == 0) break;
      last_numerals = length;
      rest = joined.substr(length + 1);
      numerals.append(joined, 1, length);
      ++last;
    }
    // The counter: the longest that covers whole words, beginning with the rest of the last
    // word of the number.
    std::u32string after = rest;
    std::vector<std::pair<size_t, size_t>> ends;  // characters of `after` at a word's end, word
    if (!rest.empty()) ends.push_back({rest.size(), last});
    for (size_t k = last + 1; k < n && k <= last + kCounterWords && adjacent(k - 1, k); ++k) {
      after += surface(k);
      ends.push_back({after.size(), k});
    }
    size_t counter_length = 0, group_last = last;
    for (size_t e = ends.size(); e-- > 0;) {
      if (CounterLength(std::u32string_view(after).substr(0, ends[e].first)) == ends[e].first) {
        counter_length = ends[e].first;
        group_last = ends[e].second;
        break;
      }
    }
    if (!rest.empty() && counter_length == 0) {
      // The last word goes on with something else (一般, 二|一般): the number ends before it.
      if (last == i) {
        ++i;
        continue;
      }
      numerals.resize(numerals.size() - last_numerals);
      --last;
      group_last = last;
    }
    const std::u32string counter = after.substr(0, counter_length);
    // What the words around say; only the days (日) and the minutes (分) read by it.
    CountContext context;
    const bool day = counter.starts_with(U'日'), minute = counter.starts_with(U'分');
    if (day || minute) {
      const std::u32string before = LastCharacters(text.substr(0, words[i].start));
      context.after_month = EndsWithCount(before, U'月', true);
      context.after_hour = EndsWithCount(before, U'時', false) || EndsWithHours(before);
      context.amount_before = minute && i > 0 && adjacent(i - 1, i) &&
                              IsAmountLead(reader_.ReadingOf(words[i - 1].feature, buffer_));
    }
    // 分 that the dictionary reads ぶん (a part: 百分率, 三分の一) is no count of minutes.
    if (minute && last + 1 < n && counter_length > rest.size() &&
        reader_.ReadingOf(words[last + 1].feature, buffer_).starts_with(U"ぶん"))
      context.fraction_follows = true;
    if ((day || minute) && group_last + 1 < n && adjacent(group_last, group_last + 1)) {
      const TextWord& next = words[group_last + 1];
      const std::u32string next_surface = surface(group_last + 1);
      const std::u32string base = reader_.BaseFormOf(next.feature, buffer_);
      const std::u32string lemma = reader_.LemmaOf(next.feature, buffer_);
      auto cue = [&](bool (*is)(std::u32string_view)) {
        return is(next_surface) || is(base) || is(lemma);
      };
      // で as a particle gives the time something takes (十分|で|着く); the で of MeCab's copula
      // follows 十分 "enough" (十分|で|ある).
      context.duration_follows =
          cue(IsDurationCue) ||
          (next_surface == U"で" && reader_.Pos1Of(next.feature, buffer_) == "助詞");
      context.date_follows = day && cue(IsDateCue);
      context.fraction_follows =
          context.fraction_follows ||
          (surface(group_last + 1) == U"の" && group_last + 2 < n &&
           adjacent(group_last + 1, group_last + 2) && NumeralLength(surface(group_last + 2)) > 0);
    }
    // The reading, and the pieces it falls into.
    const bool one_word = i == group_last;
    std::optional<CountedReading> counted;
    if (!counter.empty()) {
      counted = ReadCounted(numerals, counter, context);
      // One dictionary word keeps its reading unless the words around decide.
      if (counted && one_word) {
        std::optional<CountedReading> alone = ReadCounted(numerals, counter);
        if (alone && alone->reading == counted->reading) counted.reset();
      }
    } else if (!one_word) {
      if (std::optional<std::u32string> number = ReadNumber(numerals)) {
        counted.emplace();
        counted->reading = *number;
        counted->pieces[0] = {numerals.size(), number->size()};
        counted->piece_count = 1;
      }
    }
    if (!counted) {
      i = group_last + 1;
      continue;
    }
    const size_t at = words[i].start;
    Settle(text.substr(at, words[group_last].start + words[group_last].length - at), at, *counted,
           settled);
    i = group_last + 1;
  }
}

}  // namespace sorane
