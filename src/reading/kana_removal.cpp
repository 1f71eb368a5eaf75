#include "reading/kana_removal.h"

#include "reading/characters.h"

namespace sorane {

std::u32string Delkana(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (!IsRemovalChar(c)) out.push_back(c);
  }
  return out;
}

}  // namespace sorane
