#include "server/furigana_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "engine/engine_testing.h"

namespace sorane {
namespace {

std::shared_ptr<const FuriganaEngine> Engine() { return sorane::testing::SharedEngine(); }

// A server on a free loopback port, stopped at the end of the test.
class RunningServer {
 public:
  explicit RunningServer(size_t max_sentence_bytes = kServerMaxSentenceBytes)
      : server_(Engine(), max_sentence_bytes, 16) {
    port_ = server_.Bind({"127.0.0.1", 0});
    thread_ = std::thread([this] { server_.Run(); });
    while (!server_.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RunningServer() {
    server_.Stop();
    thread_.join();
  }
  int port() const { return port_; }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    return client;
  }

 private:
  FuriganaServer server_;
  int port_ = -1;
  std::thread thread_;
};

TEST(FuriganaServerTest, AnswersPostAndGet) {
  RunningServer server;
  ASSERT_GT(server.port(), 0);
  httplib::Client client = server.Client();
  std::string want = Engine()->Answer("漢字を読む", "3");

  httplib::Params form = {{"appid", "abc"}, {"sentence", "漢字を読む"}, {"grade", "3"}};
  auto post = client.Post(std::string(kFuriganaV1Path), form);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
  EXPECT_EQ(post->body, want);
  EXPECT_NE(post->get_header_value("Content-Type").find("text/xml"), std::string::npos);

  auto get =
      client.Get(std::string(kFuriganaV1Path) +
                 "?appid=abc&sentence=%E6%BC%A2%E5%AD%97%E3%82%92%E8%AA%AD%E3%82%80&grade=3");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->body, want);
}

TEST(FuriganaServerTest, LongFormsBeyondTheLibrarysFormLimit) {
  RunningServer server;
  std::string sentence;
  for (int i = 0; i < 2000; ++i) sentence += "/漢";  // about 24 KiB once encoded
  auto res =
      server.Client().Post(std::string(kFuriganaV1Path), httplib::Params{{"sentence", sentence}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, Engine()->Answer(sentence, ""));
}

TEST(FuriganaServerTest, BadRequestsGet400WithAnErrorAnswer) {
  RunningServer server(1000);
  httplib::Client client = server.Client();
  struct Case {
    const char* name;
    httplib::Params form;
  } cases[] = {
      {"missing sentence", {{"appid", "x"}, {"grade", "1"}}},
      {"bad grade", {{"sentence", "漢字"}, {"grade", "9"}}},
      {"grade with space", {{"sentence", "漢字"}, {"grade", " 1"}}},
      {"sentence too long", {{"sentence", std::string(1001, 'a')}}},
      {"body too long", {{"sentence", "a"}, {"other", std::string(10000, 'b')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client.Post(std::string(kFuriganaV1Path), c.form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("<Error><Message>"), std::string::npos) << res->body;
  }
  auto long_get = client.Get(std::string(kFuriganaV1Path) + "?sentence=" + std::string(9000, 'a'));
  ASSERT_TRUE(long_get);
  EXPECT_EQ(long_get->status, 400);
  EXPECT_NE(long_get->body.find("<Error><Message>"), std::string::npos);

  auto other = client.Get("/elsewhere");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
}

TEST(FuriganaServerTest, ManyClientsAtOnce) {
  RunningServer server;
  std::string want = Engine()->Answer("東京タワーに上る", "");
  std::vector<std::thread> clients;
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      httplib::Client client = server.Client();
      for (int n = 0; n < 20; ++n) {
        auto res = client.Post(std::string(kFuriganaV1Path),
                               httplib::Params{{"sentence", "東京タワーに上る"}});
        if (res && res->status == 200 && res->body == want) ++good[t];
      }
    });
  }
  for (std::thread& c : clients) c.join();
  for (int g : good) EXPECT_EQ(g, 20);
}

TEST(FuriganaServerTest, PortInUseIsRefused) {
  RunningServer first;
  FuriganaServer second(Engine(), kServerMaxSentenceBytes, 1);
  EXPECT_EQ(second.Bind({"127.0.0.1", first.port()}), -1);
}

TEST(FuriganaServerTest, ListenAddresses) {
  auto v4 = ParseListenAddress("127.0.0.1:50505");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->host, "127.0.0.1");
  EXPECT_EQ(v4->port, 50505);
  auto v6 = ParseListenAddress("[::1]:0");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, 0);
  for (const char* bad :
       {"", "127.0.0.1", ":80", "host:", "host:x", "host:65536", "::1:80", "host:-1", "[]:80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseListenAddress(bad));
  }
}

// The program itself: listens where it says, answers, and ends cleanly on SIGTERM and SIGINT.
TEST(FuriganaServerTest, ProgramStopsCleanlyOnSignals) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execl(SORANE_SERVER_BINARY, "sorane-server", "--listen", "127.0.0.1:0", nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* output = fdopen(out[0], "r");
    char line[512] = {};
    ASSERT_NE(fgets(line, sizeof line, output), nullptr);
    int port = 0;
    ASSERT_EQ(std::sscanf(line, "sorane-server: listening on http://127.0.0.1:%d", &port), 1)
        << line;
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post(std::string(kFuriganaV1Path), httplib::Params{{"sentence", "漢字"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(output);
  }
}

}  // namespace
}  // namespace sorane
