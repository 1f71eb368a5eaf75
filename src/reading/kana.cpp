/*
 * Converts text in single passes from left to right that look one character ahead. ToHiragana
 * widens half-width katakana first and then shifts katakana down to hiragana; the romaniser
 * expects hiragana and copies katakana letters through unchanged. KunreiRoman and
 * AppendKunreiRoman only provide the room, while PutKunreiRoman does the work and keeps a っ
 * pending until it knows what follows.
 */
#include "reading/kana.h"

#include <array>

#include "reading/text.h"

namespace sorane {
namespace {

// Romanisation of the hiragana block from U+3041 (ぁ) to U+3096 (ゖ), in code point order.
constexpr std::array<std::string_view, 0x3096 - 0x3041 + 1> kRoman = {
    "a",  "a",  "i",  "i",  "u",  "u",  "e",  "e",  "o",  "o",   // ぁあぃいぅうぇえぉお
    "ka", "ga", "ki", "gi", "ku", "gu", "ke", "ge", "ko", "go",  // かがきぎくぐけげこご
    "sa", "za", "si", "zi", "su", "zu", "se", "ze", "so", "zo",  // さざしじすずせぜそぞ
    "ta", "da", "ti", "zi", "",   "tu", "zu", "te", "de", "to",  // ただちぢっつづてでと
    "do", "na", "ni", "nu", "ne", "no", "ha", "ba", "pa", "hi",  // どなにぬねのはばぱひ
    "bi", "pi", "hu", "bu", "pu", "he", "be", "pe", "ho", "bo",  // びぴふぶぷへべぺほぼ
    "po", "ma", "mi", "mu", "me", "mo", "ya", "ya", "yu", "yu",  // ぽまみむめもゃやゅゆ
    "yo", "yo", "ra", "ri", "ru", "re", "ro", "wa", "wa", "i",   // ょよらりるれろゎわゐ
    "e",  "o",  "n",  "vu", "ka", "ke"};                         // ゑをんゔゕゖ

constexpr char32_t kSmallTsu = U'っ';
constexpr char32_t kN = U'ん';

// RomanOf gives ゃ and や the same text, so this test is what makes きゃ kya and きや kiya.
bool IsSmallY(char32_t c) { return c == U'ゃ' || c == U'ゅ' || c == U'ょ'; }
bool IsSmallVowel(char32_t c) {
  return c == U'ぁ' || c == U'ぃ' || c == U'ぅ' || c == U'ぇ' || c == U'ぉ';
}

// Empty for a character outside the table and also for っ, which PutKunreiRoman handles before it
// asks.
std::string_view RomanOf(char32_t c) {
  if (c < 0x3041 || c > 0x3096) return {};
  return kRoman[c - 0x3041];
}

bool IsVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }

// Half-width katakana U+FF66..U+FF9D as full-width katakana, in code point order.
constexpr std::u32string_view kHalfWidthKatakana =
    U"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
    U"ヤユヨラリルレロワン";

// Valid only for U+FF66..U+FF9D; the caller checks the range.
char32_t HalfToFullKatakana(char32_t c) { return kHalfWidthKatakana[c - 0xFF66]; }

// The voiced (or semi-voiced, when `semi`) form of a full-width katakana, or 0.
char32_t Voiced(char32_t c, bool semi) {
  if (semi) {
    if (c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0) return c + 2;
    return 0;
  }
  if (c == U'ウ') return U'ヴ';
  // Plain and voiced letters alternate here, so an even offset is a plain one. ッ breaks the rhythm
  // after ヂ, hence a second range starting at ツ.
  if ((c >= U'カ' && c <= U'チ' && (c - U'カ') % 2 == 0) ||
      (c >= U'ツ' && c <= U'ト' && (c - U'ツ') % 2 == 0))
    return c + 1;
  if (c >= U'ハ' && c <= U'ホ' && (c - U'ハ') % 3 == 0) return c + 1;
  return 0;
}

}  // namespace

std::u32string ToHiragana(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xFF66 && c <= 0xFF9D) {
      c = HalfToFullKatakana(c);
      if (i + 1 < text.size() && (text[i + 1] == 0xFF9E || text[i + 1] == 0xFF9F)) {
        // ｶﾞ becomes カ, then ガ, and the mark is skipped. For ｱﾞ Voiced gives 0, so the mark stays
        // for the next round and comes out as ゛.
        if (char32_t v = Voiced(c, text[i + 1] == 0xFF9F)) {
          c = v;
          ++i;
        }
      }
    }
    if (c == 0xFF9E) c = 0x309B;
    if (c == 0xFF9F) c = 0x309C;
    out.push_back(KatakanaToHiragana(c));
  }
  return out;
}

namespace {

char* PutText(std::string_view text, char* w) {
  for (char ch : text) *w++ = ch;
  return w;
}

}  // namespace

std::string KunreiRoman(std::u32string_view hiragana) {
  std::string out;
  AppendKunreiRoman(hiragana, out);
  return out;
}

void AppendKunreiRoman(std::u32string_view hiragana, std::string& out) {
  size_t old = out.size();
  // Five bytes for a character is the worst case: a t for a pending っ and four bytes of UTF-8. The
  // surplus is cut off below.
  out.resize(old + kKunreiRomanMaxBytesPerChar * hiragana.size() + 1);
  char* end = PutKunreiRoman(hiragana, out.data() + old);
  out.resize(static_cast<size_t>(end - out.data()));
}

char* PutKunreiRoman(std::u32string_view hiragana, char* w) {
  bool pending_tsu = false;
  // Writes one syllable: its first letter doubled after っ (t where there is no consonant).
  auto put = [&](std::string_view head, std::string_view tail) {
    if (pending_tsu) {
      // っか gives kka and っあ gives ta. An n is not doubled, since nna is already what んな gives: っな
      // becomes tna.
      char first = head.empty() ? '\0' : head[0];
      *w++ = (first >= 'a' && first <= 'z' && !IsVowel(first) && first != 'n') ? first : 't';
      pending_tsu = false;
    }
    w = PutText(head, w);
    w = PutText(tail, w);
  };
  for (size_t i = 0; i < hiragana.size(); ++i) {
    char32_t c = hiragana[i];
    char32_t next = i + 1 < hiragana.size() ? hiragana[i + 1] : 0;
    if (c == kSmallTsu) {
      // Of two っ in a row the first is written as t: っっか gives tkka.
      if (pending_tsu) *w++ = 't';
      pending_tsu = true;
    } else if (c == kN) {
      std::string_view next_roman = RomanOf(next);
      // The apostrophe keeps んあ (n'a) apart from な (na).
      bool apostrophe = !next_roman.empty() && (IsVowel(next_roman[0]) || next_roman[0] == 'y') &&
                        next != kN && next != kSmallTsu;
      put("n", apostrophe ? "'" : "");
    } else if (c == U'ー') {
      put("-", "");
    } else if (std::string_view roman = RomanOf(c); !roman.empty()) {
      // The length test keeps a bare vowel whole: いぃ gives ii.
      if (roman.size() >= 2 && ((IsSmallY(next) && roman.back() == 'i') || IsSmallVowel(next))) {
        // き + ゃ → kya; ふ + ぁ → ha, て + ぃ → ti: the small kana takes the vowel's place.
        put(roman.substr(0, roman.size() - 1), RomanOf(next));
        ++i;
      } else {
        put(roman, "");
      }
    } else {
      char utf8[kMaxUtf8Bytes];
      char* utf8_end = PutUtf8(c, utf8);
      put(std::string_view(utf8, static_cast<size_t>(utf8_end - utf8)), "");
    }
  }
  // A っ at the end has nothing to double: あっ gives at.
  if (pending_tsu) *w++ = 't';
  return w;
}

}  // namespace sorane
