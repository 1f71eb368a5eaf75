// What sorane-server counts of its work, rendered in the Prometheus text format for
// GET /metrics: requests by endpoint and status, a latency histogram, and gauges the caller
// reads at rendering time (requests in flight, engine workers busy, open connections).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace sorane {

class ServerMetrics {
 public:
  // The upper bounds of the latency histogram's buckets, in seconds (and +Inf).
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    2.5};

  // Counts one answered request; `endpoint` is a short label (v1, v2, healthz, metrics, other).
  // Thread-safe.
  void Count(const std::string& endpoint, int status, std::chrono::microseconds duration);

  // Gauges read when the metrics are rendered.
  struct Gauges {
    size_t in_flight = 0;
    size_t engine_busy = 0;
    size_t engine_workers = 0;
    size_t connections = 0;
  };

  // The metrics as Prometheus text (version 0.0.4).
  std::string Render(const Gauges& gauges) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, uint64_t> requests_;
  std::array<uint64_t, kBuckets.size() + 1> buckets_{};  // the last is +Inf
  double seconds_ = 0;
  uint64_t count_ = 0;
};

}  // namespace sorane
