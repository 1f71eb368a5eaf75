// A bounded HTTP/1.1 server for sorane-server, over Boost.Beast: each thread runs an event loop
// of its own, and every connection is served asynchronously on one loop (the least loaded when
// it came), so that a connection waiting for its client (idle, slow, or still sending) holds no
// thread; all but the smallest requests are answered on a pool of workers that shares its time
// fairly among the connections (fair_scheduler.h), so that a costly client waits behind its own
// requests; and every request is limited in size and in time, and the requests and answers
// held in total, so slow, idle, oversized, unread or costly clients cost memory and descriptors
// within known bounds but never a thread or a normal client's answer.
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
  std::string body;
};

// What the handler answers; Content-Length and Connection are set by the server.
struct HttpResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers (Allow, ...)
};

// One answered request, for the access log and the metrics: never the query or the body.
struct HttpExchange {
  std::string method;  // empty when the request could not be read far enough
  std::string path;
  int status = 0;
  std::chrono::microseconds duration{0};  // from the request's first byte to its answer
  size_t response_bytes = 0;              // of the body
  std::string peer;                       // "address:port"
  std::string request_id;                 // also sent to the client as X-Request-Id
  size_t loop = 0;                        // the event loop (0..threads-1) that served it
};

// What the drain after Stop() did, for the line the server says when it ends.
struct DrainReport {
  size_t answered = 0;  // requests answered after Stop()
  size_t closed = 0;    // connections the server closed after Stop()
  size_t cut_off = 0;   // of those, closed when the drain time ran out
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
  // How long one answer may take to go out and be taken by its client.
  std::chrono::milliseconds write_timeout{30000};
  // When the server drains, how long a kept-alive connection waiting for its next request
  // stays open (a request that comes meanwhile is answered).
  std::chrono::milliseconds drain_idle_grace{2000};
  // Requests served over one kept-alive connection before the server closes it.
  size_t max_requests_per_connection = 1000;
  // Connections open at once (also bounded by the process's descriptor limit). At the bound a
  // new connection takes the place of the kept-alive connection idle the longest, else of the
  // slowest request (the fewest bytes a second since its first byte, among those at least a
  // second old; a connection that has sent nothing since it came counts as such a request);
  // it is closed when there is none.
  size_t max_connections = 10000;
  // Connections open at once from one client address (0: no bound); at the bound a new one
  // takes the place of one of that address's own as above (at most 100 a second), or is
  // closed. The default lets a balancer, all of whose connections come from one address, keep
  // far more than it usually does, and keeps one address to under half the table.
  size_t max_connections_per_address = 4096;
  // Answer bytes held at once across all connections, from when an answer is made until the
  // client has taken it (what the system still buffers for the connection counts, down to
  // kDrainedBytes). When an answer would pass it, the connections whose answers have stalled
  // longest (no byte taken for the longest time) are reset until it fits. A connection takes
  // its next request only once its answer is taken.
  size_t max_answer_bytes = size_t{256} << 20;
  // Requests of at most this many bytes (all they sent, head and body) are answered on their
  // connection's loop, as cheap enough that handing them to a worker and back would cost more
  // than working them out; larger ones go to the workers, in the fair order among
  // connections. 0: every request goes to the workers.
  size_t max_bytes_answered_on_loop = 4096;
  // Bytes of requests held from their header until a worker takes them up, across all
  // connections. A request whose body (its Content-Length; the body bound when it is chunked)
  // would pass it waits, its header read, until there is room (within the request time-out);
  // one that is alone, or whose body is no more than kReadChunkBytes, never waits.
  size_t max_request_bytes = size_t{64} << 20;
};

// What a connection reads at a time; a request body of at most this never waits for room.
inline constexpr size_t kReadChunkBytes = 16 * 1024;

// What the system may still buffer of an answer for it to count as taken.
inline constexpr size_t kDrainedBytes = 64 * 1024;

class HttpServer {
 public:
  // Answers one request: a small one on its connection's loop, any other on one of the
  // workers, in the fair order among connections, while the loop goes on serving its other
  // connections (HttpServerLimits::max_bytes_answered_on_loop). An exception becomes a 500.
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // The answer for a request the server refuses itself (status, message, the path when known).
  using ErrorRenderer =
      std::function<HttpResponse(int status, const std::string& message, const std::string& path)>;
  // Told of every answer as it is sent; runs on the thread of the exchange's loop and must be
  // quick.
  using ExchangeObserver = std::function<void(const HttpExchange&)>;

  // `threads` event loops, a thread each, serve the connections, and as many workers run the
  // handler (at least 1 each); one more thread, the caller of Run(), accepts.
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
  // are done, or once `drain` has passed, closing what is left (then once the answers being
  // worked out are done). Requests still arriving keep their request time-out.
  void Stop(std::chrono::milliseconds drain = std::chrono::seconds(10));

  // True while Run() is accepting connections.
  bool IsRunning() const;

  // For the metrics: open connections, requests read but not yet answered, requests waiting
  // for a worker, bytes held for requests not yet taken up, and answer bytes held for clients.
  size_t open_connections() const;
  size_t requests_in_flight() const;
  size_t requests_queued() const;
  size_t request_bytes_held() const;
  size_t answer_bytes_held() const;

  // What the drain did; complete once Run() has returned.
  DrainReport drain_report() const;

  // The bounds in force (max_connections lowered to fit the descriptor limit).
  const HttpServerLimits& limits() const;

  // The listener, the connections and the threads (in http_server.cpp).
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sorane
