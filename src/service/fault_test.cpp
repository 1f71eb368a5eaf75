// The client against hostile or broken servers: a huge answer, an answer that never ends and a
// server that never answers all end in "error", with memory bounded by the answer limit.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "protocol/furigana_v1.h"
#include "service/curl_http_client.h"
#include "service/furigana_client.h"
#include "service/test_server.h"

namespace sorane {
namespace {

using sorane::testing::TestServer;

constexpr std::chrono::milliseconds kShortIdle{1000};
constexpr size_t kChunk = 64 * 1024;

// AddressSanitizer keeps freed memory in quarantine, so peak memory says nothing under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakMemoryIsTelling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakMemoryIsTelling = false;
#else
constexpr bool kPeakMemoryIsTelling = true;
#endif
#else
constexpr bool kPeakMemoryIsTelling = true;
#endif

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Serves `total` bytes (0: without end) in small chunks, so the server itself holds little.
void ServeStream(TestServer& server, size_t total) {
  server.server().Post(std::string(kFuriganaV1Path), [total](const httplib::Request&,
                                                             httplib::Response& res) {
    auto sent = std::make_shared<size_t>(0);
    res.set_chunked_content_provider("text/xml", [total, sent](size_t, httplib::DataSink& sink) {
      static const std::string chunk(kChunk, 'x');
      if (total != 0 && *sent >= total) {
        sink.done();
        return true;
      }
      *sent += chunk.size();
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server.Start();
}

RequestStatus LookUpAt(const std::string& base_url, std::chrono::milliseconds idle) {
  CurlHttpClient http;
  FuriganaClient client(http, *ServiceConfig::Make(base_url, ""), [] {});
  client.set_idle_timeout(idle);
  return client.Lookup({"漢字", Grade()}).status;
}

TEST(ServiceFaultTest, OversizedAndEndlessAnswersAreErrorsInBoundedMemory) {
  struct Case {
    const char* name;
    size_t total;
  };
  const Case cases[] = {{"100 MiB answer", size_t{100} << 20}, {"answer without end", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestServer server;
    ServeStream(server, c.total);
    const long before = PeakRssKiB();
    EXPECT_EQ(LookUpAt(server.BaseUrl(), kShortIdle), RequestStatus::kError);
    // The client stops at its 16 MiB bound; allow for the allocator's doubling on top.
    if (kPeakMemoryIsTelling) {
      EXPECT_LT(PeakRssKiB() - before, 48 * 1024) << "peak memory grew by KiB";
    }
  }
}

// A listener that accepts connections and never sends a byte.
class SilentServer {
 public:
  SilentServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int connection = accept(listener_, nullptr, nullptr);
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (connection >= 0) close(connection);
    });
  }
  ~SilentServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(ServiceFaultTest, ServerThatNeverAnswersIsAnErrorAfterTheIdleTimeout) {
  SilentServer server;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LookUpAt(server.BaseUrl(), kShortIdle), RequestStatus::kError);
  // The progress callback runs about once a second while nothing moves; a generous margin
  // keeps this a check of "it ends", not of speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace sorane
