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
  EXPECT_TRUE(VoicesItsFirstKana("ト濁", U"とおり"));
  EXPECT_TRUE(VoicesItsFirstKana("ヘ濁", U"へや"));
  EXPECT_FALSE(VoicesItsFirstKana("ト濁", U"かわ"));
  EXPECT_FALSE(VoicesItsFirstKana("*", U"とおり"));
  EXPECT_FALSE(VoicesItsFirstKana("ト濁", U""));
}

}  // namespace
}  // namespace sorane
