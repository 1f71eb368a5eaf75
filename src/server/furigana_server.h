// sorane-server's HTTP side: the built-in engine behind the reading service's endpoint.
#pragma once

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/furigana_engine.h"
#include "protocol/furigana_v1.h"

namespace sorane {

// Where sorane-server listens unless told otherwise: loopback only.
inline constexpr const char* kDefaultServerHost = "127.0.0.1";
inline constexpr int kDefaultServerPort = 50505;
// The largest sentence the server takes, in bytes of UTF-8; a longer one gets HTTP 400.
inline constexpr size_t kServerMaxSentenceBytes = 64 * 1024;

// A listening address, HOST:PORT ([v6-address]:PORT for IPv6); PORT 0 lets the system choose.
struct ListenAddress {
  std::string host;
  int port = 0;
};

// Reads "HOST:PORT"; nothing for a missing host, a port outside 0..65535 or not a number.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

class FuriganaServer {
 public:
  // Serves `engine` on the endpoint (POST and GET) with `threads` worker threads (0: two per
  // core, at least 16; a kept-alive connection holds one while it lasts).
  FuriganaServer(std::shared_ptr<const FuriganaEngine> engine,
                 size_t max_sentence_bytes = kServerMaxSentenceBytes, int threads = 0);
  ~FuriganaServer();

  // Binds the address; returns the port bound (the chosen one for port 0), or -1 on failure.
  int Bind(const ListenAddress& address);

  // Serves until Stop(); false when the server could not run.
  bool Run();

  // Ends Run() from any thread; requests in progress finish first.
  void Stop();

  // True once Run() is accepting connections.
  bool IsRunning() const;

 private:
  void Answer(const FormFields& fields, httplib::Response& res) const;

  std::shared_ptr<const FuriganaEngine> engine_;
  size_t max_sentence_bytes_;
  httplib::Server server_;
  socket_t listen_socket_ = -1;  // the listening socket, once bound
};

}  // namespace sorane
