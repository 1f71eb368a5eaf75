#include "engine/sound_changes.h"

#include <gtest/gtest.h>

#include "reading/text.h"

namespace sorane {
namespace {

std::string Show(const std::optional<std::u32string>& reading) {
  return reading ? ToUtf8(*reading) : "(none)";
}

TEST(SoundChangesTest, SokuonBeforeTheNextWord) {
  struct Case {
    const char* reading;
    SokuonKind kind;
    const char* next;
    const char* want;  // "(none)" when the reading stays
  } cases[] = {
      // く before a k sound only.
      {"ろく", SokuonKind::kBeforeK, "かい", "ろっ"},
      {"がく", SokuonKind::kBeforeK, "こう", "がっ"},
      {"ろく", SokuonKind::kBeforeK, "ほん", "(none)"},
      {"ろく", SokuonKind::kBeforeK, "さい", "(none)"},
      // ち and つ before a k, s, t or p sound.
      {"いち", SokuonKind::kBeforeKstp, "かい", "いっ"},
      {"いち", SokuonKind::kBeforeKstp, "さつ", "いっ"},
      {"はち", SokuonKind::kBeforeKstp, "ぽん", "はっ"},
      {"べつ", SokuonKind::kBeforeKstp, "たく", "べっ"},
      {"いち", SokuonKind::kBeforeKstp, "にち", "(none)"},
      {"いち", SokuonKind::kBeforeKstp, "ばん", "(none)"},
      {"いち", SokuonKind::kBeforeKstp, "ほん", "(none)"},  // h only once it is p (いっぽん)
      // じゅう into じっ.
      {"じゅう", SokuonKind::kJuu, "かい", "じっ"},
      {"じゅう", SokuonKind::kJuu, "にん", "(none)"},
      // The kind must match the ending, and kNone never changes.
      {"いち", SokuonKind::kBeforeK, "かい", "(none)"},
      {"ろく", SokuonKind::kNone, "かい", "(none)"},
      {"いち", SokuonKind::kBeforeKstp, "", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reading) + " + " + c.next);
    EXPECT_EQ(Show(SokuonReading(ToU32(c.reading), c.kind, ToU32(c.next))), c.want);
  }
}

TEST(SoundChangesTest, SokuonJoinsOnlyAOneKanjiMorpheme) {
  struct Case {
    const char* next;
    bool joins;
  } cases[] = {
      // A one-kanji morpheme after the word is part of one word with it: 学 + 会 がっかい,
      // 数学 + 科 すうがっか, 別 + 件 べっけん.
      {"会", true},
      {"科", true},
      {"件", true},
      // A word of two kanji or more is a word of its own: 核 + 開発 かくかいはつ, 化学 + 工業
      // かがくこうぎょう, 一 + 家族 いちかぞく.
      {"開発", false},
      {"工業", false},
      {"家族", false},
      {"研究所", false},
      // Nothing, kana, or a kanji with kana after it.
      {"", false},
      {"か", false},
      {"カイ", false},
      {"感じ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    EXPECT_EQ(SokuonJoins(c.next), c.joins);
  }
}

TEST(SoundChangesTest, SokuonKindOfUnidicFinalChange) {
  EXPECT_EQ(SokuonKindOf("ク促"), SokuonKind::kBeforeK);
  EXPECT_EQ(SokuonKindOf("チ促"), SokuonKind::kBeforeKstp);
  EXPECT_EQ(SokuonKindOf("ツ促"), SokuonKind::kBeforeKstp);
  EXPECT_EQ(SokuonKindOf("十促"), SokuonKind::kJuu);
  EXPECT_EQ(SokuonKindOf("*"), SokuonKind::kNone);
  EXPECT_EQ(SokuonKindOf(""), SokuonKind::kNone);
}

TEST(SoundChangesTest, VoicingOfTheFirstKana) {
  struct Case {
    const char* reading;
    const char* voiced;
    const char* unvoiced;
  } cases[] = {
      {"とおり", "どおり", "(none)"}, {"かわ", "がわ", "(none)"},   {"はこ", "ばこ", "(none)"},
      {"すし", "ずし", "(none)"},     {"がわ", "(none)", "かわ"},   {"ぶろ", "(none)", "ふろ"},
      {"ぞい", "(none)", "そい"},     {"あめ", "(none)", "(none)"}, {"ぱん", "(none)", "(none)"},
      {"", "(none)", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(Show(VoicedReading(ToU32(c.reading))), c.voiced);
    EXPECT_EQ(Show(UnvoicedReading(ToU32(c.reading))), c.unvoiced);
  }
}

TEST(SoundChangesTest, InitialChangeTypeNamesTheFirstKana) {
  EXPECT_EQ(RendakuOf("ト濁", U"とおり"), Rendaku::kAfterNoun);
  EXPECT_EQ(RendakuOf("ヘ濁", U"へや"), Rendaku::kAfterNoun);
  EXPECT_EQ(RendakuOf("ヒ混合", U"ひ"), Rendaku::kAfterSinoNoun);
  EXPECT_EQ(RendakuOf("ト濁", U"かわ"), Rendaku::kNever);
  EXPECT_EQ(RendakuOf("カ混合", U"ひ"), Rendaku::kNever);
  EXPECT_EQ(RendakuOf("*", U"とおり"), Rendaku::kNever);
  EXPECT_EQ(RendakuOf("ト濁", U""), Rendaku::kNever);
}

}  // namespace
}  // namespace sorane
