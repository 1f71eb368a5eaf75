#include "server/furigana_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <algorithm>
#include <functional>
#include <regex>
#include <thread>

#include "bridge/bridge.h"
#include "bridge/script_runner.h"
#include "local/engine_lookup.h"
#include "protocol/answer_xml.h"
#include "protocol/furigana_v2.h"
#include "server/server_testing.h"

namespace sorane {
namespace {

using sorane::testing::RawConnection;
using sorane::testing::RunningServer;
using sorane::testing::ServerProgram;
using sorane::testing::V1Request;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::shared_ptr<const FuriganaEngine> Engine() { return sorane::testing::SharedEngine(); }

// A std::string, so that tests can build URLs and raw request lines with +.
const std::string kPath(kFuriganaV1Path);

TEST(FuriganaServerTest, AnswersPostAndGet) {
  RunningServer server;
  ASSERT_GT(server.port(), 0);
  httplib::Client client = server.Client();
  // The engine is given the same sentence and grade as both requests below. The application ID is
  // sent as well, but has no part in the expected answer.
  std::string want = Engine()->Answer("漢字を読む", "3");

  httplib::Params form = {{"appid", "abc"}, {"sentence", "漢字を読む"}, {"grade", "3"}};
  auto post = client.Post(kPath, form);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 200);
  EXPECT_EQ(post->body, want);
  EXPECT_NE(post->get_header_value("Content-Type").find("text/xml"), std::string::npos);

  // The escapes spell the sentence of the POST in UTF-8 (%E6%BC%A2 is 漢), so both methods must
  // give the same body byte for byte.
  auto get = client.Get(
      kPath + "?appid=abc&sentence=%E6%BC%A2%E5%AD%97%E3%82%92%E8%AA%AD%E3%82%80&grade=3");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->body, want);
}

// sorane-server --readings FILE: every answer fixes the dictionary's words, and a front end
// without a dictionary of its own gets them; a dictionary that is not there stops the start.
TEST(FuriganaServerTest, ReadingDictionaryEndToEndWithSoraneRuby) {
  // The process ID keeps test runs that go on at the same time out of each other's folder.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("sorane-server-readings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string readings = (folder / "readings.tsv").string();
  const std::string document = (folder / "doc.txt").string();
  // One word and its reading per line, with a tab between them.
  std::ofstream(readings) << "一美\tかずみ\nそら\tそら\n";
  std::ofstream(document) << "一美さんの統一美術\n";

  // A dictionary that cannot be found must end the program with status 2 before it listens, which
  // shows here as port 0.
  ServerProgram missing({"--readings", (folder / "none.tsv").string()});
  EXPECT_EQ(missing.port(), 0);
  EXPECT_EQ(missing.Wait(seconds(10)), 2);

  ServerProgram program({"--readings", readings});
  ASSERT_GT(program.port(), 0);
  httplib::Client client("127.0.0.1", program.port());
  client.set_read_timeout(10, 0);
  // In 統一美術 the dictionary's 一美 straddles the usual words 統一 and 美術, while in 一美さん it stands at
  // the start. The expected answer is built from the 一美 entry alone, as the file's other word is
  // in neither sentence.
  for (const char* sentence : {"統一美術", "一美さん"}) {
    SCOPED_TRACE(sentence);
    auto res = client.Post(kPath, httplib::Params{{"sentence", sentence}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body,
              Engine()->Answer(sentence, "",
                               FixedReadingsOf(UserReadings::Parse("一美\tかずみ\n"), sentence)));
  }

  // The quota of a remote service is counted in a folder of the test's own.
  ::setenv("SORANE_PREFS_DIR", folder.c_str(), 1);
  // The front end is told to use no dictionary, so the reading かずみ in its output can only have
  // come through the server. The child process inherits the variable set above.
  const std::string out =
      ProcessScriptRunner(SORANE_RUBY_BINARY)
          .Run("--service", {"http://127.0.0.1:" + std::to_string(program.port()), "--readings",
                             "none", document});
  // With 一美 held as one word, 統一美術 falls apart into 統, 一美 and 術, which is why 統 and 術 each have a
  // reading of their own here.
  EXPECT_NE(out.find("｜一美《かずみ》さんの｜統《"), std::string::npos) << out;
  EXPECT_NE(out.find("｜術《"), std::string::npos) << out;
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(seconds(20)), 0);
  std::filesystem::remove_all(folder);
}

TEST(FuriganaServerTest, LongFormsBeyondTheLibrarysFormLimit) {
  RunningServer server;
  std::string sentence;
  // Each round adds 4 bytes, or 12 once encoded (%2F and three escapes for 漢). That makes 8000
  // bytes of sentence, well under the server's sentence limit, in a form of about 24000 bytes.
  for (int i = 0; i < 2000; ++i) sentence += "/漢";  // about 24 KiB once encoded
  auto res = server.Client().Post(kPath, httplib::Params{{"sentence", sentence}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, Engine()->Answer(sentence, ""));
}

TEST(FuriganaServerTest, BadRequestsGetErrorAnswers) {
  // A sentence limit of 1000 gives a body limit of 1000 * 3 + 4096 = 7096 bytes. So 1001 letters
  // fit the body and fail as a sentence with 400, while the 10000-letter extra field goes over the
  // body limit and gets 413.
  RunningServer server(1000);
  httplib::Client client = server.Client();
  struct Case {
    const char* name;
    httplib::Params form;
    int status;
  } cases[] = {
      {"missing sentence", {{"appid", "x"}, {"grade", "1"}}, 400},
      {"bad grade", {{"sentence", "漢字"}, {"grade", "9"}}, 400},
      {"grade with space", {{"sentence", "漢字"}, {"grade", " 1"}}, 400},
      {"sentence too long", {{"sentence", std::string(1001, 'a')}}, 400},
      {"body too long", {{"sentence", "a"}, {"other", std::string(10000, 'b')}}, 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client.Post(kPath, c.form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    // The 413 is made by the HTTP layer and the 400s by the form check, yet both must carry the
    // same XML error.
    EXPECT_NE(res->body.find("<Error><Message>"), std::string::npos) << res->body;
  }
  // The body limit does not cover a GET, so an overlong sentence in the URL is tried separately.
  auto long_get = client.Get(kPath + "?sentence=" + std::string(9000, 'a'));
  ASSERT_TRUE(long_get);
  EXPECT_EQ(long_get->status, 400);
  EXPECT_NE(long_get->body.find("<Error><Message>"), std::string::npos);

  // The path is checked before the method: an unknown path is 404, and a known one with the wrong
  // method is 405 and names the methods allowed.
  auto other = client.Get("/elsewhere");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
  auto put = client.Put(kPath, "sentence=a", "application/x-www-form-urlencoded");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 405);
  EXPECT_EQ(put->get_header_value("Allow"), "GET, POST");
}

// A multipart body used to get 500; it is a client's mistake, said clearly.
TEST(FuriganaServerTest, MultipartBodyGets400) {
  RunningServer server;
  // The field itself is a good sentence, so only the type of the body can be the reason for the
  // 400.
  httplib::MultipartFormDataItems items = {{"sentence", "漢字", "", ""}};
  auto res = server.Client().Post(kPath, items);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_NE(res->body.find("multipart bodies are not taken"), std::string::npos) << res->body;
}

// A Content-Length that is no length used to be answered only after 30 s.
TEST(FuriganaServerTest, BadContentLengthIsAnsweredAtOnce) {
  RunningServer server;
  // A negative number, 2^66 (which would wrap to 0 in 64 bits), digits followed by letters, and
  // two numbers. A lenient parser could take a usable length from several of these.
  for (const char* length : {"-5", "73786976294838206464", "12abc", "1 2"}) {
    SCOPED_TRACE(length);
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.Send("POST " + kPath + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                length + "\r\n\r\nsentence=a"));
    const std::string answer = connection.ReadAnswer(seconds(2));
    EXPECT_EQ(RawConnection::Status(answer), 400) << answer;
    EXPECT_NE(answer.find("Content-Length is not valid"), std::string::npos) << answer;
    // Without a valid length the end of the body is unknown, and "sentence=a" could be taken for
    // the start of another request, so the connection must not be kept.
    EXPECT_TRUE(connection.ClosedWithin(seconds(2)));
  }
}

// Headers were bounded per line only: a client could send megabytes of them.
TEST(FuriganaServerTest, HeadersAreBoundedInSizeAndCount) {
  RunningServer server;
  // 100 lines of 1010 bytes make 101000 bytes, and 20000 lines of 6 bytes make 120000. Both must
  // get 431, while the 60 long lines at the end of the test, 60600 bytes, must pass.
  struct Case {
    const char* name;
    std::string line;
    int count;
  } cases[] = {
      {"long lines", "X-Long: " + std::string(1000, 'a') + "\r\n", 100},
      {"many short lines", "a: b\r\n", 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server.port());
    std::string request = "GET " + kPath + "?sentence=a HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < c.count; ++i) request += c.line;
    request += "\r\n";
    connection.Send(request);  // the server may stop reading before the end
    const std::string answer = connection.ReadAnswer(seconds(5));
    EXPECT_EQ(RawConnection::Status(answer), 431) << answer.substr(0, 200);
    EXPECT_TRUE(connection.ClosedWithin(seconds(5)));
  }
  // 60 KiB of headers is within the bound.
  RawConnection connection(server.port());
  std::string request = "GET " + kPath + "?sentence=a HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 60; ++i) request += "X-Long: " + std::string(1000, 'a') + "\r\n";
  ASSERT_TRUE(connection.Send(request + "\r\n"));
  EXPECT_EQ(RawConnection::Status(connection.ReadAnswer()), 200);
}

// A request that trickles in used to hold its connection (and a worker) for ever: each byte
// reset the read time-out.
TEST(FuriganaServerTest, TricklingRequestIsCutOffAtTheRequestTimeout) {
  HttpServerLimits limits;
  // Short enough for the test to be quick, yet several times the 200 ms between two sends below.
  limits.request_timeout = milliseconds(800);
  RunningServer server(kServerMaxSentenceBytes, limits);
  RawConnection connection(server.port());
  ASSERT_TRUE(connection.Send("POST " + kPath + " HTTP/1.1\r\nHost: x\r\n"));
  const auto start = std::chrono::steady_clock::now();
  bool closed = false;
  // Each round sends one complete header line and then waits up to 200 ms for the close. No single
  // pause comes near 800 ms, so only a limit on the whole request can end this. If nothing did, 25
  // rounds would take about 5 s and fail the 3 s check.
  for (int i = 0; i < 25 && !closed; ++i) {
    connection.Send("X-Slow-" + std::to_string(i) + ": 1\r\n");
    closed = connection.ClosedWithin(milliseconds(200));
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(3));
}

// Slow and idle connections used to hold one worker each: with more of them than workers,
// a normal client waited until its time-out.
TEST(FuriganaServerTest, NormalClientsAreServedWhileSlowAndIdleConnectionsHoldOn) {
  // Four event loops face 100 open connections, so a loop that waited on one connection would soon
  // leave none for the clients below.
  RunningServer server(kServerMaxSentenceBytes, {}, 4);
  std::vector<std::unique_ptr<RawConnection>> slow, idle;
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.port()));
    // The blank line that ends the headers is left out, so this request stays unfinished. The idle
    // connections, in contrast, have had a full answer and are merely kept open.
    ASSERT_TRUE(slow.back()->Send("POST " + kPath + " HTTP/1.1\r\nHost: x\r\nX-Slow: 1\r\n"));
    idle.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(idle.back()->Send(V1Request("漢字")));
    ASSERT_EQ(RawConnection::Status(idle.back()->ReadAnswer()), 200);
  }
  const std::string want = Engine()->Answer("東京タワー", "");
  for (int i = 0; i < 10; ++i) {
    // A new client each time means a new connection, so accepting is tested along with answering.
    // The read time-out of one second turns a stuck server into a failure at once.
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(1, 0);
    auto res = client.Post(kPath, httplib::Params{{"sentence", "東京タワー"}});
    ASSERT_TRUE(res) << "request " << i;
    EXPECT_EQ(res->body, want);
  }
}

// A kept-alive connection serves request after request (and pipelined ones) until it idles.
TEST(FuriganaServerTest, KeptAliveConnectionsServeManyRequestsThenIdleOut) {
  HttpServerLimits limits;
  // The 50 requests follow each other without a pause, so this short time-out should matter only
  // once the test stops sending.
  limits.idle_timeout = milliseconds(500);
  RunningServer server(kServerMaxSentenceBytes, limits);
  RawConnection connection(server.port());
  const std::string want = Engine()->Answer("漢字", "");
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(connection.Send(V1Request("漢字")));
    const std::string answer = connection.ReadAnswer();
    ASSERT_EQ(RawConnection::Status(answer), 200) << "request " << i;
    EXPECT_NE(answer.find(want), std::string::npos);
  }
  // Both requests leave in one write, and the answers must come back in the order of the requests:
  // 漢字 first, then 東京.
  ASSERT_TRUE(connection.Send(V1Request("漢字") + V1Request("東京")));
  EXPECT_NE(connection.ReadAnswer().find(want), std::string::npos);
  EXPECT_NE(connection.ReadAnswer().find(Engine()->Answer("東京", "")), std::string::npos);
  EXPECT_TRUE(connection.ClosedWithin(seconds(3)));

  RawConnection closing(server.port());
  ASSERT_TRUE(closing.Send(V1Request("漢字", false)));
  EXPECT_NE(closing.ReadAnswer().find("Connection: close"), std::string::npos);
  // 300 ms is less than the idle time-out of 500 ms, so this close must come from the request's
  // own wish and not from idling.
  EXPECT_TRUE(closing.ClosedWithin(milliseconds(300)));
}

// At the connection bound a new client takes the place of the longest-idle kept-alive one.
TEST(FuriganaServerTest, AtTheConnectionBoundIdleConnectionsMakeRoom) {
  HttpServerLimits limits;
  limits.max_connections = 8;
  RunningServer server(kServerMaxSentenceBytes, limits);
  std::vector<std::unique_ptr<RawConnection>> idle;
  // Reading each answer to its end matters: it leaves all eight connections idle, and so open to
  // being replaced, before the ninth arrives.
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(idle.back()->Send(V1Request("漢字")));
    ASSERT_EQ(RawConnection::Status(idle.back()->ReadAnswer()), 200);
  }
  RawConnection fresh(server.port());
  ASSERT_TRUE(fresh.Send(V1Request("漢字")));
  EXPECT_EQ(RawConnection::Status(fresh.ReadAnswer()), 200);
  // Leaves time for the close to reach the client's side before the connections are looked at.
  std::this_thread::sleep_for(milliseconds(200));
  int closed = 0;
  for (auto& connection : idle) closed += connection->ClosedWithin(milliseconds(20)) ? 1 : 0;
  // One newcomer needs one place, so exactly one connection may go. The count does not tell which
  // of them it was.
  EXPECT_EQ(closed, 1);
}

// Stopping used to drop the requests that waited for a worker.
TEST(FuriganaServerTest, StopAnswersEveryRequestTakenAndClosesIdleConnections) {
  HttpServerLimits limits;
  // Longer than the 100 ms after which `late` sends its next request, and shorter than the 3 s in
  // which `idle` must be closed.
  limits.drain_idle_grace = milliseconds(500);
  auto server = std::make_unique<RunningServer>(kServerMaxSentenceBytes, limits, 2);
  std::string sentence;
  // Twelve characters of 3 bytes, 1500 times, make 54000 bytes: enough to keep the engine busy,
  // yet under the limit of 65536.
  for (int i = 0; i < 1500; ++i) sentence += "東京の大学で漢字を学ぶ。";
  RawConnection idle(server->port()), late(server->port());
  for (RawConnection* connection : {&idle, &late}) {
    ASSERT_TRUE(connection->Send(V1Request("漢字")));
    ASSERT_EQ(RawConnection::Status(connection->ReadAnswer()), 200);
  }
  std::vector<std::unique_ptr<RawConnection>> busy;
  // Twelve long requests for two event loops, so that most of them are still waiting when the stop
  // begins.
  for (int i = 0; i < 12; ++i) {
    busy.push_back(std::make_unique<RawConnection>(server->port()));
    ASSERT_TRUE(busy.back()->Send(V1Request(sentence)));
  }

  // The stop waits for the drain, so it needs a thread of its own while this one goes on sending
  // and reading.
  std::thread stopper([&] { server->Stop(seconds(20)); });
  // A kept-alive connection's next request within the drain's idle grace is still answered.
  std::this_thread::sleep_for(milliseconds(100));
  ASSERT_TRUE(late.Send(V1Request("漢字")));
  const std::string last = late.ReadAnswer(seconds(20));
  EXPECT_EQ(RawConnection::Status(last), 200);
  // The answer has to tell the client that no further request will be taken on this connection.
  EXPECT_NE(last.find("Connection: close"), std::string::npos);
  EXPECT_TRUE(idle.ClosedWithin(seconds(3)));
  for (size_t i = 0; i < busy.size(); ++i) {
    // The answers wait in the sockets, so reading them in the order of sending works whatever
    // order the server finished them in.
    const std::string answer = busy[i]->ReadAnswer(seconds(20));
    EXPECT_EQ(RawConnection::Status(answer), 200) << "request " << i;
  }
  stopper.join();
  // Once the stop has returned, nothing may listen on the port any more.
  RawConnection after(server->port());
  EXPECT_FALSE(after.connected());
}

// What is left when the drain time runs out is closed, and the server ends.
TEST(FuriganaServerTest, StopEndsWithinTheDrainTime) {
  RunningServer server;
  RawConnection slow(server.port());
  // The headers are never finished, so there is no request to answer and only the end of the drain
  // time can release this connection.
  ASSERT_TRUE(slow.Send("POST " + kPath + " HTTP/1.1\r\nHost: x\r\n"));
  // Gives the server time to accept the connection and read these bytes, so that the stop really
  // finds a request under way.
  std::this_thread::sleep_for(milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  // Called on this thread, so the time measured is that of the whole stop: about 300 ms, with up
  // to 2 s allowed.
  server.Stop(milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(2));
  EXPECT_TRUE(slow.ClosedWithin(seconds(1)));
}

TEST(FuriganaServerTest, ManyClientsAtOnce) {
  RunningServer server;
  std::string want = Engine()->Answer("東京タワーに上る", "");
  std::vector<std::thread> clients;
  // Each thread writes to its own element only, so no lock is needed; the values are read after
  // the joins. With std::vector<bool> this would not hold, as its elements share bytes.
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      httplib::Client client = server.Client();
      for (int n = 0; n < 20; ++n) {
        auto res = client.Post(kPath, httplib::Params{{"sentence", "東京タワーに上る"}});
        // The body is compared as well, which would show answers mixed up between threads and not
        // just failed requests.
        if (res && res->status == 200 && res->body == want) ++good[t];
      }
    });
  }
  for (std::thread& c : clients) c.join();
  for (int g : good) EXPECT_EQ(g, 20);
}

TEST(FuriganaServerTest, PortInUseIsRefused) {
  RunningServer first;
  // This server is never run: binding alone has to report that the port is taken.
  FuriganaServer second(Engine(), kServerMaxSentenceBytes, 1);
  const Result<int> bound = second.Bind({"127.0.0.1", first.port()});
  EXPECT_FALSE(bound);
  // The system's own text is expected, so the test does not depend on how a platform words it.
  EXPECT_EQ(bound.description(), std::strerror(EADDRINUSE));
}

// The program refuses an address it cannot listen on with the reason, and a failing status.
TEST(FuriganaServerTest, ProgramSaysWhyItCannotListen) {
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in address{};
  // The port stays 0 from the initialiser, so the system picks a free one and getsockname() below
  // reads it back. The socket is held open until the end, which keeps the port taken while the
  // program tries it.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size), 0);
  // The port is stored in network byte order and must be converted before it is printed.
  const std::string in_use = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  struct Case {
    std::string listen;
    std::string reason;
  } cases[] = {
      {in_use, std::strerror(EADDRINUSE)},
      {"localhost:0", "not an IP address (such as 127.0.0.1 or ::1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listen);
    try {
      // A program that ends with a failing status shows up here as a BridgeError, whose text holds
      // the status and what the program printed. Getting past this call is therefore the failure.
      ProcessScriptRunner(SORANE_SERVER_BINARY).Run("--listen", {c.listen});
      ADD_FAILURE() << "the server started";
    } catch (const BridgeError& e) {
      EXPECT_STREQ(e.what(), ("the script --listen failed with exit status 2: sorane-server: "
                              "cannot listen on " +
                              c.listen + ": " + c.reason)
                                 .c_str());
    }
  }
  ::close(taken);
}

TEST(FuriganaServerTest, ListenAddresses) {
  auto v4 = ParseListenAddress("127.0.0.1:50505");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->host, "127.0.0.1");
  EXPECT_EQ(v4->port, 50505);
  // An IPv6 address needs brackets, as its own colons could not be told from the one before the
  // port; "::1:80" is refused below for that reason. The brackets are not part of the host.
  auto v6 = ParseListenAddress("[::1]:0");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "::1");
  EXPECT_EQ(v6->port, 0);
  // Also refused are a missing host or port, an empty pair of brackets, a port that is no number,
  // and 65536, one more than the highest port.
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
    ServerProgram program({});
    ASSERT_GT(program.port(), 0);
    httplib::Client client("127.0.0.1", program.port());
    // A full request first proves that the program is serving before the signal is sent.
    auto res = client.Post(kPath, httplib::Params{{"sentence", "漢字"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    program.Signal(sig);
    // Status 0 means that the program handled the signal and ended by itself; a process killed by
    // the signal would have no such exit status.
    EXPECT_EQ(program.Wait(seconds(10)), 0);
  }
}

TEST(FuriganaServerTest, ProgramSaysItsVersion) {
  EXPECT_TRUE(std::regex_match(std::string(ServerVersion()), std::regex(R"(\d+\.\d+\.\d+)")));
  EXPECT_EQ(ProcessScriptRunner(SORANE_SERVER_BINARY).Run("--version", {}),
            "sorane-server " + std::string(ServerVersion()));
}

// One line when it starts (the time, the address, the version, the dictionary, the threads)
// and one when it stops (what the drain answered and closed).
TEST(FuriganaServerTest, ProgramSaysWhenItStartsAndStops) {
  ServerProgram program({"--threads", "3"});
  ASSERT_GT(program.port(), 0);
  const auto& engine = *sorane::testing::SharedEngine();
  const std::string ts = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";
  EXPECT_TRUE(std::regex_match(
      program.start_line(),
      std::regex(ts + " sorane-server: listening on http://127\\.0\\.0\\.1:" +
                 std::to_string(program.port()) + "/FuriganaService/V1/furigana \\(version " +
                 ServerVersion() + ", dictionary .+ \\(" + engine.layout().name +
                 "\\).*, 3 threads\\)\n")))
      << program.start_line();
  EXPECT_NE(program.start_line().find("dictionary " + engine.dictionary_dir()), std::string::npos);
  RawConnection kept(program.port());
  ASSERT_TRUE(kept.Send(V1Request("漢字")));
  ASSERT_EQ(RawConnection::Status(kept.ReadAnswer()), 200);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(seconds(10)), 0);
  EXPECT_TRUE(std::regex_match(program.NextLine(),
                               std::regex(ts + " sorane-server: stopped; the drain answered 0 "
                                               "requests and closed 1 connection \\(0 cut off "
                                               "when the drain time ran out\\)\n")));
}

// A FIFO put in the reading dictionary's place used to block a loop in open(): requests on
// that loop timed out, and the drain after SIGTERM overran its bound. The file is looked at
// off the loops, and only a regular file is read.
TEST(FuriganaServerTest, AFifoInTheDictionarysPlaceHoldsUpNothing) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("sorane-server-fifo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string readings = (folder / "readings.tsv").string();
  std::ofstream(readings) << "一美\tかずみ\n";
  ServerProgram program({"--readings", readings, "--threads", "2", "--drain-seconds", "2"});
  ASSERT_GT(program.port(), 0);
  std::filesystem::remove(readings);
  ASSERT_EQ(::mkfifo(readings.c_str(), 0600), 0);
  const std::string want = Engine()->Answer(
      "一美さん", "", FixedReadingsOf(UserReadings::Parse("一美\tかずみ\n"), "一美さん"));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    RawConnection connection(program.port());
    ASSERT_TRUE(connection.Send(V1Request("一美さん", false)));
    const std::string answer = connection.ReadAnswer(seconds(3));
    EXPECT_EQ(RawConnection::Status(answer), 200);
    EXPECT_NE(answer.find(want), std::string::npos);  // the dictionary read before stays
    if (i % 5 == 4) std::this_thread::sleep_for(milliseconds(400));  // past a look
  }
  const auto signalled = std::chrono::steady_clock::now();
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(seconds(10)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, seconds(5));
  std::filesystem::remove_all(folder);
}

// On SIGTERM the program answers every request it has taken, then exits: 30 requests waiting
// for its one worker used to get nothing.
TEST(FuriganaServerTest, ProgramAnswersWhatItTookOnSigterm) {
  // With a single thread the 30 requests have to queue, and the drain time is set long enough to
  // work through all of them.
  ServerProgram program({"--threads", "1", "--drain-seconds", "30"});
  ASSERT_GT(program.port(), 0);
  std::string sentence;
  // 36 bytes 500 times make 18000 bytes, so each request costs noticeable time without nearing the
  // sentence limit.
  for (int i = 0; i < 500; ++i) sentence += "東京の大学で漢字を学ぶ。";
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 30; ++i) {
    clients.push_back(std::make_unique<RawConnection>(program.port()));
    ASSERT_TRUE(clients.back()->Send(V1Request(sentence)));
  }
  // Lets the program take in the requests just sent: only those it has taken are promised an
  // answer after the signal.
  std::this_thread::sleep_for(milliseconds(50));
  program.Signal(SIGTERM);
  // Failures are counted instead of ending the test at the first one, so the result tells how many
  // requests were lost.
  int answered = 0;
  for (auto& client : clients) {
    if (RawConnection::Status(client->ReadAnswer(seconds(30))) == 200) ++answered;
  }
  EXPECT_EQ(answered, 30);
  EXPECT_EQ(program.Wait(seconds(30)), 0);
}

}  // namespace
}  // namespace sorane

namespace sorane {
namespace {

using sorane::testing::RawConnection;
using sorane::testing::RunningServer;
using std::chrono::seconds;
using Json = nlohmann::json;

// Gives the body and stores the HTTP status. Without any response the status is 0, which no HTTP
// answer has, and the body is empty.
std::string PostJson(RunningServer& server, const std::string& body, int* status) {
  httplib::Client client = server.Client();
  auto res = client.Post(std::string(kFuriganaV2Path), body, "application/json");
  *status = res ? res->status : 0;
  return res ? res->body : "";
}

// The words of a V1 answer document as V2 JSON words, for comparing the two endpoints.
Json V2WordsOfV1(const std::string& xml) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  std::function<Json(const pugi::xml_node&)> word = [&](const pugi::xml_node& node) {
    Json out;
    out["surface"] = node.child_value("Surface");
    if (node.child("Furigana")) {
      out["furigana"] = node.child_value("Furigana");
      out["roman"] = node.child_value("Roman");
    }
    if (const pugi::xml_node parts = node.child("SubWordList")) {
      out["subword"] = Json::array();
      for (const pugi::xml_node& part : parts.children("SubWord")) out["subword"].push_back(word(part));
    }
    return out;
  };
  Json words = Json::array();
  for (const pugi::xml_node& node :
       document.document_element().child("Result").child("WordList").children("Word")) {
    words.push_back(word(node));
  }
  return words;
}

TEST(FuriganaServerV2Test, AnswersTheSameWordsAsV1InJson) {
  RunningServer server;
  for (const char* sentence :
       {"漢字を読む", "交じり合う東京タワー、ＡＢＣ", "/漢/字", "a\x01<&>\t𠮟る", "\xff\xfe不正"}) {
    SCOPED_TRACE(sentence);
    int status = 0;
    const std::string body = PostJson(server, EncodeV2Request("q-1", sentence, "3"), &status);
    EXPECT_EQ(status, 200);
    const Json answer = Json::parse(body, nullptr, false);
    ASSERT_FALSE(answer.is_discarded()) << body;
    EXPECT_EQ(answer["id"], "q-1");
    auto v1 = server.Client().Post(kPath, httplib::Params{{"sentence", sentence}, {"grade", "3"}});
    ASSERT_TRUE(v1);
    EXPECT_EQ(answer["result"]["word"], V2WordsOfV1(v1->body));
  }
}

TEST(FuriganaServerV2Test, BadJsonRpcGetsAJsonRpcErrorWith400) {
  // The low limit lets 101 letters be a sentence that is too long. It is not the body limit that
  // refuses it, since that is 100 * 3 + 4096 = 4396 bytes.
  RunningServer server(100);
  struct Case {
    const char* name;
    std::string body;
    int code;
  } cases[] = {
      {"not JSON", "sentence=漢字", kJsonRpcParseError},
      {"other method", R"({"id": 1, "jsonrpc": "2.0", "method": "m", "params": {"q": "a"}})",
       kJsonRpcMethodNotFound},
      {"sentence too long", EncodeV2Request("1", std::string(101, 'a'), ""), kJsonRpcInvalidParams},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    const Json answer = Json::parse(PostJson(server, c.body, &status), nullptr, false);
    EXPECT_EQ(status, 400);
    // Has to stop the test here: a body that did not parse is no object, and the lookups below
    // need one.
    ASSERT_TRUE(answer.is_object());
    EXPECT_EQ(answer["jsonrpc"], "2.0");
    // The HTTP status is 400 in every case, so the code is what tells a client the kind of
    // mistake.
    EXPECT_EQ(answer["error"]["code"], c.code);
  }
  auto get = server.Client().Get(std::string(kFuriganaV2Path));
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
}

// A V2 request the server refuses before reading it (too long, a header too long) used to be
// answered with a V1 XML error; V2 errors are always JSON-RPC.
TEST(FuriganaServerV2Test, RefusalsBeforeTheBodyIsReadAreJsonRpcToo) {
  RunningServer server(100);
  const std::string v2(kFuriganaV2Path);
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"body too long", "POST " + v2 + " HTTP/1.1\r\nHost: x\r\nContent-Length: 999999\r\n\r\n", 413},
      {"header too long",
       "POST " + v2 + " HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(70000, 'a') + "\r\n\r\n", 431},
      {"bad Content-Length", "POST " + v2 + " HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server.port());
    connection.Send(c.request);
    const std::string answer = connection.ReadAnswer();
    EXPECT_EQ(RawConnection::Status(answer), c.status) << answer.substr(0, 300);
    const Json error = Json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(error.is_object()) << answer.substr(0, 300);
    EXPECT_EQ(error["jsonrpc"], "2.0");
    EXPECT_EQ(error["error"]["code"], kJsonRpcInvalidRequest);
    EXPECT_TRUE(error["id"].is_null());
    EXPECT_NE(answer.find("Content-Type: application/json"), std::string::npos);
  }
}

// An integer id too large for a double came back as 1.2345678901234568e+29.
TEST(FuriganaServerV2Test, AnIdComesBackAsItWasWritten) {
  RunningServer server;
  int status = 0;
  const std::string body = PostJson(
      server,
      R"({"id": 123456789012345678901234567890, "jsonrpc": "2.0",
          "method": "jlp.furiganaservice.furigana", "params": {"q": "漢字"}})",
      &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(body.rfind("{\"id\":123456789012345678901234567890,", 0), 0u) << body;
}

// U+FFFE and U+FFFF used to come back in a V1 answer as &#65534; and &#65535;, which no XML
// reader may take. The V1 endpoint refuses such a sentence; V2's JSON carries it.
TEST(FuriganaServerTest, SentencesWithXmlNonCharactersAreRefusedByV1) {
  RunningServer server;
  httplib::Client client = server.Client();
  for (const char* sentence : {"漢字\xEF\xBF\xBE", "\xEF\xBF\xBF読む"}) {
    SCOPED_TRACE(sentence);
    auto res = client.Post(kPath, httplib::Params{{"sentence", sentence}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_EQ(res->body, RenderError("the sentence holds U+FFFE or U+FFFF, which an XML answer "
                                     "cannot carry"));
    int status = 0;
    const Json answer =
        Json::parse(PostJson(server, EncodeV2Request("1", sentence, ""), &status), nullptr, false);
    EXPECT_EQ(status, 200);
    std::string spelt;
    for (const Json& word : answer["result"]["word"]) spelt += word["surface"].get<std::string>();
    EXPECT_EQ(spelt, sentence);
  }
  auto fine = client.Post(kPath, httplib::Params{{"sentence", "\xEF\xBF\xBD漢字"}});  // U+FFFD
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->status, 200);
}

TEST(FuriganaServerHealthTest, HealthzAndMetrics) {
  RunningServer server;
  httplib::Client client = server.Client();
  auto health = client.Get(std::string(kHealthPath));
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok\n");
  ASSERT_TRUE(client.Post(std::string(kFuriganaV1Path), httplib::Params{{"sentence", "漢字"}}));
  ASSERT_TRUE(client.Post(std::string(kFuriganaV1Path), httplib::Params{{"grade", "9"}}));
  ASSERT_TRUE(client.Get("/elsewhere"));
  auto metrics = client.Get(std::string(kMetricsPath));
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->get_header_value("Content-Type").find("text/plain; version=0.0.4"),
            std::string::npos);
  for (const char* line : {
           "sorane_requests_total{endpoint=\"healthz\",status=\"200\"} 1\n",
           "sorane_requests_total{endpoint=\"v1\",status=\"200\"} 1\n",
           "sorane_requests_total{endpoint=\"v1\",status=\"400\"} 1\n",
           "sorane_requests_total{endpoint=\"other\",status=\"404\"} 1\n",
           "sorane_request_duration_seconds_count 4\n",
           "sorane_requests_in_flight 1\n",  // this request
           "sorane_engine_workers_busy 0\n",
           "sorane_engine_workers 16\n",
       }) {
    EXPECT_NE(metrics->body.find(line), std::string::npos) << line << metrics->body;
  }
  const auto& engine = *sorane::testing::SharedEngine();
  for (const std::string& line : {
           "sorane_build_info{version=\"" + std::string(ServerVersion()) + "\"} 1\n",
           "sorane_dictionary_info{dictionary=\"" + engine.dictionary_dir() + "\",kind=\"" +
               engine.layout().name + "\",compounds=\"" + engine.compound_dictionary_dir() +
               "\"} 1\n",
       }) {
    EXPECT_NE(metrics->body.find(line), std::string::npos) << line << metrics->body;
  }
}

// The access log has one line per request: the time (RFC 3339, UTC), the request's id (also
// sent back as X-Request-Id), the client, the method, the endpoint, the status, the size and
// the time taken; never the sentence, the application ID or what a client put in an unknown
// path.
TEST(FuriganaServerHealthTest, AccessLogLinesCarryTimeAndIdAndHoldNoSecret) {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<std::string> ids;
  {
    RunningServer server;
    server.server().set_access_log([&](const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    });
    httplib::Client client = server.Client();
    auto post = client.Post(std::string(kFuriganaV1Path),
                            httplib::Params{{"appid", "secret-appid"}, {"sentence", "秘密の文"}});
    ASSERT_TRUE(post);
    ids.push_back(post->get_header_value("X-Request-Id"));
    auto get = client.Get(std::string(kFuriganaV1Path) + "?appid=secret-appid&sentence=x");
    ASSERT_TRUE(get);
    ids.push_back(get->get_header_value("X-Request-Id"));
    httplib::Headers agent = {{"User-Agent", "Yahoo AppID: secret-appid"}};
    auto v2 = client.Post(std::string(kFuriganaV2Path), agent, EncodeV2Request("1", "秘密の文", ""),
                          "application/json");
    ASSERT_TRUE(v2);
    ids.push_back(v2->get_header_value("X-Request-Id"));
    auto other = client.Get("/secret-appid");
    ASSERT_TRUE(other);
    ids.push_back(other->get_header_value("X-Request-Id"));
  }
  std::lock_guard lock(mutex);
  ASSERT_EQ(lines.size(), 4u);
  const std::regex shape(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z id=(\S+) 127\.0\.0\.1:\d+ (GET|POST) (\S+) (\d+) \d+ \d+\.\d{3}ms)");
  const char* endpoints[] = {"/FuriganaService/V1/furigana", "/FuriganaService/V1/furigana",
                             "/FuriganaService/V2/furigana", "(other)"};
  const char* statuses[] = {"200", "200", "200", "404"};
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[i], parts, shape));
    EXPECT_EQ(parts[1], ids[i]);
    EXPECT_EQ(parts[3], endpoints[i]);
    EXPECT_EQ(parts[4], statuses[i]);
    EXPECT_EQ(lines[i].find("secret"), std::string::npos);
    EXPECT_EQ(lines[i].find("秘密"), std::string::npos);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

// A 3,000-character method filled the line, and status, size and time fell out of it. Each
// field is cut to its bound, never the line.
TEST(FuriganaServerHealthTest, ALongMethodIsCutNotTheLine) {
  std::mutex mutex;
  std::vector<std::string> lines;
  RunningServer server;
  server.server().set_access_log([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  RawConnection connection(server.port());
  const std::string method(3000, 'M');
  ASSERT_TRUE(connection.Send(method + " " + kPath + " HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(RawConnection::Status(connection.ReadAnswer()), 405);
  server.Stop();
  std::lock_guard lock(mutex);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" " + method.substr(0, kLoggedMethodBytes) + "... " + kPath + " 405 "),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"( 405 \d+ \d+\.\d{3}ms$)"))) << lines[0];
}

// What sorane-ruby prints for the sample document through this server's V2 endpoint is what
// it prints through V1.
TEST(FuriganaServerV2Test, SoraneRubyGivesTheSameOutputOverV1AndV2) {
  RunningServer server;
  // Must be set in the test's environment, as the sample document is found through it.
  const char* source = std::getenv("SORANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  auto run = [&](const std::string& service) {
    // mkdtemp() writes the chosen name over the X's, so this has to be an array and not a pointer
    // to a literal.
    char prefs[] = "/tmp/sorane-v2-test-XXXXXX";
    EXPECT_NE(mkdtemp(prefs), nullptr);
    // Each run gets its own empty settings folder, so nothing kept by the first run can reach the
    // second. Removing the application ID and bypassing any proxy for loopback keep the caller's
    // environment from changing the result.
    const std::string command = std::string("env -u SORANE_APPID SORANE_PREFS_DIR=") + prefs +
                                " no_proxy=127.0.0.1 " SORANE_RUBY_BINARY " --service " + service +
                                " " + source + "/examples/sample.txt 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The pipe is read to its end before it is closed, so the program cannot be stopped by a full
    // pipe. A pipe that never opened gives -1 and fails like a bad exit status.
    const int status = pipe ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << service;
    std::filesystem::remove_all(prefs);
    return out;
  };
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string v1 = run(base);
  // The two runs differ only in the service address: with the V2 path added the front end must
  // speak JSON, without it V1.
  const std::string v2 = run(base + std::string(kFuriganaV2Path));
  // Makes sure that there is text with readings, since two empty outputs would be equal too.
  EXPECT_NE(v1.find("《"), std::string::npos) << v1;
  EXPECT_EQ(v1, v2);
}

}  // namespace
}  // namespace sorane
