#include "server/server_metrics.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(ServerMetricsTest, RendersCountsHistogramAndGauges) {
  ServerMetrics metrics;
  metrics.Count("v1", 200, std::chrono::microseconds(300));
  metrics.Count("v1", 200, std::chrono::microseconds(30000));
  metrics.Count("v2", 400, std::chrono::seconds(5));
  const std::string text = metrics.Render({2, 1, 30, 7});
  for (const char* line : {
           "# TYPE sorane_requests_total counter\n",
           "sorane_requests_total{endpoint=\"v1\",status=\"200\"} 2\n",
           "sorane_requests_total{endpoint=\"v2\",status=\"400\"} 1\n",
           "# TYPE sorane_request_duration_seconds histogram\n",
           "sorane_request_duration_seconds_bucket{le=\"0.0005\"} 1\n",
           "sorane_request_duration_seconds_bucket{le=\"0.025\"} 1\n",
           "sorane_request_duration_seconds_bucket{le=\"0.05\"} 2\n",
           "sorane_request_duration_seconds_bucket{le=\"2.5\"} 2\n",
           "sorane_request_duration_seconds_bucket{le=\"+Inf\"} 3\n",
           "sorane_request_duration_seconds_sum 5.030300\n",
           "sorane_request_duration_seconds_count 3\n",
           "sorane_requests_in_flight 2\n",
           "sorane_engine_workers_busy 1\n",
           "sorane_engine_workers 30\n",
           "sorane_connections_open 7\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }
}

}  // namespace
}  // namespace sorane
