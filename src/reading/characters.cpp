#include "reading/characters.h"

#include <array>

namespace sorane {
namespace {

// Membership tables over the blocks the sets draw from, built once from the lists above so
// that the lists stay the single statement of what is in each set.
constexpr char32_t kKanaBase = 0x3000;  // CJK symbols, hiragana, katakana: U+3000..U+30FF
constexpr char32_t kFullWidthBase = 0xFF00;

struct Table {
  std::array<bool, 256> kana{};        // U+3000..U+30FF
  std::array<bool, 128> ascii{};       // U+0000..U+007F
  std::array<bool, 256> full_width{};  // U+FF00..U+FFFF
  constexpr void Add(char32_t c) {
    if (c < 0x80) {
      ascii[c] = true;
    } else if (c >= kKanaBase && c < kKanaBase + 0x100) {
      kana[c - kKanaBase] = true;
    } else if (c >= kFullWidthBase && c < kFullWidthBase + 0x100) {
      full_width[c - kFullWidthBase] = true;
    }
  }
  constexpr bool Has(char32_t c) const {
    if (c < 0x80) return ascii[c];
    if (c >= kKanaBase && c < kKanaBase + 0x100) return kana[c - kKanaBase];
    if (c >= kFullWidthBase && c < kFullWidthBase + 0x100) return full_width[c - kFullWidthBase];
    return false;
  }
};

constexpr Table MakeTable(std::initializer_list<std::u32string_view> lists) {
  Table table;
  for (std::u32string_view list : lists) {
    for (char32_t c : list) table.Add(c);
  }
  return table;
}

constexpr Table kKatakana = MakeTable({kKatakanaSet, kHalfWidthKatakana});
constexpr Table kRemoval =
    MakeTable({kRemovalHiragana, kRemovalKatakana, kRemovalLettersAndDigits});

}  // namespace

bool IsKatakanaSetChar(char32_t c) { return kKatakana.Has(c); }

bool IsLetterSetChar(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'ａ' && c <= U'ｚ') ||
         (c >= U'Ａ' && c <= U'Ｚ');
}

bool IsRemovalChar(char32_t c) { return kRemoval.Has(c); }

}  // namespace sorane
