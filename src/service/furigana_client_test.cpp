#include "service/furigana_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "protocol/furigana_v1.h"
#include "protocol/furigana_v2.h"
#include "reading/text.h"
#include "service/curl_http_client.h"
#include "service/test_server.h"

namespace sorane {
namespace {

using sorane::testing::ClosedPort;
using sorane::testing::StallingServer;
using sorane::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::Pair;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Passes through ServiceConfig::Make, whose result is dereferenced unchecked, so it must stay a
// value that Make accepts. V1 carries it in the form's appid field, V2 in the User-Agent.
constexpr const char* kAppid = "test-appid_0123456789.abc";

// Puts `words` inside the V1 envelope without escaping, so callers pass markup. With "" the word
// list is empty, which still walks to its end and gives "OK".
std::string Answer(const std::string& words) {
  return "<ResultSet xmlns=\"urn:yahoo:jp:jlp:FuriganaService\"><Result><WordList>" + words +
         "</WordList></Result></ResultSet>";
}

// The number of children decides how the walk reads a word, so this builds just two shapes: one
// child (Surface alone, which reads as itself) or three (Surface, Furigana, Roman). An empty
// `furigana` selects the first shape and does not produce an empty element. Words of two or four
// children are written out by hand in the cases.
std::string Word(const std::string& surface, const std::string& furigana = "") {
  if (furigana.empty()) return "<Word><Surface>" + surface + "</Surface></Word>";
  return "<Word><Surface>" + surface + "</Surface><Furigana>" + furigana +
         "</Furigana><Roman>r</Roman></Word>";
}

Pairs Utf8(const std::vector<ReadingPair>& pairs) {
  Pairs out;
  for (const ReadingPair& pair : pairs)
    out.emplace_back(ToUtf8(pair.surface), ToUtf8(pair.reading));
  return out;
}

// A lookup's requests as "status problem" lines, the per-kanji one marked.
std::vector<std::string> Failures(const LookupResult& result) {
  std::vector<std::string> lines;
  for (const LookupFailure& f : result.failures) {
    lines.push_back(std::string(f.per_kanji ? "per-kanji " : "") + "[" +
                    RequestStatusText(f.status) + "] " + f.problem);
  }
  return lines;
}

// A furigana service on loopback that answers every request with the body and HTTP status the
// test sets, and keeps the last request's form and what the counter stood at when it came.
class FuriganaClientTest : public ::testing::Test {
 protected:
  FuriganaClientTest() {
    server_.server().Post(std::string(kFuriganaV1Path),
                          [this](const httplib::Request& req, httplib::Response& res) {
                            std::lock_guard lock(mutex_);
                            form_ = DecodeForm(req.body);
                            sentences_.push_back(form_.size() > 1 ? form_[1].second : "");
                            count_when_received_ = count_.load();
                            res.status = answer_status_;
                            res.set_content(answer_body_, "text/xml; charset=UTF-8");
                          });
    server_.Start();
    client_ = std::make_unique<FuriganaClient>(
        http_, *ServiceConfig::Make(server_.BaseUrl(), kAppid), [this] { ++count_; });
    client_->set_idle_timeout(std::chrono::milliseconds(1000));
  }

  // The answer stays in force for later requests until it is replaced. Leaving out `status` sets
  // it back to 200, so a 403 from an earlier case does not linger.
  void Answers(std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    answer_body_ = std::move(body);
    answer_status_ = status;
  }
  // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
  Pairs LastForm() {
    std::lock_guard lock(mutex_);
    return form_;
  }

  TestServer server_;
  std::mutex mutex_;
  std::string answer_body_;
  int answer_status_ = 200;
  Pairs form_;
  std::vector<std::string> sentences_;  // the sentence of every request, in order
  // -1 means no request has come yet, which 0 could not say, as 0 is also a possible counter
  // value.
  int count_when_received_ = -1;

  std::atomic<int> count_{0};
  CurlHttpClient http_;
  // Declared after the table, transfer and counter so that it is destroyed before them: it holds
  // references to them, which must outlive it.
  std::unique_ptr<FuriganaClient> client_;
};

TEST_F(FuriganaClientTest, StatusesWordsAndProblems) {
  struct Case {
    const char* name;
    std::string body;
    int http_status;
    RequestStatus status;
    Pairs words;
    const char* problem;
  };
  const std::string kanji = Word("漢字", "かんじ");
  const Case cases[] = {
      {"words of three and one children",
       Answer(kanji + Word("を")),
       200,
       RequestStatus::kOK,
       {{"漢字", "かんじ"}, {"を", "を"}},
       ""},
      {"four children: pairs from the sub-words only",
       Answer("<Word><Surface>漢字を</Surface><Furigana>かんじを</Furigana><Roman>r</Roman>"
              "<SubWordList><SubWord><Surface>漢字</Surface><Furigana>かんじ</Furigana>"
              "<Roman>r</Roman></SubWord><SubWord><Surface>を</Surface></SubWord></SubWordList>"
              "</Word>"),
       200,
       RequestStatus::kOK,
       {{"漢字", "かんじ"}, {"を", "を"}},
       ""},
      {"whitespace between elements",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ResultSet>\r\n <Result>\r\n  <WordList>\r\n"
       "   <Word>\r\n    <Surface>漢字</Surface>\r\n    <Furigana>かんじ</Furigana>\r\n"
       "    <Roman>kanzi</Roman>\r\n   </Word>\r\n   <Word>\r\n    <Surface>を</Surface>\r\n"
       "   </Word>\r\n  </WordList>\r\n </Result>\r\n</ResultSet>\r\n",
       200,
       RequestStatus::kOK,
       {{"漢字", "かんじ"}, {"を", "を"}},
       ""},
      {"word without children: the words before it",
       Answer(kanji + "<Word/>" + Word("を")),
       200,
       RequestStatus::kUnfinished,
       {{"漢字", "かんじ"}},
       "the answer's word list could not be read to its end"},
      {"empty body",
       "",
       200,
       RequestStatus::kError,
       {},
       "no answer (no connection, a time limit passed, or an answer too large)"},
      {"refusal, HTTP 403",
       "<?xml version=\"1.0\"?><Error><Message>Your Request was Forbidden</Message></Error>",
       403,
       RequestStatus::kForbidden,
       {},
       "refused: Your Request was Forbidden"},
      {"error answer, HTTP 400",
       "<Error><Message>Invalid parameter</Message></Error>",
       400,
       RequestStatus::kError,
       {},
       "error answer: Invalid parameter"},
      {"not XML",
       "<html><body><h1>Internal Server Error</h1></body></html>",
       500,
       RequestStatus::kUnfinished,
       {},
       "the answer is not a word list"},
      // An answer is checked against the text sent: ruby over the wrong characters is worse
      // than none.
      {"words of another text",
       Answer(Word("大阪", "おおさか") + Word("を")),
       200,
       RequestStatus::kUnfinished,
       {},
       "the answer's words spell another text than the one sent"},
      {"words of part of the text",
       Answer(kanji),
       200,
       RequestStatus::kUnfinished,
       {},
       "the answer's words spell only part of the text sent"},
      {"a reading that is no kana",
       Answer(Word("漢字", "&#xD800;") + Word("を")),
       200,
       RequestStatus::kUnfinished,
       {},
       "a reading in the answer is not kana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers(c.body, c.http_status);
    const LookupResult result = client_->Lookup({"漢字を", *Grade::FromIndex(1)});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(Utf8(result.words), c.words);
    EXPECT_TRUE(result.keys.empty());
    if (*c.problem) {
      EXPECT_EQ(Failures(result),
                (std::vector<std::string>{std::string("[") + RequestStatusText(c.status) + "] " +
                                          c.problem}));
    } else {
      EXPECT_TRUE(result.failures.empty());
    }
  }
}

TEST_F(FuriganaClientTest, FormFieldsArriveIntact) {
  const std::string sentence = "A&B=C+D E\n𠮟る";
  Answers(Answer(Word("A&amp;B=C+D&#32;E&#10;𠮟る")));
  for (const std::string grade : {"", "8"}) {
    SCOPED_TRACE("grade \"" + grade + "\"");
    EXPECT_EQ(client_->Lookup({sentence, *Grade::FromFormField(grade)}).status, RequestStatus::kOK);
    EXPECT_THAT(LastForm(), ElementsAre(Pair("appid", kAppid), Pair("sentence", sentence),
                                        Pair("grade", grade)));
  }
}

TEST_F(FuriganaClientTest, EveryRequestCountsOneBeforeSending) {
  Answers(Answer(Word("字", "じ")));
  EXPECT_EQ(client_->Lookup({"字", Grade()}).status, RequestStatus::kOK);
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(count_when_received_, 1);
  Answers(Answer(Word("/") + Word("字", "じ")));
  // With mono, two requests: the per-kanji one and the readings; the second answer here
  // spells the per-kanji sentence, not the text.
  const LookupResult mono = client_->Lookup({"字", Grade(), /*mono=*/true});
  EXPECT_EQ(count_, 3);
  EXPECT_EQ(count_when_received_, 3);
  EXPECT_EQ(mono.status, RequestStatus::kUnfinished);
  Answers("");
  EXPECT_EQ(client_->Lookup({"字", Grade()}).status, RequestStatus::kError);
  EXPECT_EQ(count_, 4);
}

TEST(FuriganaClientNoServerTest, RefusedConnectionIsAnErrorAndCounts) {
  const int port = ClosedPort();
  ASSERT_GT(port, 0);
  CurlHttpClient http;
  int count = 0;
  FuriganaClient client(http,
                        *ServiceConfig::Make("http://127.0.0.1:" + std::to_string(port), kAppid),
                        [&count] { ++count; });
  client.set_idle_timeout(std::chrono::milliseconds(1000));
  EXPECT_EQ(client.Lookup({"字", Grade()}).status, RequestStatus::kError);
  // A per-kanji request that fails so ends the lookup: the readings are not asked for.
  const LookupResult mono = client.Lookup({"字", Grade(), /*mono=*/true});
  EXPECT_EQ(mono.status, RequestStatus::kError);
  EXPECT_EQ(Failures(mono),
            (std::vector<std::string>{"per-kanji [error] " + std::string(kNoAnswer)}));
  EXPECT_EQ(count, 2);
}

TEST(FuriganaClientNoServerTest, StallAfterPartOfTheAnswerIsUnfinished) {
  StallingServer server(std::string(kFuriganaV1Path),
                        "<ResultSet><Result><WordList>" + Word("漢字", "かんじ"));
  CurlHttpClient http;
  FuriganaClient client(http, *ServiceConfig::Make(server.BaseUrl(), kAppid), [] {});
  client.set_idle_timeout(std::chrono::milliseconds(1000));
  const LookupResult result = client.Lookup({"漢字", Grade()});
  EXPECT_EQ(result.status, RequestStatus::kUnfinished);
  EXPECT_TRUE(result.words.empty());
}

TEST_F(FuriganaClientTest, MonoSendsThePerKanjiSentenceFirst) {
  Answers(Answer(Word("/") + Word("漢", "かん") + Word("/") + Word("字", "じ") + Word("/") +
                 Word("読", "よ")));
  // The per-kanji answer alone: the readings request that follows gets the same answer, which
  // does not spell the text, and says so.
  const LookupResult result = client_->Lookup({"漢字を読む", *Grade::FromIndex(2), true});
  EXPECT_EQ(
      Utf8(result.keys),
      (Pairs{{"/", "/"}, {"漢", "かん"}, {"/", "/"}, {"字", "じ"}, {"/", "/"}, {"読", "よ"}}));
  EXPECT_EQ(
      Failures(result),
      (std::vector<std::string>{"[] the answer's words spell another text than the one sent"}));
  EXPECT_THAT(LastForm(), ElementsAre(Pair("appid", kAppid), Pair("sentence", "漢字を読む"),
                                      Pair("grade", "2")));
  {
    std::lock_guard lock(mutex_);
    EXPECT_THAT(sentences_, ElementsAre("/漢/字/読", "漢字を読む"));
  }
  // A text that Delkana leaves nothing of still asks, with an empty sentence.
  Answers("<ResultSet><Result/></ResultSet>");
  const LookupResult kana = client_->Lookup({"ひらがなとカナ", Grade(), true});
  EXPECT_TRUE(kana.keys.empty());
  EXPECT_EQ(count_, 4);
}

TEST_F(FuriganaClientTest, TheUsersWordsNeverLeaveTheProcess) {
  const UserReadings readings = UserReadings::Parse("葉蔵\tようぞう\n");
  Answers(Answer(Word("葉", "は") + Word("蔵", "くら")));
  const LookupResult result = client_->Lookup({"葉蔵", Grade(), false, &readings});
  // The words come as the service read them; the command rewrites them.
  EXPECT_EQ(Utf8(result.words), (Pairs{{"葉", "は"}, {"蔵", "くら"}}));
  EXPECT_THAT(LastForm(),
              ElementsAre(Pair("appid", kAppid), Pair("sentence", "葉蔵"), Pair("grade", "")));
}

TEST(FuriganaClientNoServerTest, FaultsBelowPassThroughCounted) {
  // A transfer that throws breaks its own contract: that is no status of the service, so it
  // reaches the front end's error handler instead of reading as an answer not walked.
  class ThrowingHttp : public HttpClient {
   public:
    std::string PostForm(const std::string&, const FormFields&,
                         std::chrono::milliseconds) override {
      throw std::runtime_error("transfer");
    }
  } http;
  int count = 0;
  FuriganaClient client(http, ServiceConfig(), [&count] { ++count; });
  EXPECT_THROW(client.Lookup({"字", Grade()}), std::runtime_error);
  EXPECT_THROW(client.Lookup({"字", Grade(), true}), std::runtime_error);
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace sorane

namespace sorane {
namespace {

// The V2 client against a loopback service with canned JSON-RPC answers: what it sends (the
// JSON body, the application ID in the User-Agent) and what the answers give.
TEST(FuriganaClientV2Test, SendsJsonRpcAndWalksTheAnswer) {
  TestServer server;
  std::mutex mutex;
  std::string body, user_agent, content_type, answer;
  int answer_status = 200;
  server.server().Post(std::string(kFuriganaV2Path),
                       [&](const httplib::Request& req, httplib::Response& res) {
                         std::lock_guard lock(mutex);
                         body = req.body;
                         user_agent = req.get_header_value("User-Agent");
                         content_type = req.get_header_value("Content-Type");
                         res.status = answer_status;
                         res.set_content(answer, "application/json");
                       });
  server.Start();
  int count = 0;
  CurlHttpClient http(4096);
  FuriganaClient client(
      http, *ServiceConfig::Make(server.BaseUrl() + std::string(kFuriganaV2Path), kAppid),
      [&] { ++count; });
  client.set_idle_timeout(std::chrono::milliseconds(1000));

  const std::string words = R"({"id": "sorane", "jsonrpc": "2.0", "result": {"word": [
      {"surface": "漢字", "furigana": "かんじ", "roman": "kanzi"}, {"surface": "を"},
      {"surface": "読む", "furigana": "よむ", "roman": "yomu", "subword": [
        {"surface": "読", "furigana": "よ", "roman": "yo"}, {"surface": "む"}]}]}})";
  struct Case {
    const char* name;
    std::string answer;
    int http_status;
    RequestStatus status;
    Pairs words;
  } cases[] = {
      {"words, sub-words, a word without reading",
       words,
       200,
       RequestStatus::kOK,
       {{"漢字", "かんじ"}, {"を", "を"}, {"読", "よ"}, {"む", "む"}}},
      {"words of another text",
       R"({"result": {"word": [{"surface": "大阪", "furigana": "おおさか"}]}})",
       200,
       RequestStatus::kUnfinished,
       {}},
      {"an error answer",
       R"({"id": "sorane", "jsonrpc": "2.0",
          "error": {"code": -32602, "message": "bad q"}})",
       400,
       RequestStatus::kError,
       {}},
      {"HTTP 403",
       R"({"error": {"code": 403, "message": "limit"}})",
       403,
       RequestStatus::kForbidden,
       {}},
      {"bad JSON", "{\"result\": [", 200, RequestStatus::kError, {}},
      {"oversize",
       R"({"result": {"word": [)" + std::string(5000, ' ') + "]}}",
       200,
       RequestStatus::kError,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex);
      answer = c.answer;
      answer_status = c.http_status;
    }
    const LookupResult result = client.Lookup({"漢字を読む", *Grade::FromIndex(3)});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(Utf8(result.words), c.words);
  }
  EXPECT_EQ(count, 6);
  std::lock_guard lock(mutex);
  EXPECT_EQ(user_agent, std::string("Yahoo AppID: ") + kAppid);
  EXPECT_EQ(content_type, "application/json");
  EXPECT_EQ(body, EncodeV2Request("sorane", "漢字を読む", "3"));
}

}  // namespace
}  // namespace sorane
