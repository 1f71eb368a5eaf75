#include "bridge/ruby_spans.h"

#include <gtest/gtest.h>

#include "bridge/lists_recorder.h"
#include "bridge/ruby_hand_over.h"
#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

RubySpans Worked() {
  RubySpans spans;
  spans.Add(0, 2, U"とうきょう", RubyKind::kGroup);
  spans.Add(2, 3, U"た", RubyKind::kMono);
  spans.Add(3, 4, U"", RubyKind::kMono);
  spans.Add(6, 7, U"𠮟", RubyKind::kGroup);
  return spans;
}

TEST(RubySpansTest, TheScriptsListsAndBackAgain) {
  const RubyListTexts lists = FormatRubyLists(Worked());
  EXPECT_EQ(lists.start, "1,3,4,7,");
  EXPECT_EQ(lists.end, "2,3,4,7,");
  EXPECT_EQ(lists.reading, "とうきょう,た,,𠮟,");
  EXPECT_EQ(lists.kind, "g,m,m,g,");
  EXPECT_EQ(ParseRubyLists(lists.start, lists.end, lists.reading, lists.kind), Worked());
  const RubyListTexts none = FormatRubyLists(RubySpans());
  EXPECT_EQ(none.start + none.end + none.reading + none.kind, "");

  std::string record;
  AppendListsRecord(2, Worked(), true, record);
  AppendListsRecord(3, RubySpans(), false, record);
  EXPECT_EQ(record, "2\t1,3,4,7,\t2,3,4,7,\tとうきょう,た,,𠮟,\tg,m,m,g,\t1\n3\t\t\t\t\t0\n");
}

TEST(RubySpansTest, ChecksAgainstTheItem) {
  const RubySpans worked = Worked();
  const std::vector<NewRuby> rubies = CheckRubySpans(1, 7, worked);
  ASSERT_EQ(rubies.size(), 4u);
  EXPECT_EQ(rubies[0].begin, 0u);
  EXPECT_EQ(rubies[0].end, 2u);
  EXPECT_EQ(rubies[1].kind, RubyKind::kMono);
  EXPECT_EQ(rubies[3].reading, U"𠮟");

  struct Case {
    const char* name;
    size_t begin, end;
    std::u32string reading;
    RubyKind kind;
  };
  const Case cases[] = {
      {"no character", 3, 3, U"と", RubyKind::kGroup},
      {"begin after end", 3, 2, U"と", RubyKind::kGroup},
      {"past the item", 6, 8, U"と", RubyKind::kGroup},
      {"overlapping the first", 1, 2, U"と", RubyKind::kGroup},
      {"a tab", 4, 5, U"と\tう", RubyKind::kGroup},
      {"a line separator", 4, 5, U"と\u2028う", RubyKind::kGroup},
      {"a surrogate", 4, 5, std::u32string(1, char32_t{0xD800}), RubyKind::kGroup},
      {"U+FFFF, which no XML document may hold", 4, 5, U"と\uFFFF", RubyKind::kGroup},
      {"U+FFFE", 4, 5, U"\uFFFE", RubyKind::kGroup},
      {"past U+10FFFF", 4, 5, std::u32string(1, char32_t{0x110000}), RubyKind::kGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RubySpans spans;
    spans.Add(0, 2, U"とうきょう", RubyKind::kGroup);
    spans.Add(c.begin, c.end, c.reading, c.kind);
    EXPECT_THROW(CheckRubySpans(1, 7, spans), BridgeError);
  }
}

TEST(RubySpansTest, ListsThatCannotBeRead) {
  struct Case {
    const char* name;
    std::string start, end, reading, kind;
  };
  const Case cases[] = {
      {"lists of different lengths", "1,3,", "2,", "と,", "g,"},
      {"no final comma", "1", "2", "と", "g"},
      {"leading zero", "01,", "2,", "と,", "g,"},
      {"sign", "+1,", "2,", "と,", "g,"},
      {"empty position", ",", "2,", "と,", "g,"},
      {"huge number", "1,", "99999999999999999999,", "と,", "g,"},
      {"kind", "1,", "2,", "と,", "x,"},
      {"reading not UTF-8", "1,", "2,", "\xff,", "g,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ParseRubyLists(c.start, c.end, c.reading, c.kind), BridgeError);
  }
  EXPECT_TRUE(ParseOverwriteFlag("1"));
  EXPECT_FALSE(ParseOverwriteFlag("0"));
  for (const char* flag : {"", "2", "10", "true"})
    EXPECT_THROW(ParseOverwriteFlag(flag), BridgeError);
}

}  // namespace
}  // namespace sorane
