#include "engine/kanji_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace sorane {
namespace kanji_data {

// Defined in the generated kanji_table_data.cpp, sorted by code.
struct KanjiRow {
  char32_t code;
  std::uint8_t grade;
  std::u32string_view reading;
};
extern const std::size_t kKanjiRowCount;
extern const KanjiRow kKanjiRows[];

}  // namespace kanji_data
namespace {

const kanji_data::KanjiRow* Find(char32_t c) {
  const kanji_data::KanjiRow* begin = kanji_data::kKanjiRows;
  const kanji_data::KanjiRow* end = begin + kanji_data::kKanjiRowCount;
  const kanji_data::KanjiRow* it = std::lower_bound(
      begin, end, c, [](const kanji_data::KanjiRow& row, char32_t v) { return row.code < v; });
  return it != end && it->code == c ? it : nullptr;
}

}  // namespace

int KanjiGrade(char32_t c) {
  const kanji_data::KanjiRow* row = Find(c);
  return row ? row->grade : 0;
}

std::u32string_view KanjiCompoundReading(char32_t c) {
  const kanji_data::KanjiRow* row = Find(c);
  return row ? row->reading : std::u32string_view();
}

int KanjiCountOfGrade(int grade) {
  return static_cast<int>(
      std::count_if(kanji_data::kKanjiRows, kanji_data::kKanjiRows + kanji_data::kKanjiRowCount,
                    [grade](const kanji_data::KanjiRow& row) { return row.grade == grade; }));
}

}  // namespace sorane
