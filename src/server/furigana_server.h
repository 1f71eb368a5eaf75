// sorane-server's endpoints: the built-in engine behind the reading service's V1 endpoint, on
// the bounded HTTP server.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/furigana_engine.h"
#include "protocol/furigana_v1.h"
#include "server/http_server.h"

namespace sorane {

// Where sorane-server listens unless told otherwise: loopback only.
inline constexpr const char* kDefaultServerHost = "127.0.0.1";
inline constexpr int kDefaultServerPort = 50505;
// The largest sentence the server takes, in bytes of UTF-8; a longer one gets HTTP 400.
inline constexpr size_t kServerMaxSentenceBytes = 64 * 1024;

class FuriganaServer {
 public:
  // Serves `engine` on the endpoint (POST and GET) with `threads` workers (0: two per core, at
  // least 16). `limits.max_body_bytes` is set to fit a sentence of `max_sentence_bytes`
  // percent-encoded.
  FuriganaServer(std::shared_ptr<const FuriganaEngine> engine,
                 size_t max_sentence_bytes = kServerMaxSentenceBytes, int threads = 0,
                 HttpServerLimits limits = {});

  // Binds the address; returns the port bound (the chosen one for port 0), or -1 on failure.
  int Bind(const ListenAddress& address);

  // Serves until Stop() has drained; false when the server could not run.
  bool Run();

  // From any thread: stops accepting, answers every request accepted, then ends Run(), within
  // `drain` (see HttpServer::Stop).
  void Stop(std::chrono::milliseconds drain = std::chrono::seconds(10));

  // True once Run() is accepting connections.
  bool IsRunning() const;

 private:
  HttpResponse Handle(const HttpRequest& request) const;
  HttpResponse AnswerForm(const FormFields& fields) const;

  std::shared_ptr<const FuriganaEngine> engine_;
  size_t max_sentence_bytes_;
  HttpServer http_;
};

}  // namespace sorane
