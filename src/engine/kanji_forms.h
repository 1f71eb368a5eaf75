// The forms a kanji is written in, as the engine reads them: the standard form a variant
// ideograph is analysed as (髙 as 高, 﨑 as 崎, 𠮟 as 叱, an old form as its modern form: 國 as
// 国, 體 as 体; a compatibility ideograph as its canonical equivalent), the kana a combining
// voicing mark makes with the kana before it (か + U+3099 as が), and a kanji's kun readings with
// their okurigana, which an unknown word's reading is built from. Generated at build time
// (kanji_forms_gen.cpp) from the Unicode Character Database and KANJIDIC2.
#pragma once

#include <string_view>

namespace sorane {

// How a character is read through another form.
enum class FormKind : unsigned char {
  kNone,       // as itself
  kCanonical,  // a compatibility ideograph, canonically the same character as its standard form
  kVariant,    // a variant shape (Unihan, KANJIDIC2) or an old form of a character the
               // dictionaries know better
};

// The standard form of `c` and how it relates to it; {c, kNone} for a character that has none.
struct StandardForm {
  char32_t standard;
  FormKind kind;
};
StandardForm StandardFormOf(char32_t c);

// The kana that `base` followed by the combining voicing mark `mark` (U+3099 or U+309A) is,
// canonically (か + U+3099 → が, ハ + U+309A → パ); 0 when the pair makes none.
char32_t ComposedKana(char32_t base, char32_t mark);

// The kun readings of a kanji that take okurigana, in KANJIDIC2's order, in hiragana, the stem
// and the okurigana split by "." (叱: "しか.る"), separated by " ". Empty for a kanji without.
std::u32string_view KunReadingsWithOkurigana(char32_t c);

}  // namespace sorane
