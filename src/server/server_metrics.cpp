#include "server/server_metrics.h"

#include <cstdio>

namespace sorane {

void ServerMetrics::Count(const std::string& endpoint, int status,
                          std::chrono::microseconds duration) {
  const double seconds = std::chrono::duration<double>(duration).count();
  std::lock_guard lock(mutex_);
  ++requests_[{endpoint, status}];
  size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  ++buckets_[bucket];
  seconds_ += seconds;
  ++count_;
}

std::string ServerMetrics::Render(const Gauges& gauges) const {
  std::string out;
  char line[256];
  auto add = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof line, format, values...);
    out += line;
  };
  // The "# HELP" and "# TYPE" lines that open each metric.
  auto describe = [&](const char* name, const char* type, const char* help) {
    add("# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
  };
  auto gauge = [&](const char* name, const char* help, size_t value) {
    describe(name, "gauge", help);
    add("%s %zu\n", name, value);
  };
  std::lock_guard lock(mutex_);
  describe("sorane_requests_total", "counter", "Requests answered, by endpoint and HTTP status.");
  for (const auto& [key, count] : requests_) {
    add("sorane_requests_total{endpoint=\"%s\",status=\"%d\"} %llu\n", key.first.c_str(),
        key.second, static_cast<unsigned long long>(count));
  }
  describe("sorane_request_duration_seconds", "histogram",
           "Time from a request's first byte to its answer's last.");
  uint64_t cumulative = 0;
  for (size_t i = 0; i < kBuckets.size(); ++i) {
    cumulative += buckets_[i];
    add("sorane_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[i],
        static_cast<unsigned long long>(cumulative));
  }
  cumulative += buckets_.back();
  add("sorane_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n",
      static_cast<unsigned long long>(cumulative));
  add("sorane_request_duration_seconds_sum %.6f\n", seconds_);
  add("sorane_request_duration_seconds_count %llu\n", static_cast<unsigned long long>(count_));
  gauge("sorane_requests_in_flight", "Requests read and not yet answered.", gauges.in_flight);
  gauge("sorane_engine_workers_busy", "Server threads working out an answer in the engine.",
        gauges.engine_busy);
  gauge("sorane_engine_workers", "Server threads that may work in the engine.",
        gauges.engine_workers);
  gauge("sorane_connections_open", "Open client connections.", gauges.connections);
  return out;
}

}  // namespace sorane
