// The rows of the kanji table as the generator writes them (kanji_table_gen.cpp, into
// kanji_table_data.cpp in the build folder) and kanji_table.cpp reads them: one declaration
// for both.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorane::kanji_data {

// One kanji, the rows sorted by code. Its on readings stand at kReadingText[readings], on_size
// characters, its kun readings right after them, then its noun forms and its suffix readings.
struct KanjiRow {
  char32_t code;
  std::uint8_t grade;
  std::uint32_t readings;
  std::uint16_t on_size, kun_size, noun_size, suffix_size;
};

extern const std::size_t kKanjiRowCount;
extern const KanjiRow kKanjiRows[];
extern const char32_t kReadingText[];

}  // namespace sorane::kanji_data
