/*
 * Turns the text spellings of a level into a Grade and back. Digits end up in FromIndex, which
 * refuses 9, so the digit test here may let it through.
 */
#include "reading/grade.h"

namespace sorane {

std::optional<Grade> Grade::FromDigit(std::string_view text) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  return FromIndex(text[0] - '0');
}

std::optional<Grade> Grade::FromFormField(std::string_view field) {
  if (field.empty()) return Grade();
  if (field == "0") return std::nullopt;
  return FromDigit(field);
}

std::string Grade::FormField() const {
  return index_ == 0 ? std::string() : std::string(1, static_cast<char>('0' + index_));
}

}  // namespace sorane
