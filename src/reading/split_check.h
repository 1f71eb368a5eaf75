// The split check of mono ruby: the regular sound changes a kanji's reading goes through inside
// a word, and the test that decides whether a word's reading, cut into one piece per kanji,
// really is read kanji by kanji. The mono-ruby split and the engine's per-kanji alignment both
// go by it, so that a piece the split accepts is always one the alignment could have given.
#pragma once

#include <span>
#include <string_view>

namespace sorane {

// Where a piece stands in its word, as far as the sound changes care: the kana on either side.
struct PieceContext {
  char32_t before = 0;  // last kana of the piece before; 0 for the first piece of the word
  char32_t after = 0;   // first kana of the piece after, as read there; 0 for the last piece
};

// True when `piece` is `key` itself or `key` changed by the regular sound changes of a word:
// - voicing of the first kana (か→が, さ→ざ, た→だ, は→ば), never at the start of the word;
//   the voiced ち and つ also as じ and ず, as today's kana spelling writes them in most words
//   (世界中 せかい+じゅう, 融通 ゆう+ずう; 手綱 た+づな keeps づ);
// - は-row → ぱ-row for the first kana after a piece ending in っ or ん (一本 いっ+ぽん);
// - the last kana つ/ち → っ before a k, s, t or p sound, く/き → っ before a k or p sound
//   (学校 がっ+こう, 一生 いっ+しょう), never in the last piece nor for a one-kana key.
// Both must be non-empty and of the same length; other characters compare exactly.
bool IsKeyOrSoundChange(std::u32string_view key, std::u32string_view piece, PieceContext context);

// True when there are as many pieces as keys (at least one) and every piece passes
// IsKeyOrSoundChange against its key, in the context of its neighbouring pieces. `outer` is
// what stands around the word: the mono split takes a word on its own ({}), so that its first
// piece is never voiced and its last never ends in a っ of the word's own making.
bool PiecesFitKeys(std::span<const std::u32string_view> keys,
                   std::span<const std::u32string_view> pieces, PieceContext outer = {});

}  // namespace sorane
