// sorane-server's endpoints on the bounded HTTP server: the built-in engine behind the reading
// service's V1 and V2 endpoints, GET /healthz and GET /metrics, and the lines it says for its
// operators.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/furigana_engine.h"
#include "protocol/furigana_v1.h"
#include "server/http_server.h"
#include "server/server_metrics.h"
#include "server/watched_readings.h"

namespace sorane {

// Where sorane-server listens unless told otherwise: loopback only.
inline constexpr const char* kDefaultServerHost = "127.0.0.1";
inline constexpr int kDefaultServerPort = 50505;
// The largest sentence the server takes, in bytes of UTF-8; a longer one gets HTTP 400.
inline constexpr size_t kServerMaxSentenceBytes = 64 * 1024;
// The health and metrics endpoints.
inline constexpr std::string_view kHealthPath = "/healthz";
inline constexpr std::string_view kMetricsPath = "/metrics";
// The longest HTTP method an access-log line shows; a longer one is cut, and ends in "...".
inline constexpr size_t kLoggedMethodBytes = 16;

// sorane-server's version: the project's version.
const char* ServerVersion();

// `time` in RFC 3339, UTC, to the millisecond ("2026-11-01T09:30:00.250Z"): what each line
// for the operators begins with.
std::string LogTimestamp(std::chrono::system_clock::time_point time);

class FuriganaServer {
 public:
  // Serves `engine` on the V1 endpoint (POST and GET) and the V2 endpoint (POST) with
  // `threads` event loops and as many engine workers (0: one per core, at least 2).
  // `limits.max_body_bytes` is set to fit a sentence of `max_sentence_bytes` percent-encoded.
  FuriganaServer(std::shared_ptr<const FuriganaEngine> engine,
                 size_t max_sentence_bytes = kServerMaxSentenceBytes, int threads = 0,
                 HttpServerLimits limits = {});

  // Binds the address; gives the port bound (the chosen one for port 0), or the system's
  // reason for the failure ("Address already in use").
  Result<int> Bind(const ListenAddress& address);

  // Serves until Stop() has drained; false when the server could not run.
  bool Run();

  // From any thread: stops accepting, answers every request accepted, then ends Run(), within
  // `drain` (see HttpServer::Stop).
  void Stop(std::chrono::milliseconds drain = std::chrono::seconds(10));

  // True once Run() is accepting connections.
  bool IsRunning() const;

  // Hands one line per answered request to `log`: the time, the request's id, the client's
  // address, the method (cut to kLoggedMethodBytes), the endpoint ("(other)" for any other
  // path), the status, the answer's size and the time it took. Never a query, a body or a
  // header, so never a sentence or an application ID. Call before Run().
  void set_access_log(std::function<void(const std::string& line)> log);

  // The reading dictionary (--readings) whose words every answer fixes in the engine's
  // analysis, as it stands at each request; none when null. Call before Run().
  void set_readings(std::shared_ptr<WatchedReadings> readings) { readings_ = std::move(readings); }

  // Event loops, and engine workers.
  size_t threads() const { return threads_; }
  // What the drain did; complete once Run() has returned.
  DrainReport drain_report() const { return http_.drain_report(); }

 private:
  HttpResponse Handle(const HttpRequest& request);
  HttpResponse AnswerForm(const FormFields& fields);
  HttpResponse AnswerV2(const std::string& body);
  HttpResponse Health();
  // The engine's answer document for V1, or its words, counted among the busy workers while
  // they are worked out, with the reading dictionary's words fixed.
  std::string EngineAnswer(const std::string& sentence, Grade grade);
  std::vector<AnswerWord> EngineWords(std::string_view sentence, Grade grade,
                                      bool with_readings = true);

  std::shared_ptr<const FuriganaEngine> engine_;
  size_t max_sentence_bytes_;
  size_t threads_;
  ServerMetrics metrics_;
  std::atomic<size_t> engine_busy_{0};
  std::function<void(const std::string&)> access_log_;
  std::shared_ptr<WatchedReadings> readings_;
  HttpServer http_;
};

}  // namespace sorane
