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
  std::lock_guard lock(mutex_);
  out += "# HELP sorane_requests_total Requests answered, by endpoint and HTTP status.\n";
  out += "# TYPE sorane_requests_total counter\n";
  for (const auto& [key, count] : requests_) {
    add("sorane_requests_total{endpoint=\"%s\",status=\"%d\"} %llu\n", key.first.c_str(),
        key.second, static_cast<unsigned long long>(count));
  }
  out +=
      "# HELP sorane_request_duration_seconds Time from a request's first byte to its "
      "answer's last.\n";
  out += "# TYPE sorane_request_duration_seconds histogram\n";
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
  out += "# HELP sorane_requests_in_flight Requests read and not yet answered.\n";
  out += "# TYPE sorane_requests_in_flight gauge\n";
  add("sorane_requests_in_flight %zu\n", gauges.in_flight);
  out += "# HELP sorane_engine_workers_busy Server threads working out an answer in the engine.\n";
  out += "# TYPE sorane_engine_workers_busy gauge\n";
  add("sorane_engine_workers_busy %zu\n", gauges.engine_busy);
  out += "# HELP sorane_engine_workers Server threads that may work in the engine.\n";
  out += "# TYPE sorane_engine_workers gauge\n";
  add("sorane_engine_workers %zu\n", gauges.engine_workers);
  out += "# HELP sorane_connections_open Open client connections.\n";
  out += "# TYPE sorane_connections_open gauge\n";
  add("sorane_connections_open %zu\n", gauges.connections);
  return out;
}

}  // namespace sorane
