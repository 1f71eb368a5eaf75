#include "reading/text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace sorane {
namespace {

TEST(TextTest, RoundTripsEveryPlane) {
  const std::u32string text = U"a漢字𠮟ー😀";
  EXPECT_EQ(ToU32(ToUtf8(text)), text);
  // Four bytes in UTF-8 but one element in UTF-32, where no surrogate pair is needed.
  EXPECT_EQ(ToU32("𠮟").size(), 1u);
}

TEST(TextTest, WellFormedDecodingAndEncodingAgree) {
  // One character of each UTF-8 length, at the edges of each length.
  const std::u32string text = U"\u0000a\u007F\u0080\u07FF\u0800漢\uFFFF\U00010000𠮟\U0010FFFF";
  const std::string bytes = ToUtf8(text);
  ASSERT_TRUE(IsWellFormedUtf8(bytes));
  EXPECT_EQ(ToU32WellFormed(bytes), text);
  EXPECT_EQ(ToU32(bytes), text);
  std::u32string seen;
  ForEachCodePoint(bytes, [&seen](char32_t c) { seen.push_back(c); });
  EXPECT_EQ(seen, text);
  std::string appended;
  for (char32_t c : text) AppendUtf8(c, appended);
  EXPECT_EQ(appended, bytes);
}

TEST(TextTest, WellFormedDecodingStaysInsideBrokenText) {
  // A broken precondition gives some value, but never reads past the end or stops moving.
  for (std::string_view bytes : {"\xE6\xBC", "\xF0", "\x80\x80", "a\xF4\x90"}) {
    size_t pos = 0;
    int steps = 0;
    // E6 announces three bytes, but only two are there, so the decoder clamps its end and stops at
    // 2 after one step. A stray 80 is taken as the lead of a two-byte form, so 80 80 is also used
    // up in one step.
    while (pos < bytes.size()) {
      NextCodePoint(bytes, pos);
      ++steps;
    }
    EXPECT_EQ(pos, bytes.size());
    // Each step must use up at least one byte, so there can be no more steps than bytes.
    EXPECT_LE(steps, static_cast<int>(bytes.size()));
  }
}

TEST(TextTest, InvalidInput) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"lone continuation", "a\x80z"},
      {"truncated sequence", "a\xE6\xBC"},
      {"overlong slash", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(IsWellFormedUtf8(c.bytes));
    const std::u32string decoded = ToU32(c.bytes);
    EXPECT_NE(decoded.find(U'\uFFFD'), std::u32string::npos);
    // The replacement is itself an ordinary character, so repaired text encodes to well-formed
    // bytes.
    EXPECT_TRUE(IsWellFormedUtf8(ToUtf8(decoded)));
  }
  // A lone surrogate has no UTF-8 form; the expected bytes are those of U+FFFD.
  EXPECT_EQ(ToUtf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
}

// The checked decoder against utfcpp's check and the unchecked decoder: the same verdict on
// every text, and on well-formed text the same code points at the right bytes.
TEST(TextTest, CheckedDecodingAgreesWithTheCheck) {
  struct Decoded {
    bool well_formed;
    std::u32string chars;
    std::vector<size_t> begins;
  };
  auto decode = [](std::string_view bytes) {
    Decoded d;
    d.well_formed = ForEachCheckedCodePoint(bytes, [&d](char32_t c, size_t begin) {
      d.chars.push_back(c);
      d.begins.push_back(begin);
    });
    return d;
  };
  auto check = [&](const std::string& bytes) {
    const Decoded d = decode(bytes);
    ASSERT_EQ(d.well_formed, IsWellFormedUtf8(bytes)) << ::testing::PrintToString(bytes);
    if (!d.well_formed) return;
    ASSERT_EQ(d.chars, ToU32WellFormed(bytes));
    for (size_t i = 0; i < d.chars.size(); ++i) {
      std::string one;
      AppendUtf8(d.chars[i], one);
      ASSERT_EQ(bytes.substr(d.begins[i], one.size()), one);
    }
  };
  // The edges of each sequence length, and each way a sequence can be wrong.
  for (const char* bytes : {"",
                            "a",
                            "\x7F",
                            "\xC2\x80",
                            "\xDF\xBF",
                            "\xE0\xA0\x80",
                            "\xEF\xBF\xBF",
                            "\xF0\x90\x80\x80",
                            "\xF4\x8F\xBF\xBF",
                            "\xC0\x80",
                            "\xC1\xBF",
                            "\xE0\x9F\xBF",
                            "\xED\x9F\xBF",
                            "\xED\xA0\x80",
                            "\xED\xBF\xBF",
                            "\xEE\x80\x80",
                            "\xF0\x8F\xBF\xBF",
                            "\xF4\x90\x80\x80",
                            "\xF5\x80\x80\x80",
                            "\xFF",
                            "\x80",
                            "\xE6\xBC",
                            "\xE6\xBC"
                            "a",
                            "\xF0\x9F\x98",
                            "漢\xE5",
                            "a\xE6\x97\xA5\xBF"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
    check(bytes);
  }
  // Random texts made of pieces of UTF-8, cut and joined anywhere.
  std::mt19937 random(2024);
  const std::string pieces[] = {"a",
                                "<w:r><w:t>",
                                "漢",
                                "😀",
                                "\xC3\xA9",
                                "\x80",
                                "\xE3",
                                "\xF0\x90",
                                "\xED\xA0\x80",
                                "\xC0\xAF",
                                "\xF4\x90\x80\x80",
                                std::string(1, '\0')};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    for (int n = random() % 6; n >= 0; --n) bytes += pieces[random() % std::size(pieces)];
    if (random() % 3 == 0 && !bytes.empty()) bytes.erase(random() % bytes.size(), 1);
    check(bytes);
  }
}

}  // namespace
}  // namespace sorane
