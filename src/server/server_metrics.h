// What sorane-server counts of its work, rendered in the Prometheus text format for
// GET /metrics: requests by endpoint and status, a latency histogram, what the server runs
// (its version and the dictionaries), and gauges the caller reads at rendering time.
//
// Each event loop counts on a shard of its own, without a lock: a shard has one writer, the
// loop's thread, and the rendering adds the shards up.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorane {

class ServerMetrics {
 public:
  // The upper bounds of the latency histogram's buckets, in seconds (and +Inf).
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    2.5};
  // The endpoint labels; a request is counted under one of them.
  static constexpr std::array<std::string_view, 5> kEndpoints = {"v1", "v2", "healthz", "metrics",
                                                                 "other"};

  // What the server runs, rendered as sorane_build_info and sorane_dictionary_info.
  struct Info {
    std::string version;
    std::string dictionary;           // the MeCab dictionary's folder
    std::string dictionary_kind;      // "unidic" or "ipadic"
    std::string compound_dictionary;  // empty for none
  };

  // `shards`: one for each event loop (at least 1).
  ServerMetrics(size_t shards, Info info);

  // Counts one answered request on `shard`; `endpoint` indexes kEndpoints. Only one thread
  // counts on a shard.
  void Count(size_t shard, size_t endpoint, int status, std::chrono::microseconds duration);

  // Gauges read when the metrics are rendered.
  struct Gauges {
    size_t in_flight = 0;
    size_t queued = 0;
    size_t engine_busy = 0;
    size_t engine_workers = 0;
    size_t connections = 0;
    size_t request_bytes = 0;
    size_t answer_bytes = 0;
  };

  // The metrics as Prometheus text (version 0.0.4). Thread-safe.
  std::string Render(const Gauges& gauges) const;

 private:
  // Statuses 100..599 are counted one by one; any other under 599.
  static constexpr int kFirstStatus = 100, kStatuses = 500;

  struct alignas(64) Shard {
    std::array<std::atomic<uint64_t>, kEndpoints.size() * kStatuses> requests{};
    std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // the last is +Inf
    std::atomic<uint64_t> microseconds{0};
    std::atomic<uint64_t> count{0};
  };

  Info info_;
  std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace sorane
