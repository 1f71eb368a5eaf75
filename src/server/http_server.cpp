#include "server/http_server.h"

#include <sys/resource.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace sorane {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Enough to read a request line and a few header fields per call.
constexpr size_t kReadChunk = 16 * 1024;
// After an error answer the rest of the request is read and dropped for up to this long (and
// this much), so that the client sees the answer rather than a reset.
constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr size_t kLingerBytes = 1 << 20;
// The largest body any path takes.
size_t LargestBody(const sorane::HttpServerLimits& limits) {
  size_t largest = limits.max_body_bytes;
  for (const auto& [path, bound] : limits.body_bytes_by_path) largest = std::max(largest, bound);
  return largest;
}

// How long accepting pauses after the system refused a connection (out of descriptors).
constexpr std::chrono::milliseconds kAcceptPause{50};

// The reason a request could not be read, as the status and message it is answered with.
std::pair<int, std::string> ReadFailure(const beast::error_code& ec) {
  if (ec == http::error::header_limit) return {431, "the request's header is too long"};
  if (ec == http::error::body_limit) return {413, "the request is too long"};
  if (ec == http::error::bad_content_length)
    return {400, "the request's Content-Length is not valid"};
  if (ec == http::error::bad_transfer_encoding || ec == http::error::bad_chunk ||
      ec == http::error::bad_chunk_extension) {
    return {400, "the request's chunked body is not valid"};
  }
  if (ec == http::error::bad_method || ec == http::error::bad_target ||
      ec == http::error::bad_version) {
    return {400, "the request line is not valid HTTP/1.1"};
  }
  return {400, "the request is not valid HTTP/1.1"};
}

// The process's descriptor limit, less a few for the listener, the dictionaries and logs.
size_t DescriptorBound() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return limit.rlim_cur > 64 ? static_cast<size_t>(limit.rlim_cur) - 64 : 1;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon), port_text = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  int port = -1;
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535)
    return std::nullopt;
  return ListenAddress{std::string(host), port};
}

class Session;

// One event loop: an io_context run by one thread, and the connections it serves. A
// connection stays on its loop for its whole life (reads, the handler, writes), so that no
// request is handed between threads and no two threads contend for one queue.
struct Loop {
  // The sessions of this loop, for the drain and the eviction of idle ones; used by the loop's
  // thread and the accepting thread. Declared before the io_context, so that sessions dropped
  // when it is destroyed can still take themselves off.
  std::mutex sessions_mutex;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  // Connections open on this loop, to give a new one to the least loaded.
  std::atomic<size_t> connections{0};
  net::io_context ioc{1};
  // Keeps run() going while the loop has no connection, until the server has drained.
  net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
};

struct HttpServer::Impl {
  Impl(Handler h, ErrorRenderer r, HttpServerLimits l, size_t thread_count)
      : handler(std::move(h)), render_error(std::move(r)), limits(l) {
    limits.max_connections =
        std::max<size_t>(1, std::min(limits.max_connections, DescriptorBound()));
    for (size_t i = 0; i < thread_count; ++i) loops.push_back(std::make_unique<Loop>());
  }
  // Work dropped from here on destroys sessions, which must not post to the control loop.
  ~Impl() { destroying = true; }

  void Accept();
  void OnAccept(Loop& loop, tcp::socket socket);
  // The loop with the fewest connections (ties taken in turn).
  Loop& PickLoop();
  void Drain(std::chrono::milliseconds drain);
  void Register(Loop& loop, const std::shared_ptr<Session>& session);
  void Unregister(Loop& loop, Session* session);
  // Closes the kept-alive connection that has been idle longest; false when none is idle.
  bool EvictIdle();
  // The sessions still alive. Pitfall: the list may hold the last reference to a session, whose
  // end takes its loop's sessions_mutex: never drop one while holding it.
  std::vector<std::shared_ptr<Session>> OpenSessions();

  Handler handler;
  ErrorRenderer render_error;
  ExchangeObserver observer;
  HttpServerLimits limits;

  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> destroying{false};
  std::atomic<bool> cut_off{false};  // the drain time has run out
  std::atomic<size_t> connections{0};
  std::atomic<size_t> in_flight{0};
  size_t next_loop = 0;  // on the control loop

  std::vector<std::unique_ptr<Loop>> loops;
  // The control loop, run by the thread that calls Run(): the acceptor and the timers only, so
  // that accepting never waits for an answer being worked out.
  net::io_context control{1};
  tcp::acceptor acceptor{control};
  net::steady_timer accept_pause{control};
  net::steady_timer drain_deadline{control};
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl* server, Loop& loop, tcp::socket socket)
      : server_(server),
        loop_(loop),
        stream_(std::move(socket)),
        grace_(stream_.get_executor()),
        buffer_(server_->limits.max_header_bytes + LargestBody(server_->limits) + kReadChunk) {
    ++server_->connections;
    ++loop_.connections;
    beast::error_code ec;
    const tcp::endpoint remote = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string() + ":" + std::to_string(remote.port());
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }
  ~Session() { server_->Unregister(loop_, this); }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  // On the session's loop: a kept-alive connection waiting for its next request is closed
  // after the drain's idle grace, unless a request comes first (it is answered, with
  // "Connection: close"); any other connection ends after its next answer. The grace lets a
  // balancer that reuses connections see the server go down before they close under it.
  void Drain() {
    draining_ = true;
    if (!idle_ || served_ == 0) return;
    grace_.expires_after(server_->limits.drain_idle_grace);
    grace_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && self->idle_) self->Close();
    });
  }

  // Readable from the accepting thread: how long this connection has been idle, if it is.
  bool idle() const { return idle_flag_.load(); }
  Clock::time_point idle_since() const {
    return Clock::time_point(Clock::duration(idle_since_.load()));
  }

  net::any_io_executor executor() { return stream_.get_executor(); }

  void Close() {
    grace_.cancel();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

 private:
  void SetIdle(bool idle) {
    idle_ = idle;
    if (idle) idle_since_ = Clock::now().time_since_epoch().count();
    idle_flag_ = idle;
  }

  void WaitForRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_->limits.max_header_bytes));
    // The largest body any path takes, until the header says which path it is (OnHeader).
    parser_->body_limit(LargestBody(server_->limits));
    if (buffer_.size() > 0) {  // the next request has come with the last one
      ReadHeader();
      return;
    }
    // A connection that has been answered ends once the server drains; one taken from the
    // listen queue while draining still gets its first request answered.
    if (draining_ && served_ > 0) {
      Close();
      return;
    }
    SetIdle(true);
    stream_.expires_after(server_->limits.idle_timeout);
    stream_.async_read_some(
        buffer_.prepare(kReadChunk), [self = shared_from_this()](beast::error_code ec, size_t n) {
          self->SetIdle(false);
          self->buffer_.commit(n);
          if (ec) {
            self->Close();  // silent for the idle time, closed by the client, or evicted
            return;
          }
          self->ReadHeader();
        });
  }

  void ReadHeader() {
    started_ = Clock::now();
    stream_.expires_after(server_->limits.request_timeout);
    // Most requests come whole in one read: what the buffer holds is parsed here, and the
    // request read further only when it is not all there.
    beast::error_code ec;
    ParseBuffered(ec);
    if (ec || parser_->is_header_done()) {
      OnHeader(ec);
      return;
    }
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  // Feeds the parser what the buffer holds, up to the end of the request.
  void ParseBuffered(beast::error_code& ec) {
    while (buffer_.size() > 0 && !parser_->is_done()) {
      const size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == http::error::need_more) {
        ec = {};
        return;
      }
      if (ec || used == 0) return;
    }
  }

  void OnHeader(beast::error_code ec) {
    if (ec) {
      OnReadFailure(ec);
      return;
    }
    const auto& header = parser_->get();
    method_ = std::string(header.method_string());
    const std::string_view target(header.target().data(), header.target().size());
    path_ = std::string(target.substr(0, target.find('?')));
    size_t bound = server_->limits.max_body_bytes;
    for (const auto& [path, own] : server_->limits.body_bytes_by_path) {
      if (path == path_) bound = own;
    }
    if (parser_->content_length().value_or(0) > bound) {
      OnReadFailure(http::error::body_limit);
      return;
    }
    parser_->body_limit(bound);  // for a chunked body
    if (header[http::field::expect] == "100-continue" && !parser_->is_done()) {
      // The client waits for this before it sends its body.
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                       [self = shared_from_this()](beast::error_code ec, size_t) {
                         if (ec) {
                           self->Close();
                           return;
                         }
                         self->ReadBody();
                       });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    if (parser_->is_done()) {
      OnRequest({});
      return;
    }
    // The request time-out set for the header still runs: it bounds the whole request.
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRequest(ec); });
  }

  void OnReadFailure(beast::error_code ec) {
    // A closed connection, or a request cut off by its time-out (the stream has closed the
    // socket), leaves no one to answer.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted ||
        ec == net::error::bad_descriptor) {
      Close();
      return;
    }
    const auto [status, message] = ReadFailure(ec);
    Answer(server_->render_error(status, message, path_), false);
  }

  void OnRequest(beast::error_code ec) {
    if (ec) {
      OnReadFailure(ec);
      return;
    }
    auto& request = parser_->get();
    HttpRequest r;
    r.method = method_;
    r.path = path_;
    const std::string_view target(request.target().data(), request.target().size());
    if (const size_t q = target.find('?'); q != std::string_view::npos) {
      r.query = std::string(target.substr(q + 1));
    }
    r.content_type = std::string(request[http::field::content_type]);
    r.user_agent = std::string(request[http::field::user_agent]);
    r.origin = std::string(request[http::field::origin]);
    r.access_control_request_method =
        std::string(request[http::field::access_control_request_method]);
    r.access_control_request_headers =
        std::string(request[http::field::access_control_request_headers]);
    r.body = std::move(request.body());
    const bool keep_alive = request.keep_alive();
    version_ = request.version();
    ++server_->in_flight;
    counted_ = true;
    stream_.expires_never();
    // The handler runs here, on the connection's own thread: handing the request to another
    // thread and the answer back would cost more than most answers take to work out.
    HttpResponse response;
    try {
      response = server_->handler(r);
      while (response.next) response = std::function<HttpResponse()>(std::move(response.next))();
    } catch (const std::exception&) {
      response = server_->render_error(500, "the request could not be answered", r.path);
    }
    Answer(std::move(response), keep_alive);
  }

  void Answer(HttpResponse out, bool keep_alive) {
    ++served_;
    if (server_->cut_off) {
      if (counted_) --server_->in_flight;
      counted_ = false;
      Close();
      return;
    }
    if (draining_ || server_->stopping || served_ >= server_->limits.max_requests_per_connection) {
      keep_alive = false;
    }
    response_ = {};
    response_.version(version_);
    response_.result(static_cast<unsigned>(out.status));
    if (!out.content_type.empty()) response_.set(http::field::content_type, out.content_type);
    for (const auto& [name, value] : out.headers) response_.set(name, value);
    response_.body() = std::move(out.body);
    response_.keep_alive(keep_alive);
    response_.prepare_payload();
    // The request counts as answered before its answer goes out, so that a client that has
    // read its answer finds it in the metrics.
    if (counted_) {
      --server_->in_flight;
      counted_ = false;
    }
    if (server_->observer) {
      HttpExchange exchange;
      exchange.method = method_;
      exchange.path = path_;
      exchange.status = out.status;
      exchange.response_bytes = response_.body().size();
      exchange.duration =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_);
      exchange.peer = peer_;
      server_->observer(exchange);
    }
    stream_.expires_after(server_->limits.write_timeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this(), keep_alive](beast::error_code ec, size_t) {
                        self->OnWritten(ec, keep_alive);
                      });
  }

  void OnWritten(beast::error_code ec, bool keep_alive) {
    method_.clear();
    path_.clear();
    if (ec) {
      Close();
      return;
    }
    if (!keep_alive) {
      Linger();
      return;
    }
    WaitForRequest();
  }

  // Ends the connection without losing the answer just sent: closing with unread request
  // bytes would make the system reset the connection, and the client might never read it.
  void Linger() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) {
      Close();
      return;
    }
    buffer_.clear();
    stream_.expires_after(kLingerTime);
    LingerRead(0);
  }

  void LingerRead(size_t dropped) {
    stream_.async_read_some(net::buffer(drop_, sizeof drop_),
                            [self = shared_from_this(), dropped](beast::error_code ec, size_t n) {
                              if (ec || dropped + n > kLingerBytes) {
                                self->Close();
                                return;
                              }
                              self->LingerRead(dropped + n);
                            });
  }

  HttpServer::Impl* server_;
  Loop& loop_;
  beast::tcp_stream stream_;
  net::steady_timer grace_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  unsigned version_ = 11;
  std::string method_, path_, peer_;
  Clock::time_point started_ = Clock::now();
  size_t served_ = 0;
  bool counted_ = false;
  bool draining_ = false;
  bool idle_ = false;
  std::atomic<bool> idle_flag_{false};
  std::atomic<Clock::rep> idle_since_{0};
  char drop_[4096];
};

void HttpServer::Impl::Register(Loop& loop, const std::shared_ptr<Session>& session) {
  std::lock_guard lock(loop.sessions_mutex);
  loop.sessions.emplace(session.get(), session);
}

void HttpServer::Impl::Unregister(Loop& loop, Session* session) {
  {
    std::lock_guard lock(loop.sessions_mutex);
    loop.sessions.erase(session);
  }
  --loop.connections;
  // The drain is over once the last connection has gone.
  if (--connections == 0 && stopping && !destroying) {
    net::post(control, [this] { drain_deadline.cancel(); });
  }
}

std::vector<std::shared_ptr<Session>> HttpServer::Impl::OpenSessions() {
  std::vector<std::shared_ptr<Session>> open;
  for (const auto& loop : loops) {
    std::lock_guard lock(loop->sessions_mutex);
    for (const auto& [raw, weak] : loop->sessions) {
      if (auto session = weak.lock()) open.push_back(std::move(session));
    }
  }
  return open;
}

bool HttpServer::Impl::EvictIdle() {
  std::shared_ptr<Session> oldest;
  for (const auto& session : OpenSessions()) {
    if (session->idle() && (!oldest || session->idle_since() < oldest->idle_since())) {
      oldest = session;
    }
  }
  if (!oldest) return false;
  net::post(oldest->executor(), [oldest] { oldest->Close(); });
  return true;
}

Loop& HttpServer::Impl::PickLoop() {
  const size_t count = loops.size();
  size_t best = next_loop % count;
  for (size_t k = 1; k < count; ++k) {
    const size_t i = (next_loop + k) % count;
    if (loops[i]->connections < loops[best]->connections) best = i;
  }
  next_loop = best + 1;
  return *loops[best];
}

void HttpServer::Impl::Accept() {
  Loop& loop = PickLoop();
  acceptor.async_accept(loop.ioc, [this, &loop](beast::error_code ec, tcp::socket socket) {
    // A connection taken just before the drain closed the acceptor is served all the same.
    if (!ec) OnAccept(loop, std::move(socket));
    if (!acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors, say: try again shortly rather than spin.
      accept_pause.expires_after(kAcceptPause);
      accept_pause.async_wait([this](beast::error_code wait_ec) {
        if (!wait_ec && acceptor.is_open()) Accept();
      });
      return;
    }
    Accept();
  });
}

void HttpServer::Impl::OnAccept(Loop& loop, tcp::socket socket) {
  if (connections >= limits.max_connections && !EvictIdle()) {
    beast::error_code ec;
    socket.close(ec);
    return;
  }
  auto session = std::make_shared<Session>(this, loop, std::move(socket));
  Register(loop, session);
  if (stopping) session->Drain();
  session->Start();
}

void HttpServer::Impl::Drain(std::chrono::milliseconds drain) {
  if (!acceptor.is_open()) return;
  running = false;
  // Connections the system has already accepted for us are taken and answered too.
  beast::error_code ec;
  acceptor.non_blocking(true, ec);
  while (!ec) {
    Loop& loop = PickLoop();
    tcp::socket socket(loop.ioc);
    acceptor.accept(socket, ec);
    if (!ec) OnAccept(loop, std::move(socket));
  }
  acceptor.close(ec);
  accept_pause.cancel();
  const std::vector<std::shared_ptr<Session>> open = OpenSessions();
  if (open.empty()) return;
  for (const auto& session : open) {
    net::post(session->executor(), [session] { session->Drain(); });
  }
  drain_deadline.expires_after(drain);
  drain_deadline.async_wait([this](beast::error_code wait_ec) {
    if (wait_ec) return;  // every connection ended in time
    // What is left is cut off: answers still being worked out go nowhere, and Run() returns
    // once their threads have finished them.
    cut_off = true;
    for (const auto& session : OpenSessions()) {
      net::post(session->executor(), [session] { session->Close(); });
    }
  });
}

HttpServer::HttpServer(Handler handler, ErrorRenderer render_error, HttpServerLimits limits,
                       size_t thread_count)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(render_error), limits,
                                   std::max<size_t>(1, thread_count))) {}

HttpServer::~HttpServer() = default;

void HttpServer::set_observer(ExchangeObserver observer) { impl_->observer = std::move(observer); }

Result<int> HttpServer::Bind(const ListenAddress& address) {
  beast::error_code ec;
  const net::ip::address ip = net::ip::make_address(address.host, ec);
  if (ec) return Failure{"not an IP address (such as 127.0.0.1 or ::1)"};
  const tcp::endpoint endpoint(ip, static_cast<unsigned short>(address.port));
  tcp::acceptor& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // SO_REUSEADDR allows a quick restart; without SO_REUSEPORT a second server on a port in
  // use fails to start instead of silently sharing it.
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    beast::error_code ignored;
    acceptor.close(ignored);
    return Failure{ec.message()};
  }
  return static_cast<int>(acceptor.local_endpoint().port());
}

bool HttpServer::Run() {
  if (!impl_->acceptor.is_open()) return false;
  std::vector<std::thread> threads;
  for (const auto& loop : impl_->loops) {
    threads.emplace_back([&ioc = loop->ioc] { ioc.run(); });
  }
  if (!impl_->stopping) {
    impl_->running = true;
    impl_->Accept();
  }
  // The control loop ends once the drain is over: every connection gone, or the rest cut off.
  impl_->control.run();
  for (const auto& loop : impl_->loops) loop->work.reset();
  for (std::thread& thread : threads) thread.join();
  impl_->running = false;
  return true;
}

void HttpServer::Stop(std::chrono::milliseconds drain) {
  impl_->stopping = true;
  net::post(impl_->control, [impl = impl_.get(), drain] { impl->Drain(drain); });
}

bool HttpServer::IsRunning() const { return impl_->running; }

size_t HttpServer::open_connections() const { return impl_->connections; }

size_t HttpServer::requests_in_flight() const { return impl_->in_flight; }

const HttpServerLimits& HttpServer::limits() const { return impl_->limits; }

}  // namespace sorane
