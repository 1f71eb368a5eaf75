/*
 * Decides at which school grades a character makes its word need a reading, for one grade or as a
 * bit mask of grades 1 to 8. ComputeGradeMask and KanjiNeedsReading state the same conditions
 * separately, so a change to one must be made in the other.
 */
#include "engine/grade_rules.h"

#include <cstdint>
#include <vector>

#include "reading/kana.h"
#include "engine/kanji_table.h"

namespace sorane {
namespace {

unsigned ComputeGradeMask(char32_t c) {
  if (!IsKanjiLike(c)) return 0;
  unsigned mask = 1u << 1;
  if (!IsIdeograph(c)) return mask;
  int g = KanjiGrade(c);
  // An ungraded ideograph ranks above every threshold and gets bits 1 to 8; grade 3 gets bits 1 to
  // 3 (0xE), grade 8 bits 1 to 7.
  if (g == 0) g = 10;
  for (int grade = 2; grade <= 7; ++grade) {
    if (g >= grade) mask |= 1u << grade;
  }
  if (g >= 9) mask |= 1u << 8;
  return mask;
}

// The grade masks of the main block of CJK ideographs, where nearly every kanji of a text is,
// worked out once.
constexpr char32_t kMaskTableFirst = 0x4E00, kMaskTableLast = 0x9FFF;

const std::vector<std::uint16_t>& MaskTable() {
  // Filled on the first call; initialisation of a local static is thread-safe, and later calls
  // only read.
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(kMaskTableLast - kMaskTableFirst + 1);
    for (char32_t c = kMaskTableFirst; c <= kMaskTableLast; ++c)
      t[c - kMaskTableFirst] = static_cast<std::uint16_t>(ComputeGradeMask(c));
    return t;
  }();
  return table;
}

}  // namespace

std::optional<int> ParseGrade(std::string_view grade) {
  if (grade.empty()) return 1;
  if (grade.size() == 1 && grade[0] >= '1' && grade[0] <= '8') return grade[0] - '0';
  return std::nullopt;
}

unsigned GradeMaskOf(char32_t c) {
  if (c >= kMaskTableFirst && c <= kMaskTableLast) return MaskTable()[c - kMaskTableFirst];
  return ComputeGradeMask(c);
}

bool KanjiNeedsReading(char32_t c, int grade) {
  if (!IsKanjiLike(c)) return false;
  if (grade <= 1) return true;
  if (!IsIdeograph(c)) return false;
  int g = KanjiGrade(c);
  if (g == 0) g = 10;
  return grade <= 7 ? g >= grade : g >= 9;
}

bool NeedsReadingAtGrade(std::u32string_view surface, int grade) {
  for (char32_t c : surface) {
    if (KanjiNeedsReading(c, grade)) return true;
  }
  return false;
}

}  // namespace sorane
