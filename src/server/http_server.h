// A bounded HTTP/1.1 server for sorane-server, over Boost.Beast: each thread runs an event loop
// of its own, and every connection is served asynchronously on one loop (the least loaded when
// it came), so that a connection waiting for its client (idle, slow, or still sending) holds no
// thread and a request is never handed between threads; and every request is limited in size
// and in time, so slow, idle or oversized clients cost memory and descriptors within known
// bounds but never a thread or a normal client's answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace sorane {

// A listening address, HOST:PORT ([v6-address]:PORT for IPv6); PORT 0 lets the system choose.
struct ListenAddress {
  std::string host;
  int port = 0;
};

// Reads "HOST:PORT"; nothing for a missing host, a port outside 0..65535 or not a number.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// One request as the handler sees it. Pitfall: `query` and `body` may hold the user's text and
// application ID; they are for answering, never for logs.
struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target up to "?"
  std::string query;   // the target after "?", without it
  std::string content_type;
  std::string user_agent;
  // The page's origin a browser names (Origin), and what its CORS preflight asks for
  // (Access-Control-Request-Method, Access-Control-Request-Headers); empty when absent.
  std::string origin;
  std::string access_control_request_method;
  std::string access_control_request_headers;
  std::string body;
};

// What the handler answers; Content-Length and Connection are set by the server.
struct HttpResponse {
  HttpResponse() = default;
  HttpResponse(int status, std::string content_type, std::string body,
               std::vector<std::pair<std::string, std::string>> headers = {})
      : status(status),
        content_type(std::move(content_type)),
        body(std::move(body)),
        headers(std::move(headers)) {}

  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers (Allow, ...)
  // When set, the answer is not worked out yet: the server calls `next` for it and answers with
  // what that gives, which may have a `next` of its own; the other fields are unused. For work
  // cut into bounded steps, each of which the server may run in a turn of its own.
  std::function<HttpResponse()> next;
};

// One answered request, for the access log and the metrics: never the query or the body.
struct HttpExchange {
  std::string method;  // empty when the request could not be read far enough
  std::string path;
  int status = 0;
  std::chrono::microseconds duration{0};  // from the request's first byte to its answer
  size_t response_bytes = 0;              // of the body
  std::string peer;                       // "address:port"
};

// The bounds that keep hostile clients from holding what normal clients need.
struct HttpServerLimits {
  // The request line and all header fields together; a request over it gets 431.
  size_t max_header_bytes = 64 * 1024;
  // The body; a longer one (or a Content-Length announcing one) gets 413 before it is read.
  size_t max_body_bytes = 1 << 20;
  // From a request's first byte to its last: a client that trickles its request is cut off.
  std::chrono::milliseconds request_timeout{30000};
  // How long a connection may wait, silent, for its next (or first) request.
  std::chrono::milliseconds idle_timeout{15000};
  // How long writing one answer may take.
  std::chrono::milliseconds write_timeout{30000};
  // When the server drains, how long a kept-alive connection waiting for its next request
  // stays open (a request that comes meanwhile is answered).
  std::chrono::milliseconds drain_idle_grace{2000};
  // Requests served over one kept-alive connection before the server closes it.
  size_t max_requests_per_connection = 1000;
  // Paths whose bodies have a bound of their own instead of max_body_bytes (a form that takes a
  // document), each with that bound.
  std::vector<std::pair<std::string, size_t>> body_bytes_by_path;
  // Connections open at once (also bounded by the process's descriptor limit); at the bound a
  // new connection replaces the longest-idle kept-alive one, or is closed when none is idle.
  size_t max_connections = 10000;
};

class HttpServer {
 public:
  // Answers one request; runs on the thread of the request's connection, so that connection's
  // loop waits while it runs (its other connections too). An exception becomes a 500.
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // The answer for a request the server refuses itself (status, message, the path when known).
  using ErrorRenderer =
      std::function<HttpResponse(int status, const std::string& message, const std::string& path)>;
  // Told of every answer as it is sent; runs on a server thread and must be quick.
  using ExchangeObserver = std::function<void(const HttpExchange&)>;

  // `threads` event loops, a thread each, serve the connections and run the handler (at
  // least 1); one more thread, the caller of Run(), accepts.
  HttpServer(Handler handler, ErrorRenderer render_error, HttpServerLimits limits, size_t threads);
  // Pitfall: Run() must have returned (after Stop()) before the server is destroyed.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Sets the observer; call before Run().
  void set_observer(ExchangeObserver observer);

  // Binds and listens on the address (no port sharing: a port in use fails); gives the port
  // bound (the chosen one for port 0), or the system's reason for the failure.
  Result<int> Bind(const ListenAddress& address);

  // Serves until Stop() has drained; false when nothing was bound.
  bool Run();

  // From any thread: stops accepting (connections already waiting in the listen queue are
  // still taken), answers every request that has arrived or arrives on a connection already
  // taken, closes idle connections after the drain's idle grace, and lets Run() return once all
  // are done, or once `drain` has passed, closing what is left. Requests still arriving keep
  // their request time-out.
  void Stop(std::chrono::milliseconds drain = std::chrono::seconds(10));

  // True while Run() is accepting connections.
  bool IsRunning() const;

  // Open connections and requests read but not yet answered, for the metrics.
  size_t open_connections() const;
  size_t requests_in_flight() const;

  // The bounds in force (max_connections lowered to fit the descriptor limit).
  const HttpServerLimits& limits() const;

  // The listener, the connections and the threads (in http_server.cpp).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorane
