#include "reading/characters.h"

namespace sorane {

bool IsKatakanaSetChar(char32_t c) { return kKatakanaSet.find(c) != std::u32string_view::npos; }

bool IsLetterSetChar(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool IsRemovalChar(char32_t c) {
  return kRemovalHiragana.find(c) != std::u32string_view::npos ||
         kRemovalKatakana.find(c) != std::u32string_view::npos ||
         kRemovalLettersAndDigits.find(c) != std::u32string_view::npos;
}

}  // namespace sorane
