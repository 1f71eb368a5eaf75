/*
 * Checks the exact review lines made from lists and notes, then the bridge's pairing of a text
 * read with the ruby handed over after it. The first test calls ReviewLines directly; the second
 * runs two items through a fake document.
 */
#include "cli/review_file.h"

#include <gtest/gtest.h>

#include "bridge/bridge_testing.h"
#include "bridge/ruby_hand_over.h"
#include "reading/text.h"

namespace sorane {
namespace {

TEST(ReviewFile, OneLinePerNotedRuby) {
  // 髙橋 read through a variant, 懼 from its kanji, 行 ambiguous.
  const std::u32string text = U"髙橋は懼れて行った";
  // Note ranges count from 0 and exclude their end, while the lists count from 1 and include it:
  // {0, 2} is the ruby from 1 to 2.
  const std::vector<ReviewNote> notes = {
      {0, 2, ReviewReason::kVariant, {}},
      {3, 4, ReviewReason::kUnknown, {{3, 4, U"く"}}},
      {6, 9, ReviewReason::kAmbiguous, {{6, 7, U"おこな"}, {5, 7, U"てい"}}},
  };
  // In the third case おこな is dropped as equal to the ruby's reading, but {5, 7} covers other
  // characters, so て行《てい》 keeps the line.
  struct Case {
    const char* name;
    const char *start, *end, *reading;
    std::string want;
  } cases[] = {
      {"each reason, alternatives of the same base and of other characters", "1,4,7,", "2,4,7,",
       "たかはし,おそ,い,",
       "3\t1\t2\t髙橋\tたかはし\tvariant\t\n"
       "3\t4\t4\t懼\tおそ\tunknown\tく\n"
       "3\t7\t7\t行\tい\tambiguous\tおこな,て行《てい》\n"},
      {"per-kanji ruby inside a noted word", "1,2,", "1,2,", "たか,はし,",
       "3\t1\t1\t髙\tたか\tvariant\t\n3\t2\t2\t橋\tはし\tvariant\t\n"},
      {"an ambiguous ruby whose alternatives read as it does is left out", "7,", "7,", "おこな,",
       "3\t7\t7\t行\tおこな\tambiguous\tて行《てい》\n"},
      {"a ruby no note covers", "5,", "5,", "て,", ""},
      {"lists that do not line up", "1,4,", "2,", "たかはし,", ""},
      {"a position past the text", "12,", "12,", "x,", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReviewLines(3, text, c.start, c.end, c.reading, notes), c.want) << c.name;
  EXPECT_EQ(ReviewLines(3, text, "7,", "7,", "い,", {}), "") << "no notes";
  // Once the equal reading is dropped nothing is left to suggest, so the ambiguous ruby gets no
  // line.
  const std::vector<ReviewNote> same = {{6, 9, ReviewReason::kAmbiguous, {{6, 7, U"い"}}}};
  EXPECT_EQ(ReviewLines(3, text, "7,", "7,", "い,", same), "")
      << "the only alternative reads as the ruby";
}

TEST(ReviewFile, BridgeWritesTheLinesOfEachItemAndPassesEverythingOn) {
  testing::FakeBridge document;
  document.contents = {"懼", "東京"};
  std::vector<ReviewNote> notes;
  std::vector<std::string> asked;
  // The lambda holds notes by reference, so each hand-over sees what the variable contains at that
  // moment.
  ReviewingBridge bridge(document, [&](const std::string& text) {
    asked.push_back(text);
    return notes;
  });
  EXPECT_EQ(bridge.getselectcontents(1), "懼");
  // Set after the text was read and still used, because the bridge asks for notes only at the
  // hand-over.
  notes = {{0, 1, ReviewReason::kUnknown, {}}};
  SetRubyFromLists(bridge, 1, "1,", "1,", "く,", "g,", "0");
  EXPECT_EQ(bridge.getselectcontents(2), "東京");
  notes.clear();
  SetRubyFromLists(bridge, 2, "1,", "2,", "とうきょう,", "g,", "0");
  EXPECT_EQ(bridge.lines(), "1\t1\t1\t懼\tく\tunknown\t\n");
  EXPECT_EQ(asked, (std::vector<std::string>{"懼", "東京"}));
  // The second item added no review line, yet its ruby must reach the document as well.
  ASSERT_EQ(document.setruby_calls.size(), 2u);
}

}  // namespace
}  // namespace sorane
