#include "protocol/furigana_v1.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(FuriganaV1Test, EncodeFormEscapesEverythingButUnreserved) {
  EXPECT_EQ(EncodeForm({{"sentence", "a&b=c+d e\n~-._"}, {"grade", ""}}),
            "sentence=a%26b%3Dc%2Bd%20e%0A~-._&grade=");
  EXPECT_EQ(EncodeForm({{"s", "𠮟"}}), "s=%F0%A0%AE%9F");
  EXPECT_EQ(EncodeForm({}), "");
}

TEST(FuriganaV1Test, DecodesForms) {
  EXPECT_EQ(DecodeForm("appid=a%2Bb&sentence=%E6%BC%A2+x&&grade=&flag"),
            (FormFields{{"appid", "a+b"}, {"sentence", "漢 x"}, {"grade", ""}, {"flag", ""}}));
  EXPECT_EQ(DecodeForm("s=%zz%4"), (FormFields{{"s", "%zz%4"}}));
  EXPECT_EQ(DecodeForm(""), FormFields{});
}

TEST(FuriganaV1Test, TheCodecRoundTripsTheRequestForm) {
  const FormFields form = FuriganaForm("id-1_x.y", "a&b=c+d e\n%𠮟", "8");
  EXPECT_EQ(form,
            (FormFields{{"appid", "id-1_x.y"}, {"sentence", "a&b=c+d e\n%𠮟"}, {"grade", "8"}}));
  EXPECT_EQ(DecodeForm(EncodeForm(form)), form);
}

TEST(FuriganaV1Test, ChecksTheForm) {
  struct Case {
    const char* name;
    FormFields form;
    bool good;
  } cases[] = {
      {"full form", {{"appid", "x"}, {"sentence", "漢字"}, {"grade", "3"}}, true},
      {"no grade", {{"sentence", "漢字"}}, true},
      {"sentence at the bound", {{"sentence", std::string(10, 'a')}}, true},
      {"no sentence", {{"appid", "x"}, {"grade", ""}}, false},
      {"bad grade", {{"sentence", "漢字"}, {"grade", "9"}}, false},
      {"grade 0", {{"sentence", "漢字"}, {"grade", "0"}}, false},
      {"grade with space", {{"sentence", "漢字"}, {"grade", " 1"}}, false},
      {"sentence too long", {{"sentence", std::string(11, 'a')}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!CheckFuriganaForm(c.form, 10, nullptr, nullptr).has_value(), c.good);
  }
}

TEST(FuriganaV1Test, CheckTakesTheFirstFieldOfEachNameAndAMissingGradeAsEmpty) {
  std::string sentence, grade = "x";
  EXPECT_FALSE(CheckFuriganaForm({{"sentence", "a"}, {"sentence", "b"}}, 10, &sentence, &grade));
  EXPECT_EQ(sentence, "a");
  EXPECT_EQ(grade, "");
}

}  // namespace
}  // namespace sorane
