#include "engine/kanji_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/kanji_table_data.h"

namespace sorane {
namespace {

const kanji_data::KanjiRow* Find(char32_t c) {
  const kanji_data::KanjiRow* begin = kanji_data::kKanjiRows;
  const kanji_data::KanjiRow* end = begin + kanji_data::kKanjiRowCount;
  const kanji_data::KanjiRow* it = std::lower_bound(
      begin, end, c, [](const kanji_data::KanjiRow& row, char32_t v) { return row.code < v; });
  return it != end && it->code == c ? it : nullptr;
}

std::u32string_view FirstReading(std::u32string_view list) {
  return list.substr(0, list.find(U' '));
}

}  // namespace

int KanjiGrade(char32_t c) {
  const kanji_data::KanjiRow* row = Find(c);
  return row ? row->grade : 0;
}

KanjiReadings KanjiReadingsOf(char32_t c) {
  const kanji_data::KanjiRow* row = Find(c);
  if (!row) return {};
  const std::u32string_view text(kanji_data::kReadingText + row->readings,
                                 row->on_size + row->kun_size + row->noun_size + row->suffix_size);
  return {text.substr(0, row->on_size), text.substr(row->on_size, row->kun_size),
          text.substr(row->on_size + row->kun_size, row->noun_size),
          text.substr(row->on_size + row->kun_size + row->noun_size)};
}

std::vector<std::u32string_view> SplitReadings(std::u32string_view list) {
  std::vector<std::u32string_view> out;
  while (!list.empty()) {
    const size_t space = list.find(U' ');
    out.push_back(list.substr(0, space));
    if (space == std::u32string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return out;
}

std::u32string_view KanjiCompoundReading(char32_t c) {
  const KanjiReadings readings = KanjiReadingsOf(c);
  return FirstReading(!readings.on.empty() ? readings.on : readings.kun);
}

int KanjiCountOfGrade(int grade) {
  return static_cast<int>(
      std::count_if(kanji_data::kKanjiRows, kanji_data::kKanjiRows + kanji_data::kKanjiRowCount,
                    [grade](const kanji_data::KanjiRow& row) { return row.grade == grade; }));
}

}  // namespace sorane
