#include "server/server_metrics.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace sorane {
namespace {

TEST(ServerMetricsTest, RendersCountsHistogramInfoAndGauges) {
  ServerMetrics metrics(2, {"1.2.3", "/dic/uni\"dic", "unidic", ""});
  metrics.Count(0, 0, 200, std::chrono::microseconds(300));
  metrics.Count(1, 0, 200, std::chrono::microseconds(30000));
  metrics.Count(1, 1, 400, std::chrono::seconds(5));
  metrics.Count(0, 4, 999, std::chrono::microseconds(1));  // beyond the statuses: under 599
  const std::string text = metrics.Render({2, 3, 1, 30, 7, 1024, 4096});
  for (const char* line : {
           "# TYPE sorane_build_info gauge\n",
           "sorane_build_info{version=\"1.2.3\"} 1\n",
           "sorane_dictionary_info{dictionary=\"/dic/uni\\\"dic\",kind=\"unidic\",compounds=\"\"} 1\n",
           "# TYPE sorane_requests_total counter\n",
           "sorane_requests_total{endpoint=\"v1\",status=\"200\"} 2\n",
           "sorane_requests_total{endpoint=\"v2\",status=\"400\"} 1\n",
           "sorane_requests_total{endpoint=\"other\",status=\"599\"} 1\n",
           "# TYPE sorane_request_duration_seconds histogram\n",
           "sorane_request_duration_seconds_bucket{le=\"0.0005\"} 2\n",
           "sorane_request_duration_seconds_bucket{le=\"0.025\"} 2\n",
           "sorane_request_duration_seconds_bucket{le=\"0.05\"} 3\n",
           "sorane_request_duration_seconds_bucket{le=\"2.5\"} 3\n",
           "sorane_request_duration_seconds_bucket{le=\"+Inf\"} 4\n",
           "sorane_request_duration_seconds_sum 5.030301\n",
           "sorane_request_duration_seconds_count 4\n",
           "sorane_requests_in_flight 2\n",
           "sorane_requests_queued 3\n",
           "sorane_engine_workers_busy 1\n",
           "sorane_engine_workers 30\n",
           "sorane_connections_open 7\n",
           "sorane_request_bytes_held 1024\n",
           "sorane_answer_bytes_held 4096\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }
}

// Each loop counts on its own shard while the metrics are read: nothing is lost.
TEST(ServerMetricsTest, ShardsCountedAtOnceAddUp) {
  ServerMetrics metrics(4, {"1", "d", "ipadic", ""});
  std::vector<std::thread> loops;
  for (size_t shard = 0; shard < 4; ++shard) {
    loops.emplace_back([&metrics, shard] {
      for (int i = 0; i < 10000; ++i) metrics.Count(shard, 2, 200, std::chrono::microseconds(10));
    });
  }
  for (int i = 0; i < 20; ++i) metrics.Render({});
  for (std::thread& loop : loops) loop.join();
  const std::string text = metrics.Render({});
  EXPECT_NE(text.find("sorane_requests_total{endpoint=\"healthz\",status=\"200\"} 40000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("sorane_request_duration_seconds_sum 0.400000\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace sorane
