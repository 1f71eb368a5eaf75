#include "cli/first_ruby.h"

#include <gtest/gtest.h>

#include <vector>

#include "bridge/document_renderers.h"
#include "bridge/lists_recorder.h"
#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

struct HandOver {
  int32_t item;
  const char* start;
  const char* end;
  const char* reading;
  const char* kind;
  const char* overwrite;
};

struct Case {
  const char* name;
  const char* document;
  std::vector<HandOver> hand_overs;
  const char* expected;
};

TEST(FirstRubyBridgeTest, KeepsTheFirstRubyOfEachBaseAndReading) {
  const Case cases[] = {
      {"a repeated word is bare after its first ruby",
       "東京へ\n東京から\n",
       {{1, "1,", "2,", "とうきょう,", "g,", "0"}, {2, "1,", "2,", "とうきょう,", "g,", "0"}},
       "｜東京《とうきょう》へ\n東京から\n"},
      {"repeated within one item",
       "東京と東京",
       {{1, "1,4,", "2,5,", "とうきょう,とうきょう,", "g,g,", "0"}},
       "｜東京《とうきょう》と東京"},
      {"the same base with another reading keeps its ruby",
       "今日は\n今日から\n今日も\n",
       {{1, "1,", "2,", "こんにち,", "g,", "0"},
        {2, "1,", "2,", "きょう,", "g,", "0"},
        {3, "1,", "2,", "きょう,", "g,", "0"}},
       "｜今日《こんにち》は\n｜今日《きょう》から\n今日も\n"},
      {"a word of mono ruby counts whole",
       "東京\n東京\n",
       {{1, "1,2,", "1,2,", "とう,きょう,", "m,m,", "0"},
        {2, "1,2,", "1,2,", "とう,きょう,", "m,m,", "0"}},
       "｜東《とう》｜京《きょう》\n東京\n"},
      {"a shorter word is not the longer one",
       "東京都\n東京\n",
       {{1, "1,2,3,", "1,2,3,", "とう,きょう,と,", "m,m,m,", "0"},
        {2, "1,2,", "1,2,", "とう,きょう,", "m,m,", "0"}},
       "｜東《とう》｜京《きょう》｜都《と》\n｜東《とう》｜京《きょう》\n"},
      {"per-character rubies apart are words of their own",
       "日と日",
       {{1, "1,3,", "1,3,", "ひ,ひ,", "m,m,", "0"}},
       "｜日《ひ》と日"},
      {"ruby the document has counts as the first",
       "｜東京《とうきょう》へ\n東京から\n",
       {{2, "1,", "2,", "とうきょう,", "g,", "0"}},
       "｜東京《とうきょう》へ\n東京から\n"},
      {"ruby the document has later is never removed",
       "東京へ\n｜東京《とうきょう》から\n",
       {{1, "1,", "2,", "とうきょう,", "g,", "0"}, {2, "1,", "2,", "とうきょう,", "g,", "0"}},
       "｜東京《とうきょう》へ\n｜東京《とうきょう》から\n"},
      {"a new ruby over ruby the document has passes, with overwrite too",
       "東京へ\n｜東京《ひがしきょう》から\n",
       {{1, "1,", "2,", "とうきょう,", "g,", "1"}, {2, "1,", "2,", "とうきょう,", "g,", "1"}},
       "｜東京《とうきょう》へ\n｜東京《とうきょう》から\n"},
      {"a new ruby the document drops for its own does not count",
       "｜東京《ひがしきょう》へ\n東京から\n",
       {{1, "1,", "2,", "とうきょう,", "g,", "0"}, {2, "1,", "2,", "とうきょう,", "g,", "0"}},
       "｜東京《ひがしきょう》へ\n｜東京《とうきょう》から\n"},
      {"ruby earlier in the same item counts",
       "｜東京《とうきょう》と東京",
       {{1, "4,", "5,", "とうきょう,", "g,", "0"}},
       "｜東京《とうきょう》と東京"},
  };
  for (const Case& c : cases) {
    DocumentBridge document;
    document.Open(c.document);
    FirstRubyBridge first(document);
    for (const HandOver& h : c.hand_overs) {
      SetRubyFromLists(first, h.item, h.start, h.end, h.reading, h.kind, h.overwrite);
    }
    EXPECT_EQ(Aozora(document.document()), c.expected) << c.name;
  }
}

TEST(FirstRubyBridgeTest, NothingLeftMeansNoHandOver) {
  DocumentBridge document;
  document.Open("東京\n東京\n");
  ListsRecorder recorded(document);
  FirstRubyBridge first(document, recorded);
  SetRubyFromLists(first, 1, "1,", "2,", "とうきょう,", "g,", "0");
  SetRubyFromLists(first, 2, "1,", "2,", "とうきょう,", "g,", "0");
  EXPECT_EQ(recorded.record(), "1\t1,\t2,\tとうきょう,\tg,\t0\n");
}

TEST(FirstRubyBridgeTest, BadRubiesReachTheDocumentUnchanged) {
  DocumentBridge document;
  document.Open("東京\n");
  FirstRubyBridge first(document);
  EXPECT_THROW(SetRubyFromLists(first, 1, "1,", "9,", "とうきょう,", "g,", "0"), BridgeError);
  EXPECT_THROW(SetRubyFromLists(first, 1, "1", "2,", "とうきょう,", "g,", "0"), BridgeError);
  EXPECT_THROW(SetRubyFromLists(first, 2, "1,", "2,", "とうきょう,", "g,", "0"), BridgeError);
  EXPECT_EQ(Aozora(document.document()), "東京\n");
}

}  // namespace
}  // namespace sorane
