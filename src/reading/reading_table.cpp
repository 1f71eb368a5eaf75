#include "reading/reading_table.h"

#include <algorithm>

#include "reading/characters.h"

namespace sorane {

void ReadingTable::ClearReadings() {
  tKanji_.clear();
  tFurigana_.clear();
}

void ReadingTable::ClearKeys() {
  tKanjiKey_.clear();
  tFuriganaKey_.clear();
  longest_key_ = 0;
  tKeyNum_ = 0;
}

void ReadingTable::PlainAdd(std::u32string_view surface, std::u32string_view reading) {
  tKanji_.emplace_back(surface);
  tFurigana_.emplace_back(reading);
}

const std::u32string& ReadingTable::KeyReadingAt(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(tFuriganaKey_.size())) {
    throw KeyTableOutOfRange("key table read at " + std::to_string(index) + " of " +
                             std::to_string(tFuriganaKey_.size()));
  }
  return tFuriganaKey_[static_cast<size_t>(index)];
}

void ReadingTable::SetKanjiAry(std::u32string_view surface, std::u32string_view reading,
                               bool mono) {
  if (!mono || surface == reading) {
    PlainAdd(surface, reading);
    return;
  }
  // An empty surface covers no character, so it consumes no key entry either.
  if (surface.empty() || IsKatakanaSetChar(surface[0]) || IsLetterSetChar(surface[0])) {
    PlainAdd(surface, reading);
    return;
  }
  const int64_t n = static_cast<int64_t>(surface.size());
  if (n < 2) {
    PlainAdd(surface, reading);
    GetKanjiAry(surface);
    ++tKeyNum_;
    return;
  }

  GetKanjiAry(surface.substr(0, 1));
  const int64_t c = tKeyNum_;
  size_t joined_length = 0;
  for (int64_t i = c; i < c + n; ++i) joined_length += KeyReadingAt(i).size();

  if (joined_length != reading.size()) {
    PlainAdd(surface, reading);
    GetKanjiAry(surface);
    ++tKeyNum_;
    return;
  }

  // Split by lengths only: the key readings' characters are never compared with the reading.
  size_t p = 0;
  for (size_t k = 0; k < surface.size(); ++k) {
    GetKanjiAry(surface.substr(k, 1));
    const size_t m = KeyReadingAt(tKeyNum_).size();
    const std::u32string_view part =
        p < reading.size() ? reading.substr(p, m) : std::u32string_view{};
    PlainAdd(surface.substr(k, 1), part);
    p += m;
    ++tKeyNum_;
  }
}

void ReadingTable::SetKanjiKeyAry(std::u32string_view surface, std::u32string_view reading) {
  if (surface == U"/") return;
  longest_key_ = std::max(longest_key_, surface.size());
  tKanjiKey_.emplace_back(surface);
  tFuriganaKey_.emplace_back(reading);
}

void ReadingTable::GetKanjiAry(std::u32string_view text) {
  if (text.size() > longest_key_) return;
  for (size_t i = static_cast<size_t>(tKeyNum_); i < tKanjiKey_.size(); ++i) {
    if (tKanjiKey_[i] == text) {
      tKeyNum_ = static_cast<int32_t>(i);
      return;
    }
  }
}

}  // namespace sorane
