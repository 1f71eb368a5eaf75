#include "server/server_metrics.h"

#include <algorithm>
#include <cstdio>

namespace sorane {
namespace {

// Adds one on a counter that only the calling thread writes: no locked instruction.
void Bump(std::atomic<uint64_t>& counter, uint64_t by = 1) {
  counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

// A label value as the text format needs it: backslash, double quote and line feed escaped.
std::string LabelValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

ServerMetrics::ServerMetrics(size_t shards, Info info) : info_(std::move(info)) {
  for (size_t i = 0; i < std::max<size_t>(1, shards); ++i) {
    shards_.push_back(std::make_unique<Shard>());
  }
}

void ServerMetrics::Count(size_t shard, size_t endpoint, int status,
                          std::chrono::microseconds duration) {
  Shard& s = *shards_[std::min(shard, shards_.size() - 1)];
  const int code = std::clamp(status, kFirstStatus, kFirstStatus + kStatuses - 1);
  Bump(s.requests[std::min(endpoint, kEndpoints.size() - 1) * kStatuses +
                  static_cast<size_t>(code - kFirstStatus)]);
  const double seconds = std::chrono::duration<double>(duration).count();
  size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  Bump(s.buckets[bucket]);
  Bump(s.microseconds, static_cast<uint64_t>(std::max<int64_t>(0, duration.count())));
  Bump(s.count);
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
  auto sum = [&](auto field) {
    uint64_t total = 0;
    for (const auto& shard : shards_) total += field(*shard).load(std::memory_order_relaxed);
    return static_cast<unsigned long long>(total);
  };

  describe("sorane_build_info", "gauge", "The running sorane-server's version.");
  out += "sorane_build_info{version=\"" + LabelValue(info_.version) + "\"} 1\n";
  describe("sorane_dictionary_info", "gauge", "The MeCab dictionaries the engine reads.");
  out += "sorane_dictionary_info{dictionary=\"" + LabelValue(info_.dictionary) + "\",kind=\"" +
         LabelValue(info_.dictionary_kind) + "\",compounds=\"" +
         LabelValue(info_.compound_dictionary) + "\"} 1\n";

  describe("sorane_requests_total", "counter", "Requests answered, by endpoint and HTTP status.");
  for (size_t e = 0; e < kEndpoints.size(); ++e) {
    for (size_t c = 0; c < static_cast<size_t>(kStatuses); ++c) {
      const unsigned long long count =
          sum([&](const Shard& s) -> const std::atomic<uint64_t>& { return s.requests[e * kStatuses + c]; });
      if (count == 0) continue;
      add("sorane_requests_total{endpoint=\"%s\",status=\"%d\"} %llu\n",
          std::string(kEndpoints[e]).c_str(), kFirstStatus + static_cast<int>(c), count);
    }
  }
  describe("sorane_request_duration_seconds", "histogram",
           "Time from a request's first byte to its answer's last.");
  unsigned long long cumulative = 0;
  for (size_t i = 0; i <= kBuckets.size(); ++i) {
    cumulative += sum([&](const Shard& s) -> const std::atomic<uint64_t>& { return s.buckets[i]; });
    if (i < kBuckets.size()) {
      add("sorane_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[i], cumulative);
    } else {
      add("sorane_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n", cumulative);
    }
  }
  const unsigned long long micros =
      sum([](const Shard& s) -> const std::atomic<uint64_t>& { return s.microseconds; });
  add("sorane_request_duration_seconds_sum %llu.%06llu\n", micros / 1000000, micros % 1000000);
  add("sorane_request_duration_seconds_count %llu\n",
      sum([](const Shard& s) -> const std::atomic<uint64_t>& { return s.count; }));
  gauge("sorane_requests_in_flight", "Requests read and not yet answered.", gauges.in_flight);
  gauge("sorane_requests_queued", "Requests waiting for an engine worker.", gauges.queued);
  gauge("sorane_engine_workers_busy", "Engine workers working out an answer.", gauges.engine_busy);
  gauge("sorane_engine_workers", "Engine workers.", gauges.engine_workers);
  gauge("sorane_connections_open", "Open client connections.", gauges.connections);
  gauge("sorane_request_bytes_held", "Request bytes read and not yet taken up by a worker.",
        gauges.request_bytes);
  gauge("sorane_answer_bytes_held", "Answer bytes made and not yet taken by their clients.",
        gauges.answer_bytes);
  return out;
}

}  // namespace sorane
