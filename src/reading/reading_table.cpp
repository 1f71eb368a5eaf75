#include "reading/reading_table.h"

#include <algorithm>

#include "reading/characters.h"
#include "reading/kana.h"
#include "reading/split_check.h"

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

bool ReadingTable::HasKeyAt(int64_t index) const {
  return index >= 0 && index < static_cast<int64_t>(tFuriganaKey_.size());
}

char32_t ReadingTable::KanaBefore() const {
  if (tKanji_.empty() || tKanji_.back().empty() || tFurigana_.back().empty()) return 0;
  const char32_t last = tKanji_.back().back();
  if (!IsKanjiLike(last) && !IsHiragana(last) && !IsKatakana(last)) return 0;
  return tFurigana_.back().back();
}

void ReadingTable::AddWhole(std::u32string_view surface, std::u32string_view reading) {
  PlainAdd(surface, reading);
  GetKanjiAry(surface);
  ++tKeyNum_;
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
    AddWhole(surface, reading);
    return;
  }

  GetKanjiAry(surface.substr(0, 1));
  const int64_t c = tKeyNum_;
  size_t joined_length = 0;
  // A word the rest of the key table cannot cover stays whole, as one whose lengths differ: the
  // key table holds only what the per-kanji request left of the text, so a word that begins
  // with kana and holds more than kanji (こッぱずかしい, お茶 at the end of a line) finds fewer
  // keys than it has characters, and cutting it, or giving up on the rest of the text, would
  // both be wrong.
  for (int64_t i = c; i < c + n; ++i) {
    if (!HasKeyAt(i)) {
      AddWhole(surface, reading);
      return;
    }
    joined_length += tFuriganaKey_[static_cast<size_t>(i)].size();
  }

  // Walk the split without touching the tables: each character takes the key entry its search
  // finds (or the one the walk stands at) and as many kana of the reading as that key has.
  std::vector<std::u32string_view>& keys = split_keys_;
  std::vector<std::u32string_view>& pieces = split_pieces_;
  keys.clear();
  pieces.clear();
  int64_t walk = c;
  if (joined_length == reading.size()) {
    size_t p = 0;
    for (size_t k = 0; k < surface.size(); ++k) {
      walk = FindKey(surface.substr(k, 1), walk);
      if (!HasKeyAt(walk)) {
        AddWhole(surface, reading);  // the split runs off the key table: nothing to check it by
        return;
      }
      const std::u32string& key = tFuriganaKey_[static_cast<size_t>(walk)];
      const size_t m = key.size();
      keys.push_back(key);
      pieces.push_back(p < reading.size() ? reading.substr(p, m) : std::u32string_view{});
      p += m;
      ++walk;
    }
  }

  // A cut whose lengths fit is still no split unless every piece is its kanji's key or a
  // regular sound change of it (二人 is not ふ + たり); otherwise the word stays whole.
  if (keys.empty() || !PiecesFitKeys(keys, pieces, {KanaBefore(), 0})) {
    AddWhole(surface, reading);
    return;
  }
  for (size_t k = 0; k < surface.size(); ++k) PlainAdd(surface.substr(k, 1), pieces[k]);
  tKeyNum_ = static_cast<int32_t>(walk);
}

void ReadingTable::SetKanjiKeyAry(std::u32string_view surface, std::u32string_view reading) {
  if (surface == U"/") return;
  longest_key_ = std::max(longest_key_, surface.size());
  tKanjiKey_.emplace_back(surface);
  tFuriganaKey_.emplace_back(reading);
}

int64_t ReadingTable::FindKey(std::u32string_view text, int64_t from) const {
  if (text.size() > longest_key_) return from;
  for (size_t i = static_cast<size_t>(from); i < tKanjiKey_.size(); ++i) {
    if (tKanjiKey_[i] == text) return static_cast<int64_t>(i);
  }
  return from;
}

void ReadingTable::GetKanjiAry(std::u32string_view text) {
  tKeyNum_ = static_cast<int32_t>(FindKey(text, tKeyNum_));
}

}  // namespace sorane
