#include "engine/engine_http_client.h"

#include <gtest/gtest.h>

#include "engine/engine_testing.h"

namespace sorane {
namespace {

std::shared_ptr<const FuriganaEngine> Engine() { return sorane::testing::SharedEngine(); }

TEST(EngineHttpClientTest, AnswersTheFormLikeTheService) {
  EngineHttpClient client(Engine());
  FormFields form = {{"appid", "any"}, {"sentence", "漢字"}, {"grade", "3"}};
  EXPECT_EQ(client.PostForm("http://ignored/", form, std::chrono::seconds(30)),
            Engine()->Answer("漢字", "3"));
}

TEST(EngineHttpClientTest, BadFormsGetErrorAnswers) {
  EngineHttpClient client(Engine());
  struct Case {
    const char* name;
    FormFields form;
  } cases[] = {
      {"no sentence", {{"appid", "x"}, {"grade", ""}}},
      {"bad grade", {{"sentence", "漢字"}, {"grade", "9"}}},
      {"too long", {{"sentence", std::string(kLocalMaxSentenceBytes + 1, 'a')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = client.PostForm("", c.form, std::chrono::seconds(30));
    EXPECT_NE(body.find("<Error><Message>"), std::string::npos) << body;
  }
}

TEST(EngineHttpClientTest, WithoutEngineSaysWhy) {
  EngineHttpClient client(nullptr, "no MeCab dictionary found");
  std::string body = client.PostForm("", {{"sentence", "漢字"}}, std::chrono::seconds(30));
  EXPECT_NE(body.find("<Error><Message>no MeCab dictionary found</Message></Error>"),
            std::string::npos);
}

}  // namespace
}  // namespace sorane
