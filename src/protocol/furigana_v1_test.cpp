#include "protocol/furigana_v1.h"

#include <gtest/gtest.h>

#include "reading/text.h"

namespace sorane {
namespace {

TEST(FuriganaV1Test, EncodeFormEscapesEverythingButUnreserved) {
  EXPECT_EQ(EncodeForm({{"sentence", "a&b=c+d e\n~-._"}, {"grade", ""}}),
            "sentence=a%26b%3Dc%2Bd%20e%0A~-._&grade=");
  // The character lies outside the Basic Multilingual Plane and takes four bytes in UTF-8, each
  // escaped on its own.
  EXPECT_EQ(EncodeForm({{"s", "𠮟"}}), "s=%F0%A0%AE%9F");
  EXPECT_EQ(EncodeForm({}), "");
}

TEST(FuriganaV1Test, DecodesForms) {
  // Covers an escaped + beside a literal one, a skipped empty pair, an empty value, and a name
  // without =.
  EXPECT_EQ(DecodeForm("appid=a%2Bb&sentence=%E6%BC%A2+x&&grade=&flag"),
            (FormFields{{"appid", "a+b"}, {"sentence", "漢 x"}, {"grade", ""}, {"flag", ""}}));
  // In %zz the digits are not hex, and %4 ends before its second digit. Both stay as text.
  EXPECT_EQ(DecodeForm("s=%zz%4"), (FormFields{{"s", "%zz%4"}}));
  EXPECT_EQ(DecodeForm(""), FormFields{});
}

TEST(FuriganaV1Test, TheCodecRoundTripsTheRequestForm) {
  // The sentence holds the separators, a +, a space and a bare %, which would be lost or misread
  // if either direction treated them differently.
  const FormFields form = FuriganaForm("id-1_x.y", "a&b=c+d e\n%𠮟", "8");
  EXPECT_EQ(form,
            (FormFields{{"appid", "id-1_x.y"}, {"sentence", "a&b=c+d e\n%𠮟"}, {"grade", "8"}}));
  EXPECT_EQ(DecodeForm(EncodeForm(form)), form);
}

TEST(FuriganaV1Test, ReadsTheForm) {
  struct Case {
    const char* name;
    FormFields form;
    const char* sentence;  // nullptr: the form is refused with `error`
    int grade;
    const char* error;
  } cases[] = {
      {"full form", {{"appid", "x"}, {"sentence", "漢字"}, {"grade", "3"}}, "漢字", 3, nullptr},
      {"grade 8", {{"sentence", "漢字"}, {"grade", "8"}}, "漢字", 8, nullptr},
      {"empty grade", {{"sentence", "漢字"}, {"grade", ""}}, "漢字", 0, nullptr},
      {"no grade", {{"sentence", "漢字"}}, "漢字", 0, nullptr},
      {"sentence at the bound", {{"sentence", "aaaaaaaaaa"}}, "aaaaaaaaaa", 0, nullptr},
      {"first field of each name",
       {{"sentence", "a"}, {"grade", "2"}, {"sentence", "b"}, {"grade", "9"}},
       "a",
       2,
       nullptr},
      {"no sentence", {{"appid", "x"}, {"grade", ""}}, nullptr, 0, "the field sentence is missing"},
      {"sentence too long",
       {{"sentence", "aaaaaaaaaaa"}},
       nullptr,
       0,
       "the sentence is longer than 10 bytes"},
      {"bad grade", {{"sentence", "漢字"}, {"grade", "9"}}, nullptr, 0, kGradeFieldError},
      {"grade 0", {{"sentence", "漢字"}, {"grade", "0"}}, nullptr, 0, kGradeFieldError},
      {"grade with space", {{"sentence", "漢字"}, {"grade", " 1"}}, nullptr, 0, kGradeFieldError},
  };
  // The limit passed is 10 bytes, so ten letters pass and eleven fail. The repeated-field case
  // carries a second grade of 9, which would be refused if it were looked at. Grade index 0 stands
  // for an empty or absent grade.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<FuriganaRequest> read = ReadFuriganaForm(c.form, 10);
    // Must be an ASSERT: in a mismatch the lines below would take the wrong branch for this case
    // and compare with a null sentence or error.
    ASSERT_EQ(static_cast<bool>(read), c.sentence != nullptr) << read.description();
    if (read) {
      EXPECT_EQ(read->sentence, c.sentence);
      EXPECT_EQ(read->grade.index(), c.grade);
    } else {
      EXPECT_EQ(read.description(), c.error);
    }
  }
}

TEST(PerKanjiSentenceTest, SlashBeforeEachKanji) {
  EXPECT_EQ(PerKanjiSentence("漢字を読む"), "/漢/字/読");
  EXPECT_EQ(PerKanjiSentence("𠮟るABC１２３"), "/𠮟");
  EXPECT_EQ(PerKanjiSentence(""), "");
  const std::u32string thousand(1000, U'字');
  EXPECT_EQ(ToU32(PerKanjiSentence(ToUtf8(thousand))).size(), 2000u);
}

}  // namespace
}  // namespace sorane
