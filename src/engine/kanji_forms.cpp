#include "engine/kanji_forms.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorane {
namespace kanji_forms_data {

// Defined in the generated kanji_forms_data.cpp, each table sorted by its first field.
struct FormRow {
  char32_t code, standard;
  bool canonical;
};
struct KanaRow {
  char32_t base, mark, composed;
};
struct KunRow {
  char32_t code;
  std::uint32_t offset, size;
};
extern const std::size_t kFormRowCount;
extern const FormRow kFormRows[];
extern const std::size_t kKanaRowCount;
extern const KanaRow kKanaRows[];
extern const char32_t kKunText[];
extern const std::size_t kKunRowCount;
extern const KunRow kKunRows[];

}  // namespace kanji_forms_data

namespace data = kanji_forms_data;

namespace {

// The ideographs of extension A and the main block that have a standard form, as bits: nearly
// every kanji of a text is there, and nearly none has one.
constexpr char32_t kBlockFirst = 0x3400, kBlockEnd = 0xA000;

const std::vector<bool>& BlockHasForm() {
  static const std::vector<bool> bits = [] {
    std::vector<bool> b(kBlockEnd - kBlockFirst);
    for (size_t i = 0; i < data::kFormRowCount; ++i) {
      const char32_t code = data::kFormRows[i].code;
      if (code >= kBlockFirst && code < kBlockEnd) b[code - kBlockFirst] = true;
    }
    return b;
  }();
  return bits;
}

}  // namespace

StandardForm StandardFormOf(char32_t c) {
  if (c >= kBlockFirst && c < kBlockEnd && !BlockHasForm()[c - kBlockFirst])
    return {c, FormKind::kNone};
  const data::FormRow* end = data::kFormRows + data::kFormRowCount;
  const data::FormRow* it = std::lower_bound(
      data::kFormRows, end, c, [](const data::FormRow& row, char32_t v) { return row.code < v; });
  if (it == end || it->code != c) return {c, FormKind::kNone};
  return {it->standard, it->canonical ? FormKind::kCanonical : FormKind::kVariant};
}

char32_t ComposedKana(char32_t base, char32_t mark) {
  const data::KanaRow* end = data::kKanaRows + data::kKanaRowCount;
  const data::KanaRow* it =
      std::lower_bound(data::kKanaRows, end, std::pair(base, mark),
                       [](const data::KanaRow& row, std::pair<char32_t, char32_t> v) {
                         return std::pair(row.base, row.mark) < v;
                       });
  return it != end && it->base == base && it->mark == mark ? it->composed : 0;
}

std::u32string_view KunReadingsWithOkurigana(char32_t c) {
  const data::KunRow* end = data::kKunRows + data::kKunRowCount;
  const data::KunRow* it = std::lower_bound(
      data::kKunRows, end, c, [](const data::KunRow& row, char32_t v) { return row.code < v; });
  if (it == end || it->code != c) return {};
  return std::u32string_view(data::kKunText + it->offset, it->size);
}

}  // namespace sorane
