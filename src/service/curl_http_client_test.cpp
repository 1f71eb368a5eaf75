/*
 * Exercises CurlHttpClient's PostForm over real connections to servers on the local machine. One
 * group of tests checks what is sent and which answers come back whole, the other what is left of
 * an answer when a transfer fails, stalls, grows too large or takes too long. The distinction that
 * matters is between a stall, which keeps the bytes that arrived, and a size or time limit, which
 * discards them. ServeDrip supplies the slow answers for the two tests that set the idle time-out
 * against the limit on the whole request.
 */
#include "service/curl_http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "protocol/furigana_v1.h"
#include "service/test_server.h"

namespace sorane {
namespace {

using sorane::testing::ClosedPort;
using sorane::testing::StallingServer;
using sorane::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::Pair;

// Must stay well above the 500 ms between dripped bytes, or the drip tests would end on the idle
// time-out instead of what they are meant to check.
constexpr std::chrono::milliseconds kShortIdle{1000};

TEST(CurlHttpClientTest, PostsFieldsInOrderAndIntact) {
  TestServer server;
  std::mutex mutex;
  std::string body;
  std::string content_type;
  server.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    // The handler runs on a thread of the server, while the test thread reads the same strings
    // below, so both take the mutex.
    std::lock_guard lock(mutex);
    body = req.body;
    content_type = req.get_header_value("Content-Type");
    res.set_content("ok", "text/plain");
  });
  server.Start();

  CurlHttpClient client;
  // Holds the characters that form encoding has to escape (&, =, +, a space and a line break) and
  // a kanji outside the Basic Multilingual Plane, four bytes in UTF-8.
  const std::string sentence = "a&b=c+d e\n𠮟";
  // The empty grade checks that a field without a value is still sent, not dropped.
  for (const std::string grade : {"", "8"}) {
    SCOPED_TRACE("grade \"" + grade + "\"");
    EXPECT_EQ(client.PostForm(server.BaseUrl() + "/form",
                              {{"appid", "id-1_x.y"}, {"sentence", sentence}, {"grade", grade}},
                              kShortIdle),
              "ok");
    std::lock_guard lock(mutex);
    EXPECT_EQ(content_type, "application/x-www-form-urlencoded");
    EXPECT_THAT(DecodeForm(body), ElementsAre(Pair("appid", "id-1_x.y"), Pair("sentence", sentence),
                                              Pair("grade", grade)));
  }
}

// An error status does not empty the answer: PostForm passes the body on and drops the status, so
// the caller has to find the error in the text.
TEST(CurlHttpClientTest, ReturnsTheBodyWhateverTheStatus) {
  TestServer server;
  server.server().Post("/", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_content("<Error><Message>busy</Message></Error>", "text/xml");
  });
  server.Start();
  EXPECT_EQ(CurlHttpClient().PostForm(server.BaseUrl() + "/", {{"a", "b"}}, kShortIdle),
            "<Error><Message>busy</Message></Error>");
}

TEST(CurlHttpClientTest, RefusedConnectionGivesEmptyText) {
  const int port = ClosedPort();
  ASSERT_GT(port, 0);
  EXPECT_EQ(CurlHttpClient().PostForm("http://127.0.0.1:" + std::to_string(port) + "/",
                                      {{"a", "b"}}, kShortIdle),
            "");
}

// libcurl can read local files through file URLs; the protocol list set in Post is what makes this
// one fail and give empty text.
TEST(CurlHttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  EXPECT_EQ(CurlHttpClient().PostForm("file:///etc/hostname", {{"a", "b"}}, kShortIdle), "");
}

// The bound is inclusive: with 4096 allowed, 4096 bytes come back whole, and one more makes OnData
// refuse the data. Post then drops everything, not just the excess.
TEST(CurlHttpClientTest, AnswerAboveTheBoundCountsAsNone) {
  TestServer server;
  server.server().Post("/", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.get_param_value("size")), 'x'), "text/plain");
  });
  server.Start();
  CurlHttpClient client(/*max_body=*/4096);
  EXPECT_EQ(client.PostForm(server.BaseUrl() + "/?size=4096", {}, kShortIdle).size(), 4096u);
  EXPECT_EQ(client.PostForm(server.BaseUrl() + "/?size=4097", {}, kShortIdle), "");
  EXPECT_EQ(client.PostForm(server.BaseUrl() + "/?size=100000", {}, kShortIdle), "");
}

// OnProgress ends the transfer once nothing has moved for a second. Post does not treat that as
// its time limit, so the partial text is returned.
TEST(CurlHttpClientTest, StallPastTheIdleTimeoutReturnsWhatArrived) {
  StallingServer server("/", "<ResultSet><Result>");
  EXPECT_EQ(CurlHttpClient().PostForm(server.BaseUrl() + "/", {{"a", "b"}}, kShortIdle),
            "<ResultSet><Result>");
}

// Serves `answer` one byte every `every`, then ends.
void ServeDrip(TestServer& server, const std::string& answer, std::chrono::milliseconds every) {
  server.server().Post("/", [answer, every](const httplib::Request&, httplib::Response& res) {
    // The provider is called again for each byte, after the handler has returned, so the position
    // lives on the heap and is shared by copies of the lambda.
    auto next = std::make_shared<size_t>(0);
    res.set_chunked_content_provider(
        "text/xml", [answer, every, next](size_t, httplib::DataSink& sink) {
          if (*next == answer.size()) {
            sink.done();
            return true;
          }
          // The wait comes before the write, so the first byte is late as well.
          std::this_thread::sleep_for(every);
          ++*next;
          return sink.write(answer.data() + *next - 1, 1);  // false once the client is gone
        });
  });
  server.Start();
}

TEST(CurlHttpClientTest, AnswerThatKeepsDrippingIsNotCutOff) {
  // One byte every 500 ms for 3 s in all, three times the idle time-out.
  const std::string answer = "123456";
  TestServer server;
  ServeDrip(server, answer, std::chrono::milliseconds(500));
  EXPECT_EQ(CurlHttpClient().PostForm(server.BaseUrl() + "/", {{"a", "b"}}, kShortIdle), answer);
}

// A service that trickles a byte now and then never trips the idle time-out; the time limit
// of the whole request ends it, and what came until then counts as no answer.
TEST(CurlHttpClientTest, TimeLimitEndsATricklingAnswer) {
  const std::string answer(40, 'x');  // 20 s at one byte every 500 ms
  TestServer server;
  ServeDrip(server, answer, std::chrono::milliseconds(500));
  // Bytes come every 500 ms, inside the 1 s idle time-out, so the 1.5 s limit is what ends this
  // request.
  CurlHttpClient client(CurlHttpClient::kDefaultMaxBody, std::chrono::milliseconds(1500));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.PostForm(server.BaseUrl() + "/", {{"a", "b"}}, kShortIdle), "");
  // A generous margin: this checks that the limit ends it, not how fast.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_EQ(CurlHttpClient::kDefaultTimeLimit, std::chrono::seconds(120));
}

}  // namespace
}  // namespace sorane
