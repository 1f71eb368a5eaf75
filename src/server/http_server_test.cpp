#include "server/http_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/server_testing.h"

namespace sorane {
namespace {

using sorane::testing::RawConnection;
using std::chrono::seconds;

// Each connection is served on one thread's event loop, a new one on the loop with the fewest
// connections: an answer that takes long holds up no connection on another loop.
TEST(HttpServerTest, ALongAnswerHoldsUpNoConnectionOnAnotherLoop) {
  std::mutex mutex;
  std::condition_variable changed;
  bool working = false, release = false;
  HttpServerLimits limits;
  limits.drain_idle_grace = std::chrono::milliseconds(100);
  HttpServer http(
      [&](const HttpRequest& request) {
        if (request.path == "/long") {
          std::unique_lock lock(mutex);
          working = true;
          changed.notify_all();
          changed.wait(lock, [&] { return release; });
        }
        return HttpResponse{200, "text/plain", "done\n", {}};
      },
      [](int status, const std::string& message, const std::string&) {
        return HttpResponse{status, "text/plain", message, {}};
      },
      limits, 2);
  const Result<int> bound = http.Bind({"127.0.0.1", 0});
  ASSERT_TRUE(bound) << bound.description();
  const int port = *bound;
  std::thread runner([&] { http.Run(); });
  RawConnection long_one(port), quick(port);
  ASSERT_TRUE(long_one.Send("GET /long HTTP/1.1\r\nHost: x\r\n\r\n"));
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, seconds(10), [&] { return working; }));
  }
  ASSERT_TRUE(quick.Send("GET /quick HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(RawConnection::Status(quick.ReadAnswer(seconds(5))), 200);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_EQ(RawConnection::Status(long_one.ReadAnswer(seconds(5))), 200);
  http.Stop(seconds(5));
  runner.join();
}

}  // namespace
}  // namespace sorane
