#include "engine/analysis_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "reading/text.h"

namespace sorane {
namespace {

TEST(AnalysisText, WhatMecabSees) {
  struct Case {
    const char* name;
    std::string sentence, analysed;
  } cases[] = {
      {"plain text as it is", "東京へ行く", "東京へ行く"},
      {"an accent on a kanji is left out", "東\u0301京", "東京"},
      {"a selector inside a word", "葛\U000E0100飾区", "葛飾区"},
      {"a selector at the end", "辻\U000E0101", "辻"},
      {"a standard variation selector", "葛\uFE00飾", "葛飾"},
      {"several marks on one character", "東\u0301\u0302京", "東京"},
      {"kana and a combining voicing mark make one kana", "カ\u3099イト\u3099", "ガイド"},
      {"a semi-voicing mark", "ハ\u309Aン", "パン"},
      {"a voicing mark on a kana without a voiced form is left out", "あ\u3099", "あ"},
      {"a mark with nothing before it stays", "\u0301東", "\u0301東"},
      {"compatibility ideograph as its canonical equivalent", "\uF9DC起", "隆起"},
      {"a variant not chosen stays", "髙橋", "髙橋"},
  };
  for (const Case& c : cases) {
    const Sentence sentence(c.sentence);
    EXPECT_EQ(AnalysisText(sentence).text().utf8(), c.analysed) << c.name;
  }

  const std::vector<bool> chosen = {true, false};
  const Sentence names("髙橋"), compatibility("\uF9DC");
  AnalysisText variant(names, chosen);
  EXPECT_EQ(variant.text().utf8(), "高橋");
  EXPECT_TRUE(variant.ReadAsVariant(0, 1));
  EXPECT_FALSE(variant.ReadAsVariant(1, 2));
  EXPECT_FALSE(AnalysisText(compatibility).ReadAsVariant(0, 1)) << "canonically the same character";
}

TEST(AnalysisText, PositionsBothWays) {
  const Sentence sentence("葛\U000E0100飾\u0301区");  // 5 characters, 3 in the analysis text
  AnalysisText text(sentence);
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text.SentenceBegin(0), 0u);
  EXPECT_EQ(text.SentenceBegin(1), 2u);
  EXPECT_EQ(text.SentenceBegin(2), 4u);
  EXPECT_EQ(text.SentenceBegin(3), 5u);
  EXPECT_EQ(text.AnalysisIndexOf(1), 0u) << "the selector belongs to 葛";
  EXPECT_EQ(text.AnalysisIndexOf(3), 1u);
  EXPECT_EQ(text.AnalysisIndexOf(4), 2u);
  EXPECT_FALSE(text.SameAsSentence(0, 1));
  EXPECT_TRUE(text.SameAsSentence(2, 3));
}

TEST(AnalysisText, ChangesOf) {
  EXPECT_FALSE(ChangesOf(Sentence("東京へ行く。abc")).any());
  EXPECT_TRUE(ChangesOf(Sentence("東\u0301京")).marks_or_canonical);
  EXPECT_FALSE(ChangesOf(Sentence("\u0301")).any())
      << "a mark with nothing before it changes nothing";
  EXPECT_TRUE(ChangesOf(Sentence("\uF9DC")).marks_or_canonical);
  EXPECT_TRUE(ChangesOf(Sentence("髙橋")).variants);
  EXPECT_FALSE(ChangesOf(Sentence("髙橋")).marks_or_canonical);
}

// Records what the respelling sink passes on.
class RecordingSink : public WordSink {
 public:
  void Plain(std::string_view surface) override { words.push_back({std::string(surface), {}}); }
  void Reading(WordEntry& entry) override {
    words.push_back({entry.surface, ToUtf8(entry.reading)});
    parts.push_back(entry.parts);
    origins.push_back(entry.origin);
  }
  std::vector<std::pair<std::string, std::string>> words;
  std::vector<std::vector<ReadingPart>> parts;
  std::vector<ReadingOrigin> origins;
};

TEST(AnalysisText, RespellingKeepsTheSentencesSpelling) {
  const std::vector<bool> chosen = {false, false, false, false, true, false};
  const Sentence sentence("葛\U000E0100飾\u0301𠮟る");
  AnalysisText text(sentence, chosen);
  ASSERT_EQ(text.text().utf8(), "葛飾叱る");
  RecordingSink recorded;
  RespellingSink sink(text, recorded);
  WordEntry word;
  word.surface = "葛飾";
  word.reading = U"かつしか";
  sink.Reading(word);
  WordEntry verb;
  verb.surface = "叱る";
  verb.reading = U"しかる";
  verb.parts = {{U"叱", U"しか"}, {U"る", U"る"}};
  sink.Reading(verb);
  ASSERT_EQ(recorded.words.size(), 2u);
  EXPECT_EQ(recorded.words[0].first, "葛\U000E0100飾\u0301") << "both marks inside the word";
  EXPECT_EQ(recorded.words[1].first, "𠮟る");
  EXPECT_EQ(recorded.parts[1], (std::vector<ReadingPart>{{U"𠮟", U"しか"}, {U"る", U"る"}}));
  EXPECT_EQ(recorded.origins[0], ReadingOrigin::kDictionary);
  EXPECT_EQ(recorded.origins[1], ReadingOrigin::kVariantForm);
  EXPECT_EQ(word.surface, "葛飾") << "the kept entry is not touched";
}

TEST(AnalysisText, RespellingPlainWords) {
  const Sentence sentence("a\u0301 b");
  AnalysisText text(sentence);
  RecordingSink recorded;
  RespellingSink sink(text, recorded);
  sink.Plain("a");
  sink.Plain(" b");
  ASSERT_EQ(recorded.words.size(), 2u);
  EXPECT_EQ(recorded.words[0].first, "a\u0301");
  EXPECT_EQ(recorded.words[1].first, " b");
}

}  // namespace
}  // namespace sorane
