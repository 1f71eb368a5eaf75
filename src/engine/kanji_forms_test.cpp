#include "engine/kanji_forms.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(KanjiForms, StandardForms) {
  struct Case {
    const char* name;
    char32_t c, standard;
    FormKind kind;
  } cases[] = {
      {"compatibility ideograph: its canonical equivalent", 0xF9DC, U'隆', FormKind::kCanonical},
      {"compatibility ideograph beyond the BMP", 0x2F800, 0x4E3D, FormKind::kCanonical},
      {"Unihan semantic variant outside JIS X 0208 (髙)", 0x9AD9, U'高', FormKind::kVariant},
      {"unified ideograph of the compatibility block (﨑)", 0xFA11, U'崎', FormKind::kVariant},
      {"Unihan z-variant: the jouyou 𠮟 as the JIS X 0208 叱", 0x20B9F, U'叱', FormKind::kVariant},
      {"KANJIDIC2 variant (德)", 0x5FB7, U'徳', FormKind::kVariant},
      {"old form inside JIS X 0208, a jinmeiyou old form (國)", U'國', U'国', FormKind::kVariant},
      {"old form KANJIDIC2 relates to three jouyou-like shapes: the one Unihan relates (體)", U'體',
       U'体', FormKind::kVariant},
      {"old form among four variants (辯)", U'辯', U'弁', FormKind::kVariant},
      {"old form sharing an on reading only voicing aside (號 こう, 号 ごう)", U'號', U'号',
       FormKind::kVariant},
      {"old form of two jouyou candidates: the commoner (碕: 崎, not 埼)", U'碕', U'崎',
       FormKind::kVariant},
      {"a modern form outside JIS X 0208 is never taken (填, not 塡)", U'填', U'填',
       FormKind::kNone},
      {"a jinmeiyou kanji in its own right stays itself (彦)", U'彦', U'彦', FormKind::kNone},
      {"a jouyou kanji stays itself", U'高', U'高', FormKind::kNone},
      {"kana", U'か', U'か', FormKind::kNone},
  };
  for (const Case& c : cases) {
    const StandardForm form = StandardFormOf(c.c);
    EXPECT_EQ(form.standard, c.standard) << c.name;
    EXPECT_EQ(form.kind, c.kind) << c.name;
  }
}

TEST(KanjiForms, ComposedKana) {
  EXPECT_EQ(ComposedKana(U'か', 0x3099), U'が');
  EXPECT_EQ(ComposedKana(U'ハ', 0x309A), U'パ');
  EXPECT_EQ(ComposedKana(U'ウ', 0x3099), U'ヴ');
  EXPECT_EQ(ComposedKana(U'あ', 0x3099), 0u);
  EXPECT_EQ(ComposedKana(U'か', 0x309A), 0u);
}

TEST(KanjiForms, KunReadingsWithOkurigana) {
  EXPECT_EQ(KunReadingsWithOkurigana(U'叱'), U"しか.る");
  EXPECT_NE(KunReadingsWithOkurigana(U'懼').find(U"おそ.れる"), std::u32string_view::npos);
  EXPECT_TRUE(KunReadingsWithOkurigana(U'a').empty());
}

}  // namespace
}  // namespace sorane
