#include "server/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/server_testing.h"

namespace sorane {
namespace {

using sorane::testing::RawConnection;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A gate that handlers wait at until the test opens it.
class Gate {
 public:
  // Waits until opened; counts those waiting.
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // True once `n` handlers wait, within ten seconds.
  bool AwaitWaiting(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, seconds(10), [&] { return waiting_ >= n; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// An HttpServer on a free loopback port: GET /wait waits at the gate, GET /big answers
// `big_bytes` bytes, GET /spin works `spin` long, GET /count counts; any other path answers
// "done". Every request goes to the workers, however small, unless `on_loops`.
class TestServer {
 public:
  explicit TestServer(HttpServerLimits limits = {}, size_t threads = 2, bool on_loops = false)
      : http_([this](const HttpRequest& request) { return Handle(request); },
              [](int status, const std::string& message, const std::string&) {
                return HttpResponse{status, "text/plain", message, {}};
              },
              Shortened(limits, on_loops), threads) {
    const Result<int> bound = http_.Bind({"127.0.0.1", 0});
    EXPECT_TRUE(bound) << bound.description();
    port_ = bound ? *bound : 0;
    runner_ = std::thread([this] { http_.Run(); });
    while (!http_.IsRunning()) std::this_thread::sleep_for(milliseconds(1));
  }
  ~TestServer() {
    gate.Open();
    Stop();
  }
  void Stop(milliseconds drain = seconds(5)) {
    if (!runner_.joinable()) return;
    http_.Stop(drain);
    runner_.join();
  }
  int port() const { return port_; }
  HttpServer& http() { return http_; }

  Gate gate;
  // More than the system buffers for one connection (at most 4 MiB here), so that a client that
  // does not read leaves most of its answer held by the server.
  size_t big_bytes = 6 << 20;
  milliseconds spin{100};
  std::atomic<int> counted{0};

 private:
  // A drain lets idle connections go soon.
  static HttpServerLimits Shortened(HttpServerLimits limits, bool on_loops) {
    limits.drain_idle_grace = milliseconds(100);
    if (!on_loops) limits.max_bytes_answered_on_loop = 0;
    return limits;
  }
  HttpResponse Handle(const HttpRequest& request) {
    if (request.path == "/wait") gate.Wait();
    if (request.path == "/big") return {200, "text/plain", std::string(big_bytes, 'a'), {}};
    if (request.path == "/spin") {
      const auto end = std::chrono::steady_clock::now() + spin;
      while (std::chrono::steady_clock::now() < end) {
      }
    }
    if (request.path == "/count") ++counted;
    return HttpResponse{200, "text/plain", "done\n", {}};
  }

  HttpServer http_;
  int port_ = 0;
  std::thread runner_;
};

std::string Get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

// The answers are worked out on workers, not on the connections' loops: an answer that takes
// long holds up no other connection, whichever loop it is on.
TEST(HttpServerTest, ALongAnswerHoldsUpNoOtherConnection) {
  TestServer server({}, 2);
  RawConnection long_one(server.port()), quick(server.port());
  ASSERT_TRUE(long_one.Send(Get("/wait")));
  ASSERT_TRUE(server.gate.AwaitWaiting(1));
  ASSERT_TRUE(quick.Send(Get("/quick")));
  EXPECT_EQ(RawConnection::Status(quick.ReadAnswer(seconds(5))), 200);
  server.gate.Open();
  EXPECT_EQ(RawConnection::Status(long_one.ReadAnswer(seconds(5))), 200);
}

// A connection that keeps the engine busy waits behind its own requests: a new client's
// request goes ahead of its next one. With one loop and one worker, the new client used to
// wait for every request that connection had sent before it.
TEST(HttpServerTest, ACostlyConnectionWaitsBehindItsOwnRequests) {
  TestServer server({}, 1);
  RawConnection heavy(server.port()), light(server.port());
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> heavy_answers;
  ASSERT_TRUE(heavy.Send(Get("/spin") + Get("/wait") + Get("/spin")));
  ASSERT_EQ(RawConnection::Status(heavy.ReadAnswer(seconds(10))), 200);
  // The second holds the one worker at the gate, the third waits behind it; the light request
  // comes meanwhile, and nothing is answered until the gate opens, however busy the machine.
  ASSERT_TRUE(server.gate.AwaitWaiting(1));
  ASSERT_TRUE(light.Send(Get("/light")));
  std::this_thread::sleep_for(milliseconds(300));
  server.gate.Open();
  std::thread reader([&] {
    for (int i = 0; i < 2; ++i) {
      if (RawConnection::Status(heavy.ReadAnswer(seconds(10))) == 200)
        heavy_answers.push_back(Clock::now());
    }
  });
  ASSERT_EQ(RawConnection::Status(light.ReadAnswer(seconds(10))), 200);
  const Clock::time_point light_answered = Clock::now();
  reader.join();
  ASSERT_EQ(heavy_answers.size(), 2u);
  EXPECT_LT(light_answered, heavy_answers[1]);
}

// At the bound a connection to replace is chosen on the accepting thread but closed on its
// own loop only if it is still as it was, and has no request waiting unread: one idle when
// chosen that has received a request meanwhile used to be closed with its request unanswered.
// So it goes whether the loop is free (the request on a worker) or busy itself (the request
// answered on the loop, which reads the next one only after).
TEST(HttpServerTest, AConnectionChosenToMakeRoomIsClosedOnlyIfStillIdle) {
  for (bool on_loops : {false, true}) {
    SCOPED_TRACE(on_loops ? "answered on the loop" : "answered on a worker");
    HttpServerLimits limits;
    limits.max_connections = 2;
    TestServer server(limits, 1, on_loops);
    RawConnection kept(server.port());
    ASSERT_TRUE(kept.Send(Get("/first")));
    ASSERT_EQ(RawConnection::Status(kept.ReadAnswer()), 200);
    RawConnection busy(server.port());
    ASSERT_TRUE(busy.Send(Get("/wait")));
    ASSERT_TRUE(server.gate.AwaitWaiting(1));
    // The kept-alive connection sends its next request while the one worker (or the one loop)
    // waits.
    ASSERT_TRUE(kept.Send(Get("/second")));
    std::this_thread::sleep_for(milliseconds(100));
    RawConnection newcomer(server.port());
    newcomer.Send(Get("/third"));
    std::this_thread::sleep_for(milliseconds(100));
    server.gate.Open();
    EXPECT_EQ(RawConnection::Status(kept.ReadAnswer(seconds(5))), 200);
    EXPECT_EQ(RawConnection::Status(busy.ReadAnswer(seconds(5))), 200);
  }
}

// A full table used to lock every new client out once each connection had begun a request,
// however slowly it went on. At the bound the slowest request (fewest bytes a second, at least
// a second old) makes room.
TEST(HttpServerTest, AtTheBoundTheSlowestRequestMakesRoom) {
  HttpServerLimits limits;
  limits.max_connections = 8;
  limits.max_connections_per_address = 0;
  TestServer server(limits);
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 7; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(slow.back()->Send("G"));
  }
  RawConnection steady(server.port());
  ASSERT_TRUE(steady.Send("GET /steady HTTP/1.1\r\nHost: x\r\nX-A: 1\r\nX-B: 2\r\n"));
  std::this_thread::sleep_for(milliseconds(1200));
  RawConnection fresh(server.port());
  ASSERT_TRUE(fresh.Send(Get("/fresh")));
  EXPECT_EQ(RawConnection::Status(fresh.ReadAnswer(seconds(5))), 200);
  int closed = 0;
  for (auto& connection : slow) closed += connection->ClosedWithin(milliseconds(50)) ? 1 : 0;
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(steady.ClosedWithin(milliseconds(50)));
  // A request younger than a second is never taken for slow: with none old enough and none
  // idle, a new connection is closed.
  HttpServerLimits tight;
  tight.max_connections = 2;
  tight.max_connections_per_address = 0;
  TestServer young(tight);
  RawConnection a(young.port()), b(young.port());
  ASSERT_TRUE(a.Send("G"));
  ASSERT_TRUE(b.Send("G"));
  std::this_thread::sleep_for(milliseconds(100));
  RawConnection refused(young.port());
  refused.Send(Get("/x"));
  EXPECT_TRUE(refused.ClosedWithin(seconds(5)));
  EXPECT_FALSE(a.ClosedWithin(milliseconds(50)));
  EXPECT_FALSE(b.ClosedWithin(milliseconds(50)));
}

// One client address holds at most its bound of connections: at it, a new one from that
// address takes the place of one of the address's own (idle, else slow), or is closed, while
// other addresses are served.
TEST(HttpServerTest, OneAddressHoldsAtMostItsBoundOfConnections) {
  HttpServerLimits limits;
  limits.max_connections_per_address = 3;
  TestServer server(limits);
  std::vector<std::unique_ptr<RawConnection>> hog;
  for (int i = 0; i < 3; ++i) {
    hog.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.2"));
    ASSERT_TRUE(hog.back()->connected());
    ASSERT_TRUE(hog.back()->Send("G"));
  }
  std::this_thread::sleep_for(milliseconds(100));
  // None idle, none a second old: refused.
  RawConnection fourth(server.port(), "127.0.0.2");
  fourth.Send(Get("/x"));
  EXPECT_TRUE(fourth.ClosedWithin(seconds(5)));
  RawConnection other(server.port());
  ASSERT_TRUE(other.Send(Get("/other")));
  EXPECT_EQ(RawConnection::Status(other.ReadAnswer()), 200);
  for (auto& connection : hog) EXPECT_FALSE(connection->ClosedWithin(milliseconds(20)));
  // A second on, the slowest of them makes room.
  std::this_thread::sleep_for(milliseconds(1100));
  RawConnection fifth(server.port(), "127.0.0.2");
  ASSERT_TRUE(fifth.Send(Get("/fifth")));
  EXPECT_EQ(RawConnection::Status(fifth.ReadAnswer()), 200);
  int closed = 0;
  for (auto& connection : hog) closed += connection->ClosedWithin(milliseconds(50)) ? 1 : 0;
  EXPECT_EQ(closed, 1);

  std::vector<std::unique_ptr<RawConnection>> kept;
  for (int i = 0; i < 3; ++i) {
    kept.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.3"));
    ASSERT_TRUE(kept.back()->Send(Get("/kept")));
    ASSERT_EQ(RawConnection::Status(kept.back()->ReadAnswer()), 200);
  }
  RawConnection newcomer(server.port(), "127.0.0.3");
  ASSERT_TRUE(newcomer.Send(Get("/new")));
  EXPECT_EQ(RawConnection::Status(newcomer.ReadAnswer()), 200);
  EXPECT_TRUE(kept[0]->ClosedWithin(seconds(5)));  // idle the longest
  EXPECT_FALSE(kept[2]->ClosedWithin(milliseconds(20)));
}

// Answers made for clients that do not read them used to be held without bound (2,000 such
// clients took the server to 3.8 GB). The bytes held are bounded across all connections: past
// the bound the answer stalled longest is let go, its connection closed.
TEST(HttpServerTest, AnswersHeldForClientsThatDoNotReadAreBounded) {
  HttpServerLimits limits;
  limits.max_answer_bytes = 8 << 20;  // one answer held, not two
  TestServer server(limits);
  auto held_at_least = [&](size_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (server.http().answer_bytes_held() < bytes && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(5));
    return server.http().answer_bytes_held() >= bytes;
  };
  RawConnection first(server.port(), nullptr, 4096);
  ASSERT_TRUE(first.Send(Get("/big")));
  ASSERT_TRUE(held_at_least(server.big_bytes));
  // The second answer would pass the bound: the first, stalled longer, goes. The second
  // client's next request waits until it has taken its answer.
  RawConnection second(server.port(), nullptr, 4096);
  ASSERT_TRUE(second.Send(Get("/big") + Get("/count")));
  EXPECT_TRUE(first.ClosedWithin(seconds(5)));
  EXPECT_LE(server.http().answer_bytes_held(), limits.max_answer_bytes);
  RawConnection normal(server.port());
  ASSERT_TRUE(normal.Send(Get("/small")));
  EXPECT_EQ(RawConnection::Status(normal.ReadAnswer()), 200);
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(server.counted, 0);
  const std::string big = second.ReadAnswer(seconds(10));
  EXPECT_EQ(RawConnection::Status(big), 200);
  EXPECT_GE(big.size(), server.big_bytes);
  EXPECT_EQ(RawConnection::Status(second.ReadAnswer(seconds(5))), 200);
  EXPECT_EQ(server.counted, 1);
}

// What the drain did, for the line the server says when it stops: the requests it answered
// after Stop(), and the connections it closed, those it cut off at the end among them.
TEST(HttpServerTest, TheDrainReportsWhatItAnsweredAndClosed) {
  {
    TestServer server({}, 3);
    std::vector<std::unique_ptr<RawConnection>> waiting, idle;
    for (int i = 0; i < 2; ++i) {
      idle.push_back(std::make_unique<RawConnection>(server.port()));
      ASSERT_TRUE(idle.back()->Send(Get("/idle")));
      ASSERT_EQ(RawConnection::Status(idle.back()->ReadAnswer()), 200);
    }
    for (int i = 0; i < 3; ++i) {
      waiting.push_back(std::make_unique<RawConnection>(server.port()));
      ASSERT_TRUE(waiting.back()->Send(Get("/wait")));
    }
    ASSERT_TRUE(server.gate.AwaitWaiting(3));
    std::thread stopper([&] { server.Stop(seconds(10)); });
    std::this_thread::sleep_for(milliseconds(300));
    server.gate.Open();
    for (auto& connection : waiting) EXPECT_EQ(RawConnection::Status(connection->ReadAnswer()), 200);
    stopper.join();
    const DrainReport report = server.http().drain_report();
    EXPECT_EQ(report.answered, 3u);
    EXPECT_EQ(report.closed, 5u);
    EXPECT_EQ(report.cut_off, 0u);
  }
  TestServer server;
  RawConnection stuck(server.port());
  ASSERT_TRUE(stuck.Send(Get("/wait")));
  ASSERT_TRUE(server.gate.AwaitWaiting(1));
  std::thread opener([&] {
    std::this_thread::sleep_for(milliseconds(500));
    server.gate.Open();
  });
  server.Stop(milliseconds(200));
  opener.join();
  const DrainReport report = server.http().drain_report();
  EXPECT_EQ(report.answered, 0u);
  EXPECT_EQ(report.closed, 1u);
  EXPECT_EQ(report.cut_off, 1u);
}

}  // namespace
}  // namespace sorane
