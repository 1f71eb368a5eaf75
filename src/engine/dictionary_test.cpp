#include "engine/dictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace sorane {
namespace {

TEST(DictionaryTest, LayoutFromDicrc) {
  auto unidic = ReadDictionaryLayout(
      "; f[0]:  pos1\n; f[9]:  pron\n; f[12]: goshu\n; f[13]: iType\n; f[14]: iForm\n"
      "; f[15]: fType\n; f[19]: type\n; f[20]: kana\n; f[7]:  lemma\n; f[10]: orthBase\n"
      "; f[4]:  cType\n; f[5]:  cForm\n; f[6]:  lForm\n; f[16]: fForm\n;\n");
  ASSERT_TRUE(unidic.has_value());
  EXPECT_EQ(unidic->name, "unidic");
  EXPECT_EQ(unidic->reading_field, 20u);
  EXPECT_EQ(unidic->goshu_field, 12u);
  EXPECT_EQ(unidic->final_change_field, 15u);
  EXPECT_EQ(unidic->pos_field, 0u);
  EXPECT_EQ(unidic->initial_change_field, 13u);
  EXPECT_EQ(unidic->initial_form_field, 14u);
  EXPECT_EQ(unidic->base_form_field, 10u);
  EXPECT_EQ(unidic->lemma_field, 7u);
  EXPECT_EQ(unidic->conjugation_field, 4u);
  EXPECT_EQ(unidic->conjugation_form_field, 5u);
  EXPECT_EQ(unidic->lemma_reading_field, 6u);
  EXPECT_EQ(unidic->final_form_field, 16u);

  auto ipadic = ReadDictionaryLayout("cost-factor = 800\nnode-format-yomi = %pS%f[7]\n");
  ASSERT_TRUE(ipadic.has_value());
  EXPECT_EQ(ipadic->name, "ipadic");
  EXPECT_EQ(ipadic->reading_field, 7u);
  EXPECT_FALSE(ipadic->final_change_field.has_value());
  EXPECT_FALSE(ipadic->initial_change_field.has_value());
  EXPECT_EQ(ipadic->base_form_field, 6u);

  EXPECT_FALSE(ReadDictionaryLayout("cost-factor = 800\n; f[9]: pron\n").has_value());
}

TEST(DictionaryTest, SettingWinsOverDefaultPlaces) {
  // The path does not exist, which shows that a setting is returned unchecked.
  EXPECT_EQ(FindDictionaryDir("/no/such/dictionary"), "/no/such/dictionary");
}

TEST(DictionaryTest, SplitsQuotedFeatureFields) {
  std::string buffer;
  // `max` limits SplitFeatureFields alone. Where `want` is shorter than `max` the string has no
  // further fields, which the checks of reads past the end rely on.
  struct Case {
    const char* name;
    std::string feature;
    size_t max;
    std::vector<std::string> want;
  } cases[] = {
      {"plain", "名詞,普通名詞,,カンジ", 10, {"名詞", "普通名詞", "", "カンジ"}},
      {"quoted comma", "a,\"動詞%F2@0,名詞%F1\",b", 10, {"a", "動詞%F2@0,名詞%F1", "b"}},
      {"doubled quote", "\"x\"\"y\",z", 10, {"x\"y", "z"}},
      {"empty quoted", "\"\",\"\",k", 10, {"", "", "k"}},
      {"trailing comma", "a,", 10, {"a", ""}},
      {"stops early", "a,b,c,d", 2, {"a", "b"}},
      {"unterminated quote", "a,\"bc", 10, {"a", "bc"}},
      {"two doubled quotes", "\"p\"\"q\",\"r\"\"\",s", 10, {"p\"q", "r\"", "s"}},
      {"long fields",
       "abcdefghij,klmnopqrstuvwxyz0123,x,,\"q,r,s,t,u,v,w\",0123456,89abcdef01234567",
       10,
       {"abcdefghij", "klmnopqrstuvwxyz0123", "x", "", "q,r,s,t,u,v,w", "0123456",
        "89abcdef01234567"}},
      {"unidic entry",
       "名詞,普通名詞,サ変可能,*,*,*,ヨテイ,予定,予定,ヨテー,予定,ヨテー,漢,*,*,*,*,*,*,体,ヨテイ",
       30,
       {"名詞",   "普通名詞", "サ変可能", "*", "*", "*", "ヨテイ", "予定", "予定", "ヨテー", "予定",
        "ヨテー", "漢",       "*",        "*", "*", "*", "*",      "*",    "体",   "ヨテイ"}},
      {"commas eight apart",
       "abcdefg,hijklmn,opqrstu,,,,,,,,vwxyz",
       30,
       {"abcdefg", "hijklmn", "opqrstu", "", "", "", "", "", "", "", "vwxyz"}},
      {"text after closing quote", "\"ab\"cd,e", 10, {"ab", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string_view> got = SplitFeatureFields(c.feature, c.max, buffer);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.want);
    for (size_t k = 0; k < c.want.size(); ++k) {
      EXPECT_EQ(FeatureField(c.feature, k, buffer), c.want[k]) << "field " << k;
      EXPECT_EQ(FeatureFieldOf(c.feature.c_str(), k, buffer), c.want[k]) << "field " << k;
    }
    // All fields at once, and every pair, as FeatureFieldOf reads them one by one.
    std::vector<size_t> all(c.want.size() + 1);
    // The list holds one index more than the expected fields, so the last one normally asks for a
    // field past the end.
    for (size_t k = 0; k < all.size(); ++k) all[k] = k;
    std::vector<std::string_view> many(all.size());
    FeatureFieldsOf(c.feature.c_str(), all.data(), all.size(), many.data(), buffer);
    for (size_t k = 0; k < c.want.size(); ++k) EXPECT_EQ(many[k], c.want[k]) << "field " << k;
    // "stops early" is left out here: its limit is 2, but a,b,c,d does have a field 2, so many[2]
    // is "c" and not empty.
    if (c.want.size() < c.max) {
      EXPECT_EQ(many[c.want.size()], "");
    }
    // Pairs make the single pass skip unwanted fields before, between and after the wanted ones,
    // including quoted fields whose commas must not count.
    for (size_t a = 0; a < all.size(); ++a) {
      for (size_t b = a + 1; b < all.size(); ++b) {
        size_t pair[] = {a, b};
        std::string_view got_pair[2];
        FeatureFieldsOf(c.feature.c_str(), pair, 2, got_pair, buffer);
        // Both views may point into `buffer`, which the FeatureFieldOf calls below can clear and
        // refill, so they are copied first.
        std::string first(got_pair[0]), second(got_pair[1]);
        EXPECT_EQ(first, FeatureFieldOf(c.feature.c_str(), a, buffer)) << a << "," << b;
        EXPECT_EQ(second, FeatureFieldOf(c.feature.c_str(), b, buffer)) << a << "," << b;
      }
    }
    // The single-field readers must also give an empty view just past the last field, under the
    // same condition.
    if (c.want.size() < c.max) {
      EXPECT_EQ(FeatureField(c.feature, c.want.size(), buffer), "");
      EXPECT_EQ(FeatureFieldOf(c.feature.c_str(), c.want.size(), buffer), "");
    }
  }
}

}  // namespace
}  // namespace sorane
