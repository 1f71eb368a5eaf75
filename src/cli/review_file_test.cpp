#include "cli/review_file.h"

#include <gtest/gtest.h>

#include "reading/text.h"

namespace sorane {
namespace {

// Rubies from "start-end:reading" items (positions from 1, ends inclusive), kind g.
RubySpans Rubies(std::vector<std::string> items) {
  RubySpans rubies;
  for (const std::string& item : items) {
    const size_t dash = item.find('-'), colon = item.find(':');
    rubies.Add(std::stoul(item.substr(0, dash)) - 1, std::stoul(item.substr(dash + 1, colon)),
               ToU32(item.substr(colon + 1)), RubyKind::kGroup);
  }
  return rubies;
}

TEST(ReviewFile, OneLinePerNotedRuby) {
  // 髙橋 read through a variant, 懼 from its kanji, 行 ambiguous.
  const std::u32string text = U"髙橋は懼れて行った";
  const std::vector<ReviewNote> notes = {
      {0, 2, ReviewReason::kVariant, {}},
      {3, 4, ReviewReason::kUnknown, {{3, 4, U"く"}}},
      {6, 9, ReviewReason::kAmbiguous, {{6, 7, U"おこな"}, {5, 7, U"てい"}}},
  };
  struct Case {
    const char* name;
    std::vector<std::string> rubies;
    std::string want;
  } cases[] = {
      {"each reason, alternatives of the same base and of other characters",
       {"1-2:たかはし", "4-4:おそ", "7-7:い"},
       "3\t1\t2\t髙橋\tたかはし\tvariant\t\n"
       "3\t4\t4\t懼\tおそ\tunknown\tく\n"
       "3\t7\t7\t行\tい\tambiguous\tおこな,て行《てい》\n"},
      {"per-kanji ruby inside a noted word",
       {"1-1:たか", "2-2:はし"},
       "3\t1\t1\t髙\tたか\tvariant\t\n3\t2\t2\t橋\tはし\tvariant\t\n"},
      {"an ambiguous ruby whose alternatives read as it does is left out",
       {"7-7:おこな"},
       "3\t7\t7\t行\tおこな\tambiguous\tて行《てい》\n"},
      {"a ruby no note covers", {"5-5:て"}, ""},
      {"a position past the text", {"12-12:x"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReviewLines(3, text, Rubies(c.rubies), notes), c.want) << c.name;
  EXPECT_EQ(ReviewLines(3, text, Rubies({"7-7:い"}), {}), "") << "no notes";
  for (ReviewReason why : {ReviewReason::kAmbiguous, ReviewReason::kHomograph}) {
    const std::vector<ReviewNote> same = {{6, 9, why, {{6, 7, U"い"}}}};
    EXPECT_EQ(ReviewLines(3, text, Rubies({"7-7:い"}), same), "")
        << ReviewReasonName(why) << ": the only alternative reads as the ruby";
  }
  const std::vector<ReviewNote> homograph = {{6, 9, ReviewReason::kHomograph, {{6, 7, U"おこな"}}}};
  EXPECT_EQ(ReviewLines(3, text, Rubies({"7-7:い"}), homograph),
            "3\t7\t7\t行\tい\thomograph\tおこな\n");
}

}  // namespace
}  // namespace sorane
