#include "bridge/text_encoding.h"

#include <gtest/gtest.h>

#include <vector>

#include "bridge/bridge_testing.h"
#include "bridge/encoding_check_bridge.h"

namespace sorane {
namespace {

// 東京タワー｜行《い》く in cp932 and EUC-JP, with a CRLF and a LF line end.
constexpr std::string_view kCp932Tower =
    "\x93\x8c\x8b\x9e\x83\x5e\x83\x8f\x81\x5b\r\n\x81\x62\x8d\x73\x81\x73\x82\xa2\x81\x74\x82\xad"
    "\n";
constexpr std::string_view kEucJpTower =
    "\xc5\xec\xb5\xfe\xa5\xbf\xa5\xef\xa1\xbc\r\n\xa1\xc3\xb9\xd4\xa1\xd4\xa4\xa4\xa1\xd5\xa4\xaf"
    "\n";
constexpr std::string_view kUtf8Tower = "東京タワー\r\n｜行《い》く\n";

TEST(TextEncodingTest, Names) {
  struct Case {
    const char* name;
    std::optional<TextEncoding> encoding;
  };
  const Case cases[] = {
      {"utf-8", TextEncoding::kUtf8},
      {"UTF-8", TextEncoding::kUtf8},
      {"cp932", TextEncoding::kCp932},
      {"Shift_JIS", TextEncoding::kCp932},
      {"sjis", TextEncoding::kCp932},
      {"euc-jp", TextEncoding::kEucJp},
      {"EUC-JP", TextEncoding::kEucJp},
      {"latin1", std::nullopt},
      {"", std::nullopt},
      {"cp 932", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseTextEncoding(c.name), c.encoding);
    if (c.encoding) {
      EXPECT_EQ(ParseTextEncoding(TextEncodingName(*c.encoding)), c.encoding);
    }
  }
}

// Read into UTF-8 and written back, every byte as it was: line ends, ASCII, the notation.
TEST(TextEncodingTest, ReadsAndWritesBackByteForByte) {
  struct Case {
    const char* name;
    TextEncoding encoding;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"cp932", TextEncoding::kCp932, kCp932Tower},
      {"euc-jp", TextEncoding::kEucJp, kEucJpTower},
      {"utf-8", TextEncoding::kUtf8, kUtf8Tower},
      {"cp932 half-width katakana", TextEncoding::kCp932, "\xb6\xc0\xb6\xc5 a\\b~"},
      {"euc-jp half-width katakana and JIS X 0212", TextEncoding::kEucJp,
       "\x8e\xb6\x8e\xc0\x8f\xb0\xa1 a\\b~"},
      {"empty", TextEncoding::kCp932, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<DecodedText> decoded = DecodeText(c.bytes, c.encoding);
    ASSERT_TRUE(decoded) << decoded.description();
    if (c.bytes.size() == kCp932Tower.size() || c.encoding == TextEncoding::kUtf8) {
      EXPECT_EQ(decoded->utf8, c.bytes.empty() ? "" : std::string(kUtf8Tower));
    }
    std::string written;
    ASSERT_TRUE(decoded->encoder.Encode(decoded->utf8, written));
    EXPECT_EQ(written, c.bytes);
  }
}

// cp932 has two forms of some characters (the NEC and the IBM ones); each comes back as the
// document had it, in new text too, whatever form the encoder would choose.
TEST(TextEncodingTest, KeepsTheFormTheDocumentUsed) {
  struct Case {
    const char* name;
    std::string_view bytes;  // the document
    const char* utf8;        // what it reads as
  };
  const Case cases[] = {
      {"髙 in the NEC-selected form", "\xee\xe0", "髙"}, {"髙 in the IBM form", "\xfb\xfc", "髙"},
      {"≒ in the NEC row 13 form", "\x87\x90", "≒"},     {"≒ in the JIS form", "\x81\xe0", "≒"},
      {"∵ in the NEC row 13 form", "\x87\x9a", "∵"},     {"￢ in the IBM form", "\xfa\x54", "￢"},
      {"￢ in the NEC-selected form", "\xee\xf9", "￢"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<DecodedText> decoded = DecodeText(c.bytes, TextEncoding::kCp932);
    ASSERT_TRUE(decoded) << decoded.description();
    EXPECT_EQ(decoded->utf8, c.utf8);
    std::string written;
    ASSERT_TRUE(decoded->encoder.Encode(std::string("｜") + c.utf8 + "《よみ》" + c.utf8, written));
    EXPECT_EQ(written, "\x81\x62" + std::string(c.bytes) + "\x81\x73\x82\xe6\x82\xdd\x81\x74" +
                           std::string(c.bytes));
  }
}

TEST(TextEncodingTest, BytesNotOfTheEncodingNameTheirLine) {
  struct Case {
    const char* name;
    TextEncoding encoding;
    std::string_view bytes;
    const char* error;
  };
  const Case cases[] = {
      {"cp932, a lead byte without its trail", TextEncoding::kCp932, "abc\r\n\x81\x20\n",
       "not cp932 text (line 2)"},
      {"cp932, cut at the end", TextEncoding::kCp932, "a\nb\n\x93", "not cp932 text (line 3)"},
      {"cp932, a trail byte no character has", TextEncoding::kCp932, "\n\n\x81\x7f",
       "not cp932 text (line 3)"},
      {"euc-jp, a cp932 document", TextEncoding::kEucJp, kCp932Tower, "not euc-jp text (line 1)"},
      {"euc-jp, a byte no character begins with", TextEncoding::kEucJp, "\xa4\xa2\n\xff",
       "not euc-jp text (line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<DecodedText> decoded = DecodeText(c.bytes, c.encoding);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.description(), c.error);
  }
}

TEST(TextEncodingTest, WhatAnEncodingCannotHold) {
  struct Case {
    const char* name;
    TextEncoding encoding;
    const char* utf8;
    std::optional<char32_t> unwritable;
  };
  const Case cases[] = {
      {"kana and kanji", TextEncoding::kCp932, "とうきょう東京ヴァ", std::nullopt},
      {"hiragana vu", TextEncoding::kCp932, "ゔぁいおりん", U'ゔ'},
      {"hiragana vu, euc-jp", TextEncoding::kEucJp, "あゔ", U'ゔ'},
      {"outside the BMP", TextEncoding::kCp932, "𠮟る", U'𠮟'},
      {"a letter with an accent", TextEncoding::kEucJp, "café", std::nullopt},
      {"a letter with an accent, cp932", TextEncoding::kCp932, "café", U'é'},
      {"anything in UTF-8", TextEncoding::kUtf8, "ゔ𠮟é", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextEncoder encoder(c.encoding);
    EXPECT_EQ(encoder.FirstUnwritable(c.utf8), c.unwritable);
    std::string out;
    const Result<void> encoded = encoder.Encode(c.utf8, out);
    EXPECT_EQ(static_cast<bool>(encoded), !c.unwritable);
  }
  std::string out;
  EXPECT_EQ(TextEncoder(TextEncoding::kCp932).Encode("あゔ", out).description(),
            "\"ゔ\" (U+3094) cannot be written in cp932");
  EXPECT_EQ(out, "\x82\xa0");
}

TEST(TextEncodingTest, LikelyEncodingOfBytesThatAreNotUtf8) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::optional<TextEncoding> likely;
  };
  const Case cases[] = {
      {"cp932", kCp932Tower, TextEncoding::kCp932},
      {"euc-jp", kEucJpTower, TextEncoding::kEucJp},
      {"cp932 half-width katakana", "\xb6\xc0\xb6\xc5\xc3\xde\xbd", TextEncoding::kCp932},
      {"ASCII", "abc\n", std::nullopt},
      {"neither", "\xff\xfe\x00\x41", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LikelyEncoding(c.bytes), c.likely);
  }
  EXPECT_EQ(EncodingHint(kCp932Tower), "it reads as Shift_JIS text: try --encoding cp932");
  EXPECT_EQ(EncodingHint(kEucJpTower), "it reads as EUC-JP text: try --encoding euc-jp");
  EXPECT_EQ(EncodingHint(kUtf8Tower), "");
}

// The sink takes pieces cut anywhere, even inside a character, and says on which line a
// character cannot be written.
TEST(TextEncodingTest, SinkTakesPiecesCutAnywhere) {
  const TextEncoder encoder(TextEncoding::kCp932);
  const std::string text(kUtf8Tower);
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::string written;
    EncodingSink sink(encoder, [&](std::string_view piece) { written += piece; });
    sink.Put(std::string_view(text).substr(0, cut));
    sink.Put(std::string_view(text).substr(cut));
    EXPECT_TRUE(sink.Finish()) << sink.error();
    EXPECT_EQ(written, kCp932Tower);
  }
  EncodingSink sink(encoder, [](std::string_view) {});
  sink.Put("一\n二\r\n");
  sink.Put("三\n｜ヴ《ゔ");
  sink.Put("》\n");
  EXPECT_FALSE(sink.Finish());
  EXPECT_EQ(sink.error(), "line 4: \"ゔ\" (U+3094) cannot be written in cp932");

  EncodingSink cut(encoder, [](std::string_view) {});
  cut.Put("あ\n\xe3\x81");
  EXPECT_FALSE(cut.Finish());
  EXPECT_EQ(cut.error(), "line 2: the text ends inside a character");
}

}  // namespace
}  // namespace sorane

namespace sorane {
namespace {

// A hand-over with a reading the document's encoding cannot hold is refused before it reaches
// the document, naming the line, the reading and the character; the others pass on unchanged.
TEST(EncodingCheckBridgeTest, RefusesReadingsTheEncodingCannotHold) {
  testing::FakeBridge document;
  const TextEncoder cp932(TextEncoding::kCp932);
  EncodingCheckBridge check(document, cp932, [](int32_t item) { return item + 2; });
  RubySpans fine;
  fine.Add(1, 2, U"ばい", RubyKind::kGroup);
  check.setruby(1, fine, false);
  ASSERT_EQ(document.setruby_calls.size(), 1u);
  EXPECT_EQ(document.setruby_calls[0].reading, "ばい,");

  RubySpans vu = fine;
  vu.Add(3, 3, U"ゔぁ", RubyKind::kMono);
  try {
    check.setruby(2, vu, true);
    ADD_FAILURE() << "passed";
  } catch (const BridgeError& error) {
    EXPECT_STREQ(error.what(),
                 "line 4: the reading \"ゔぁ\" cannot be written in cp932: it holds \"ゔ\" "
                 "(U+3094), which a document in UTF-8 would take");
  }
  EXPECT_EQ(document.setruby_calls.size(), 1u);
  // UTF-8 holds every reading.
  const TextEncoder utf8;
  EncodingCheckBridge any(document, utf8, nullptr);
  any.setruby(2, vu, true);
  EXPECT_EQ(document.setruby_calls.size(), 2u);
}

}  // namespace
}  // namespace sorane
