// The reading table, the (surface, reading) pairs an answer of the reading service is turned
// into, and the key table of single-kanji readings that the mono-ruby split cuts words with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

// Both tables and the key search position, with the three operations that write and search
// them. The surfaces of the reading table, joined in order, spell what was passed to
// SetKanjiAry since the table was last emptied.
class ReadingTable {
 public:
  // Surfaces of the reading table, in text order.
  const std::vector<std::u32string>& tKanji() const { return tKanji_; }
  // Readings of the reading table; entry k is the reading of tKanji()[k].
  const std::vector<std::u32string>& tFurigana() const { return tFurigana_; }
  // Surfaces of the key table, normally one character each; never "/".
  const std::vector<std::u32string>& tKanjiKey() const { return tKanjiKey_; }
  // Readings of the key table; entry k is the reading of tKanjiKey()[k].
  const std::vector<std::u32string>& tFuriganaKey() const { return tFuriganaKey_; }
  // Index in the key table from which GetKanjiAry searches; may stand past the last entry.
  int32_t tKeyNum() const { return tKeyNum_; }

  // Empties the reading table (both lists together).
  void ClearReadings();
  // Empties the key table and sets tKeyNum to 0.
  void ClearKeys();

  // Adds one pair to the reading table. With `mono` on, a word of several characters is added
  // as one entry per character when its reading, cut by the lengths of the characters' key
  // readings, gives each character its key or a regular sound change of it (PiecesFitKeys:
  // 学校 がっ + こう), its first piece voiced only where a word of kanji or kana stands right
  // before it (山 + 小屋 やま + ご + や); otherwise it stays whole, as do katakana and letter words
  // and words equal to their reading. Moves tKeyNum forward as it consumes key entries. A word
  // whose split would read past the end of the key table stays whole too: the read is never
  // performed, and the words after it are split as usual.
  void SetKanjiAry(std::u32string_view surface, std::u32string_view reading, bool mono);

  // Adds the pair to the key table unless the surface is "/", the per-kanji separator.
  void SetKanjiKeyAry(std::u32string_view surface, std::u32string_view reading);

  // Moves tKeyNum to the first key entry at or after it whose surface equals `text`; leaves it
  // where it is when there is none.
  void GetKanjiAry(std::u32string_view text);

 private:
  void PlainAdd(std::u32string_view surface, std::u32string_view reading);
  // The word as one entry, tKeyNum moved past it: a plain add, a search for the whole word, and
  // one step on.
  void AddWhole(std::u32string_view surface, std::u32string_view reading);
  // The last kana of the entry right before the next word when that entry is a word of kanji
  // or kana (a second part of a compound may start voiced after it: 山 + 小屋 やま + ごや);
  // 0 at the start and after anything else.
  char32_t KanaBefore() const;
  bool HasKeyAt(int64_t index) const;
  // The first key entry at or after `from` whose surface is `text`; `from` when there is none.
  int64_t FindKey(std::u32string_view text, int64_t from) const;

  std::vector<std::u32string> tKanji_;
  std::vector<std::u32string> tFurigana_;
  std::vector<std::u32string> tKanjiKey_;
  std::vector<std::u32string> tFuriganaKey_;
  int32_t tKeyNum_ = 0;
  // Length of the longest key surface: a longer text cannot match, so the search for a whole
  // word, which usually finds nothing, needs no scan to the end of the key table.
  size_t longest_key_ = 0;
  // The keys and pieces of the split SetKanjiAry is checking, kept to spare an allocation a word.
  std::vector<std::u32string_view> split_keys_, split_pieces_;
};

}  // namespace sorane
