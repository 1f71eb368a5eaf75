#include "server/http_server.h"

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>

#include "server/fair_scheduler.h"

namespace sorane {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Enough to read a request line and a few header fields per call.
constexpr size_t kReadChunk = kReadChunkBytes;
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
// A request younger than this is never closed to make room: it has had no time to be slow.
constexpr std::chrono::milliseconds kSlowRequestMinAge{1000};
// After an address at its bound was found with no connection to close, how long new ones
// from it are closed without looking again.
constexpr std::chrono::milliseconds kNoneToCloseMemo{100};
// How many connections an address at its bound may replace a second: past it, a storm of its
// connections meets quick refusals rather than costing each a look and a close.
constexpr double kAddressReplacements = 100;
// Connections looked at to choose one to close for a new one: all of them up to this many,
// else this many from random places of the table (each loop its share), so that a storm of
// connections to a full table costs the accepting thread a bounded look each.
constexpr size_t kReplacementLook = 1024;
// How often a connection looks whether its client has taken its answer, or whether there is
// room for its request, at first and at most.
constexpr std::chrono::milliseconds kPollFirst{2}, kPollMost{200};
// What a request is expected to cost the engine, for the fair order before its real cost is
// known: a base and a share per byte of what the client sent.
constexpr double kExpectedSecondsBase = 20e-6, kExpectedSecondsPerByte = 1e-6;
// The bytes a request's or an answer's head takes beside its body, for their bounds.
constexpr size_t kHeadBytes = 512;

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

int64_t Ticks(Clock::time_point t) { return t.time_since_epoch().count(); }
Clock::time_point FromTicks(int64_t ticks) { return Clock::time_point(Clock::duration(ticks)); }

// Bytes the system still holds for a socket, sent or not, that its peer has not taken; 0 where
// the system does not tell.
size_t Untaken(int fd) {
#if defined(SIOCOUTQ)
  int bytes = 0;
  if (::ioctl(fd, SIOCOUTQ, &bytes) == 0 && bytes > 0) return static_cast<size_t>(bytes);
#else
  (void)fd;
#endif
  return 0;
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
// connection stays on its loop for its whole life (its reads, its writes, and its small
// requests' answers; the larger ones are worked out on the workers and handed back), so that
// no two threads touch one connection at once.
struct Loop {
  explicit Loop(size_t i) : index(i) {}
  const size_t index;
  // The sessions of this loop, for the drain and for making room; used by the loop's thread,
  // the accepting thread and the loops that look for answers to close. Declared before the
  // io_context, so that sessions dropped when it is destroyed can still take themselves off.
  std::mutex sessions_mutex;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  // Connections open on this loop, to give a new one to the least loaded.
  std::atomic<size_t> connections{0};
  // Requests read and not yet answered; written by the loop's thread only.
  std::atomic<size_t> in_flight{0};
  // Requests answered, for their ids; the loop's thread only.
  uint64_t requests = 0;
  net::io_context ioc{1};
  // Keeps run() going while the loop has no connection, until the server has drained.
  net::executor_work_guard<net::io_context::executor_type> work{ioc.get_executor()};
};

// What a connection is doing, as the other threads see it to choose one to close.
enum class Phase : uint64_t {
  kIdle,       // waiting for a request (for its first since it came, or its next)
  kReading,    // a request has begun and is not all in
  kWorking,    // its answer is being worked out
  kWriting,    // its answer is going out, or waits for the client to take it
  kLingering,  // answered, closing
};

// A connection chosen to be closed, as it was when chosen: closed only if it still is.
struct Victim {
  std::shared_ptr<Session> session;
  uint64_t state = 0;
};

struct HttpServer::Impl {
  Impl(Handler h, ErrorRenderer r, HttpServerLimits l, size_t thread_count)
      : handler(std::move(h)),
        render_error(std::move(r)),
        limits(l),
        scheduler(thread_count) {
    limits.max_connections =
        std::max<size_t>(1, std::min(limits.max_connections, DescriptorBound()));
    for (size_t i = 0; i < thread_count; ++i) loops.push_back(std::make_unique<Loop>(i));
    char tag[16];
    std::snprintf(tag, sizeof tag, "%06x", std::random_device()() & 0xFFFFFFu);
    id_prefix = tag;
  }
  // Work dropped from here on destroys sessions, which must not post to the control loop.
  ~Impl() { destroying = true; }

  void Accept();
  // On the control loop: admits a connection, or makes room for it, or closes it.
  void OnAccept(Loop& loop, tcp::socket socket, int attempt = 0);
  void Admit(Loop& loop, tcp::socket socket, const std::string& address);
  // The loop with the fewest connections (ties taken in turn).
  Loop& PickLoop();
  void Drain(std::chrono::milliseconds drain);
  void Register(Loop& loop, const std::shared_ptr<Session>& session);
  void Unregister(Loop& loop, Session* session);
  // The connection to close for a new one: of `address` alone when not null.
  std::optional<Victim> ChooseToReplace(const std::string* address);
  // Closes the connections whose answers have stalled longest, other than `asking`, until
  // `bytes` of answers are let go.
  void LetGoOfAnswers(size_t bytes, const Session* asking);
  size_t ConnectionsFrom(const std::string& address);
  // The sessions still alive. Pitfall: the list may hold the last reference to a session, whose
  // end takes its loop's sessions_mutex: never drop one while holding it.
  std::vector<std::shared_ptr<Session>> OpenSessions();

  Handler handler;
  ErrorRenderer render_error;
  ExchangeObserver observer;
  HttpServerLimits limits;
  std::string id_prefix;  // of the request ids: this run of the server

  std::atomic<bool> running{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> destroying{false};
  std::atomic<bool> cut_off{false};  // the drain time has run out
  std::atomic<size_t> connections{0};
  std::atomic<size_t> request_bytes{0};
  std::atomic<size_t> answer_bytes{0};
  size_t next_loop = 0;  // on the control loop

  // Connections open by client address (for the bound per address).
  struct AddressEntry {
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    // Once none of them could be closed, new connections are closed at once until then.
    Clock::time_point none_until;
    // Replacements the address may still make now (kAddressReplacements a second, up to
    // that many at once), and when they were last counted.
    double replacements = kAddressReplacements;
    Clock::time_point counted = Clock::now();
  };
  std::mutex addresses_mutex;
  std::unordered_map<std::string, AddressEntry> per_address;
  std::minstd_rand random{std::random_device()()};  // on the control loop
  // Once the whole table held no connection to close, new ones are closed at once until then
  // (on the control loop).
  Clock::time_point none_until;

  // What the drain did.
  std::atomic<size_t> drain_answered{0}, drain_closed{0}, drain_cut_off{0};

  std::vector<std::unique_ptr<Loop>> loops;
  // The control loop, run by the thread that calls Run(): the acceptor and the timers only, so
  // that accepting never waits for an answer being worked out.
  net::io_context control{1};
  tcp::acceptor acceptor{control};
  net::steady_timer accept_pause{control};
  net::steady_timer drain_deadline{control};
  // Keeps the control loop running while connections are left after the drain's deadline
  // (their answers still being worked out), so that Run() returns only once all have ended.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> draining;
  // Last, so that its workers end first.
  FairScheduler scheduler;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl* server, Loop& loop, tcp::socket socket, std::string address)
      : server_(server),
        loop_(loop),
        address_(std::move(address)),
        stream_(std::move(socket)),
        grace_(stream_.get_executor()),
        poll_(stream_.get_executor()),
        buffer_(server_->limits.max_header_bytes + LargestBody(server_->limits) + kReadChunk) {
    ++server_->connections;
    ++loop_.connections;
    beast::error_code ec;
    const tcp::endpoint remote = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string() + ":" + std::to_string(remote.port());
    stream_.socket().set_option(tcp::no_delay(true), ec);
    SetPhase(Phase::kIdle);
  }
  ~Session() {
    Release();
    ReleaseRequest();
    if (server_->stopping && closed_by_server_) ++server_->drain_closed;
    server_->Unregister(loop_, this);
  }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
  }

  // On the session's loop: a kept-alive connection waiting for its next request is closed
  // after the drain's idle grace, unless a request comes first (it is answered, with
  // "Connection: close"); any other connection ends after its next answer. The grace lets a
  // balancer that reuses connections see the server go down before they close under it.
  void Drain() {
    draining_ = true;
    if (phase() != Phase::kIdle || served_ == 0) return;
    grace_.expires_after(server_->limits.drain_idle_grace);
    grace_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && self->phase() == Phase::kIdle) self->Close();
    });
  }

  // Readable from any thread, for choosing a connection to close.
  uint64_t state() const { return state_.load(); }
  static Phase PhaseOf(uint64_t state) { return static_cast<Phase>(state & 7); }
  Clock::time_point since() const { return FromTicks(since_.load()); }
  size_t bytes_in() const { return bytes_in_.load(); }
  size_t held() const { return held_.load(); }
  bool answered_before() const { return answered_before_.load(); }
  const std::string& address() const { return address_; }
  // Claims the session for being closed; false when another chooser has.
  bool Claim() { return !claimed_.exchange(true); }
  bool claimed() const { return claimed_.load(); }

  net::any_io_executor executor() { return stream_.get_executor(); }

  // On the session's loop: closes the connection if it is still as it was when chosen, else
  // lets it go on (and be chosen again). `abort` resets it, so that the system lets go of
  // what it buffers for a client that does not read.
  bool CloseIfStill(uint64_t state, bool abort) {
    claimed_ = false;
    if (state_.load() != state) return false;
    // An idle connection whose next request has arrived, unread yet, is not idle.
    beast::error_code ec;
    if (PhaseOf(state) == Phase::kIdle && stream_.socket().available(ec) > 0) return false;
    Close(abort);
    return true;
  }

  void Close(bool abort = false) {
    grace_.cancel();
    poll_.cancel();
    closed_by_server_ = true;
    Release();
    ReleaseRequest();
    beast::error_code ec;
    if (abort) stream_.socket().set_option(net::socket_base::linger(true, 0), ec);
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

 private:
  Phase phase() const { return PhaseOf(state_.load()); }
  void SetPhase(Phase phase) {
    since_ = Ticks(Clock::now());
    state_ = ((state_.load() >> 3) + 1) << 3 | static_cast<uint64_t>(phase);
  }

  // Lets go of the answer bytes this connection holds in the budget.
  void Release() {
    if (const size_t held = held_.exchange(0)) server_->answer_bytes -= held;
  }

  // Lets go of the bytes held for this connection's request; from any thread.
  void ReleaseRequest() {
    if (const size_t held = request_held_.exchange(0)) server_->request_bytes -= held;
  }

  // At the end of a request's header: holds room for its body in the bytes held for requests;
  // false when there is none for it yet.
  bool HoldRoomForBody() {
    if (request_held_ > 0 || parser_->is_done()) return true;
    const size_t body = static_cast<size_t>(
        parser_->content_length().value_or(body_bound_));
    const size_t need = body + kHeadBytes;
    size_t held = server_->request_bytes.load();
    do {
      if (held > 0 && held + need > server_->limits.max_request_bytes && body > kReadChunk) {
        return false;
      }
    } while (!server_->request_bytes.compare_exchange_weak(held, held + need));
    request_held_ = need;
    return true;
  }

  // Waits, the body unread, until there is room for it, within the request time-out.
  void WaitForRoom(std::chrono::milliseconds poll) {
    if (Clock::now() >= started_ + server_->limits.request_timeout) {
      Close();
      return;
    }
    poll_.expires_after(poll);
    poll_.async_wait([self = shared_from_this(), poll](beast::error_code ec) {
      if (ec) return;  // closed meanwhile
      if (self->HoldRoomForBody()) {
        self->Parse();
      } else {
        self->WaitForRoom(std::min(poll * 2, kPollMost));
      }
    });
  }

  void WaitForRequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_->limits.max_header_bytes));
    // The largest body any path takes, until the header says which path it is.
    parser_->body_limit(LargestBody(server_->limits));
    header_seen_ = false;
    method_.clear();
    path_.clear();
    if (buffer_.size() > 0) {  // the next request has come with the last one
      BeginRequest();
      Parse();
      return;
    }
    // A connection that has been answered ends once the server drains; one taken from the
    // listen queue while draining still gets its first request answered.
    if (draining_ && served_ > 0) {
      Close();
      return;
    }
    SetPhase(Phase::kIdle);
    stream_.expires_after(server_->limits.idle_timeout);
    ReadSome();
  }

  void ReadSome() {
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              self->OnRead(ec, n);
                            });
  }

  void OnRead(beast::error_code ec, size_t n) {
    buffer_.commit(n);
    if (ec) {
      // Silent for the idle time, closed by the client, or closed to make room.
      if (phase() == Phase::kIdle) {
        if (ec == beast::error::timeout) {
          Close();
        } else {
          CloseAfterClient();
        }
        return;
      }
      OnReadFailure(ec);
      return;
    }
    if (phase() == Phase::kIdle) {
      BeginRequest();
    } else {
      bytes_in_ += n;
    }
    Parse();
  }

  // The request's first bytes are in: from here it must be whole within the request time-out.
  void BeginRequest() {
    started_ = Clock::now();
    bytes_in_ = buffer_.size();
    SetPhase(Phase::kReading);
    stream_.expires_after(server_->limits.request_timeout);
  }

  // Parses what the buffer holds, and reads on until the request is whole.
  void Parse() {
    beast::error_code ec;
    ParseBuffered(ec);
    if (ec) {
      OnReadFailure(ec);
      return;
    }
    if (parser_->is_header_done() && !header_seen_) {
      // The body's bound is its path's, known now.
      TakeRequestLine();
      body_bound_ = server_->limits.max_body_bytes;
      for (const auto& [path, bound] : server_->limits.body_bytes_by_path) {
        if (path == path_) body_bound_ = bound;
      }
      if (parser_->content_length().value_or(0) > body_bound_) {
        OnReadFailure(http::error::body_limit);
        return;
      }
      parser_->body_limit(body_bound_);  // for a chunked body
      if (!HoldRoomForBody()) {
        WaitForRoom(kPollFirst);
        return;
      }
      header_seen_ = true;
      const auto& header = parser_->get();
      TakeRequestLine();
      if (header[http::field::expect] == "100-continue" && !parser_->is_done()) {
        // The client waits for this before it sends its body.
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                           if (ec) {
                             self->CloseAfterClient();
                             return;
                           }
                           self->ReadSome();
                         });
        return;
      }
      ParseBuffered(ec);  // what of the body came with the header
      if (ec) {
        OnReadFailure(ec);
        return;
      }
    }
    if (parser_->is_done()) {
      OnRequest();
      return;
    }
    ReadSome();
  }

  // Feeds the parser what the buffer holds, up to the end of the request; at the end of its
  // header it stops until Parse has found room for the body (the parser takes room for the
  // body as it begins it).
  void ParseBuffered(beast::error_code& ec) {
    while (buffer_.size() > 0 && !parser_->is_done() &&
           (header_seen_ || !parser_->is_header_done())) {
      const size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == http::error::need_more) {
        ec = {};
        return;
      }
      if (ec || used == 0) return;
    }
  }

  // The method and path, once the request line is read (also of a request refused later).
  void TakeRequestLine() {
    const auto& request = parser_->get();
    method_ = std::string(request.method_string());
    const std::string_view target(request.target().data(), request.target().size());
    path_ = std::string(target.substr(0, target.find('?')));
  }

  void OnReadFailure(beast::error_code ec) {
    // A closed connection, or a request cut off by its time-out (the stream has closed the
    // socket), leaves no one to answer.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted ||
        ec == net::error::bad_descriptor) {
      if (ec == beast::error::timeout || ec == net::error::operation_aborted) {
        Close();
      } else {
        CloseAfterClient();
      }
      return;
    }
    // The request line may be in although the request went wrong later (a body too long for
    // its Content-Length, a header too long): the answer is in the endpoint's own format.
    if (method_.empty()) TakeRequestLine();
    const auto [status, message] = ReadFailure(ec);
    Answer(server_->render_error(status, message, path_), false);
  }

  void OnRequest() {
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
    loop_.in_flight.store(loop_.in_flight.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
    counted_ = true;
    SetPhase(Phase::kWorking);
    stream_.expires_never();
    // A small request is answered here on its loop: handing it to a worker and back would
    // cost more than working it out, and its size bounds what it can cost.
    if (bytes_in() <= server_->limits.max_bytes_answered_on_loop) {
      Continue(Work(r), keep_alive);
      return;
    }
    const double expected =
        kExpectedSecondsBase + kExpectedSecondsPerByte * static_cast<double>(bytes_in());
    server_->scheduler.Submit(
        share_, expected, [self = shared_from_this(), r = std::move(r), keep_alive]() mutable {
          // What the drain has cut off is not worked out.
          if (self->server_->cut_off) {
            net::post(self->executor(), [self] { self->Answer({}, false); });
            return;
          }
          HttpResponse response = self->Work(r);
          net::post(self->executor(),
                    [self, response = std::move(response), keep_alive]() mutable {
                      self->Continue(std::move(response), keep_alive);
                    });
        });
  }

  // On the session's loop: answers with `response`, or, when it has a next step, gives that
  // step to the workers as a piece of its own in the fair order, and comes back here with what
  // it gives. A client that has gone meanwhile (or a connection closed to make room) gets no
  // more steps.
  void Continue(HttpResponse response, bool keep_alive) {
    if (!response.next) {
      Answer(std::move(response), keep_alive);
      return;
    }
    if (!stream_.socket().is_open() || ClientHasGone()) {
      Close();
      return;
    }
    const double expected =
        kExpectedSecondsBase + kExpectedSecondsPerByte * static_cast<double>(response.next_bytes);
    server_->scheduler.Submit(
        share_, expected,
        [self = shared_from_this(), next = std::move(response.next), keep_alive]() mutable {
          if (self->server_->cut_off) {
            net::post(self->executor(), [self] { self->Answer({}, false); });
            return;
          }
          HttpResponse step;
          try {
            step = next();
          } catch (const std::exception&) {
            step = self->server_->render_error(500, "the request could not be answered",
                                               self->path_);
          }
          next = nullptr;  // what the step held goes with it, on the worker
          net::post(self->executor(), [self, step = std::move(step), keep_alive]() mutable {
            self->Continue(std::move(step), keep_alive);
          });
        });
  }

  // Whether the client has closed its side, seen without reading what it may have sent.
  bool ClientHasGone() {
    char byte;
    const ssize_t n = ::recv(stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0;
  }

  // The handler's answer to `r`; from here the request's bytes count as the worker's.
  HttpResponse Work(const HttpRequest& r) {
    ReleaseRequest();
    try {
      return server_->handler(r);
    } catch (const std::exception&) {
      return server_->render_error(500, "the request could not be answered", r.path);
    }
  }

  void Answer(HttpResponse out, bool keep_alive) {
    ReleaseRequest();
    ++served_;
    answered_before_ = true;
    if (counted_) {
      loop_.in_flight.store(loop_.in_flight.load(std::memory_order_relaxed) - 1,
                            std::memory_order_relaxed);
      counted_ = false;
    }
    if (server_->cut_off) {
      Close();
      return;
    }
    if (server_->stopping) ++server_->drain_answered;
    if (draining_ || server_->stopping || served_ >= server_->limits.max_requests_per_connection) {
      keep_alive = false;
    }
    const std::string request_id =
        server_->id_prefix + "-" + std::to_string(loop_.index) + "-" + std::to_string(++loop_.requests);
    response_ = {};
    response_.version(version_);
    response_.result(static_cast<unsigned>(out.status));
    if (!out.content_type.empty()) response_.set(http::field::content_type, out.content_type);
    for (const auto& [name, value] : out.headers) response_.set(name, value);
    response_.set("X-Request-Id", request_id);
    response_.body() = std::move(out.body);
    response_.keep_alive(keep_alive);
    response_.prepare_payload();
    // The request counts as answered before its answer goes out, so that a client that has
    // read its answer finds it in the metrics.
    if (server_->observer) {
      HttpExchange exchange;
      exchange.method = method_;
      exchange.path = path_;
      exchange.status = out.status;
      exchange.response_bytes = response_.body().size();
      exchange.duration =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_);
      exchange.peer = peer_;
      exchange.request_id = request_id;
      exchange.loop = loop_.index;
      server_->observer(exchange);
    }
    // Writing first, then held: a session whose bytes count against the budget is always one
    // the budget can let go of, even while this thread is held up between the two.
    SetPhase(Phase::kWriting);
    Hold(response_.body().size() + kHeadBytes);
    write_deadline_ = Clock::now() + server_->limits.write_timeout;
    untaken_ = SIZE_MAX;
    keep_alive_ = keep_alive;
    stream_.expires_after(server_->limits.write_timeout);
    serializer_.emplace(response_);
    WriteSome();
  }

  // Counts `bytes` of answer against the budget, letting go of stalled answers to make room.
  void Hold(size_t bytes) {
    held_ += bytes;
    const size_t total = server_->answer_bytes += bytes;
    if (total > server_->limits.max_answer_bytes) {
      server_->LetGoOfAnswers(total - server_->limits.max_answer_bytes, this);
    }
  }

  void WriteSome() {
    http::async_write_some(stream_, *serializer_,
                           [self = shared_from_this()](beast::error_code ec, size_t n) {
                             self->OnWriteSome(ec, n);
                           });
  }

  void OnWriteSome(beast::error_code ec, size_t n) {
    if (ec) {
      Close(/*abort=*/true);
      return;
    }
    if (n > 0) since_ = Ticks(Clock::now());  // the client is taking it
    if (!serializer_->is_done()) {
      WriteSome();
      return;
    }
    serializer_.reset();
    response_ = {};  // the system has it all now
    stream_.expires_never();
    // An answer no larger than what may stay untaken needs no look.
    if (held_ <= kDrainedBytes) {
      Taken();
      return;
    }
    WaitUntilTaken(kPollFirst);
  }

  // The answer is handed to the system: the connection takes its next request only once the
  // client has taken it, all but kDrainedBytes, within the write time-out.
  void WaitUntilTaken(std::chrono::milliseconds poll) {
    const size_t untaken = Untaken(stream_.socket().native_handle());
    if (untaken <= kDrainedBytes) {
      Taken();
      return;
    }
    const auto now = Clock::now();
    if (now >= write_deadline_) {
      Close(/*abort=*/true);
      return;
    }
    if (untaken < untaken_) since_ = Ticks(now);
    untaken_ = untaken;
    poll_.expires_after(std::min(poll, std::chrono::duration_cast<std::chrono::milliseconds>(
                                           write_deadline_ - now) +
                                           std::chrono::milliseconds(1)));
    poll_.async_wait([self = shared_from_this(), poll](beast::error_code ec) {
      if (ec) return;  // closed meanwhile
      self->WaitUntilTaken(std::min(poll * 2, kPollMost));
    });
  }

  void Taken() {
    Release();
    if (!keep_alive_) {
      Linger();
      return;
    }
    WaitForRequest();
  }

  // Ends the connection without losing the answer just sent: closing with unread request
  // bytes would make the system reset the connection, and the client might never read it.
  void Linger() {
    SetPhase(Phase::kLingering);
    closed_by_server_ = true;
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

  // Closes a connection whose client has gone or closed its side.
  void CloseAfterClient() {
    const bool by_server = closed_by_server_;
    Close();
    closed_by_server_ = by_server;
  }

  HttpServer::Impl* server_;
  Loop& loop_;
  const std::string address_;
  beast::tcp_stream stream_;
  net::steady_timer grace_;  // the drain's idle grace
  net::steady_timer poll_;   // looking whether the client has taken its answer
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  FairScheduler::Share share_;
  unsigned version_ = 11;
  std::string method_, path_, peer_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point write_deadline_;
  size_t untaken_ = SIZE_MAX;
  size_t served_ = 0;
  bool header_seen_ = false;
  size_t body_bound_ = 0;  // the bound of the request's body: its path's
  bool keep_alive_ = false;
  bool counted_ = false;
  bool draining_ = false;
  bool closed_by_server_ = false;
  // Readable from other threads: the phase with a count of changes (the low three bits the
  // phase), since when (steady-clock ticks: the phase's start; while writing, the last byte the
  // client took), the bytes of the request read so far, the answer bytes held in the budget.
  std::atomic<uint64_t> state_{0};
  std::atomic<int64_t> since_{0};
  std::atomic<size_t> bytes_in_{0};
  std::atomic<size_t> held_{0};
  std::atomic<size_t> request_held_{0};  // bytes held for the request, from its header on
  std::atomic<bool> answered_before_{false};
  std::atomic<bool> claimed_{false};
  char drop_[4096];
};

void HttpServer::Impl::Register(Loop& loop, const std::shared_ptr<Session>& session) {
  {
    std::lock_guard lock(addresses_mutex);
    per_address[session->address()].sessions.emplace(session.get(), session);
  }
  std::lock_guard lock(loop.sessions_mutex);
  loop.sessions.emplace(session.get(), session);
}

void HttpServer::Impl::Unregister(Loop& loop, Session* session) {
  {
    std::lock_guard lock(loop.sessions_mutex);
    loop.sessions.erase(session);
  }
  {
    std::lock_guard lock(addresses_mutex);
    if (auto it = per_address.find(session->address()); it != per_address.end()) {
      it->second.sessions.erase(session);
      if (it->second.sessions.empty()) per_address.erase(it);
    }
  }
  --loop.connections;
  // The drain is over once the last connection has gone.
  if (--connections == 0 && stopping && !destroying) {
    net::post(control, [this] {
      drain_deadline.cancel();
      draining.reset();
    });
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

size_t HttpServer::Impl::ConnectionsFrom(const std::string& address) {
  std::lock_guard lock(addresses_mutex);
  const auto it = per_address.find(address);
  return it == per_address.end() ? 0 : it->second.sessions.size();
}

namespace {

// Chooses, among the sessions shown to it, the one to close for a new connection: the
// kept-alive connection idle the longest, else the slowest request at least kSlowRequestMinAge
// old (the fewest bytes a second since its first byte; a connection that has sent nothing
// since it came counts as such a request with none).
class ReplacementChoice {
 public:

  // Sessions are shown under a lock that their end takes, so their raw pointers are safe to
  // read; only weak pointers are kept, since a shared one dropped under the lock could end its
  // session, which takes the lock.
  void Consider(Session* raw, const std::weak_ptr<Session>& weak) {
    if (raw->claimed()) return;
    const uint64_t state = raw->state();
    const Phase phase = Session::PhaseOf(state);
    const Clock::time_point since = raw->since();
    if (phase == Phase::kIdle && raw->answered_before()) {
      if (!idle_ || since < idle_since_) {
        idle_ = weak;
        idle_state_ = state;
        idle_since_ = since;
      }
      return;
    }
    if (idle_ || (phase != Phase::kReading && phase != Phase::kIdle) ||
        now_ - since < kSlowRequestMinAge) {
      return;
    }
    const double age = std::chrono::duration<double>(now_ - since).count();
    const double rate = static_cast<double>(phase == Phase::kIdle ? 0 : raw->bytes_in()) / age;
    if (!slow_ || rate < slow_rate_ || (rate == slow_rate_ && since < slow_since_)) {
      slow_ = weak;
      slow_state_ = state;
      slow_rate_ = rate;
      slow_since_ = since;
    }
  }

  bool found() const { return idle_ || slow_; }

  // The choice; outside the locks.
  std::optional<Victim> Take() {
    if (idle_) {
      if (auto session = idle_->lock()) return Victim{std::move(session), idle_state_};
    } else if (slow_) {
      if (auto session = slow_->lock()) return Victim{std::move(session), slow_state_};
    }
    return std::nullopt;
  }

 private:
  const Clock::time_point now_ = Clock::now();
  std::optional<std::weak_ptr<Session>> idle_, slow_;
  uint64_t idle_state_ = 0, slow_state_ = 0;
  Clock::time_point idle_since_, slow_since_;
  double slow_rate_ = 0;
};

}  // namespace

std::optional<Victim> HttpServer::Impl::ChooseToReplace(const std::string* address) {
  if (address) {
    // One address's own connections, at most its bound, and at most kAddressReplacements a
    // second.
    ReplacementChoice choice;
    std::lock_guard lock(addresses_mutex);
    const auto it = per_address.find(*address);
    if (it == per_address.end()) return std::nullopt;
    AddressEntry& entry = it->second;
    const auto now = Clock::now();
    entry.replacements =
        std::min(kAddressReplacements,
                 entry.replacements + kAddressReplacements *
                                          std::chrono::duration<double>(now - entry.counted).count());
    entry.counted = now;
    if (now < entry.none_until || entry.replacements < 1) return std::nullopt;
    for (const auto& [raw, weak] : entry.sessions) choice.Consider(raw, weak);
    std::optional<Victim> victim = choice.Take();
    if (victim) {
      entry.replacements -= 1;
    } else {
      entry.none_until = now + kNoneToCloseMemo;
    }
    return victim;
  }
  ReplacementChoice choice;
  const size_t share = std::max<size_t>(64, kReplacementLook / loops.size());
  bool sampled = false;
  for (const auto& loop : loops) {
    std::lock_guard lock(loop->sessions_mutex);
    auto& sessions = loop->sessions;
    if (sessions.size() <= share) {
      for (const auto& [raw, weak] : sessions) choice.Consider(raw, weak);
      continue;
    }
    // A run of buckets from a random one on, until `share` sessions have been looked at.
    sampled = true;
    const size_t buckets = sessions.bucket_count();
    size_t seen = 0;
    for (size_t b = random() % buckets, n = 0; n < buckets && seen < share;
         ++n, b = (b + 1) % buckets) {
      for (auto it = sessions.begin(b); it != sessions.end(b); ++it, ++seen) {
        choice.Consider(it->first, it->second);
      }
    }
  }
  // Where the sample held none, the whole table is looked at, then not again for a while if it
  // holds none either: a storm of connections to a table of young requests costs a bounded
  // look each.
  const auto now = Clock::now();
  if (!choice.found() && sampled && now >= none_until) {
    for (const auto& loop : loops) {
      std::lock_guard lock(loop->sessions_mutex);
      for (const auto& [raw, weak] : loop->sessions) choice.Consider(raw, weak);
    }
    if (!choice.found()) none_until = now + kNoneToCloseMemo;
  }
  return choice.Take();
}

void HttpServer::Impl::LetGoOfAnswers(size_t bytes, const Session* asking) {
  struct Stalled {
    Clock::time_point since;
    std::shared_ptr<Session> session;
    uint64_t state;
  };
  std::vector<Stalled> stalled;
  for (const auto& loop : loops) {
    std::lock_guard lock(loop->sessions_mutex);
    for (const auto& [raw, weak] : loop->sessions) {
      if (raw == asking) continue;
      const uint64_t state = raw->state();
      if (Session::PhaseOf(state) != Phase::kWriting || raw->held() == 0) continue;
      if (auto session = weak.lock()) stalled.push_back({raw->since(), std::move(session), state});
    }
  }
  std::sort(stalled.begin(), stalled.end(),
            [](const Stalled& a, const Stalled& b) { return a.since < b.since; });
  size_t freed = 0;
  for (Stalled& s : stalled) {
    if (freed >= bytes) break;
    if (!s.session->Claim()) continue;  // another loop is closing it
    freed += s.session->held();
    net::post(s.session->executor(), [session = s.session, state = s.state] {
      session->CloseIfStill(state, /*abort=*/true);
    });
  }
  // `stalled` is dropped here, outside the loops' locks.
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

void HttpServer::Impl::OnAccept(Loop& loop, tcp::socket socket, int attempt) {
  beast::error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  if (ec) {
    socket.close(ec);
    return;
  }
  const std::string address = remote.address().to_string();
  const bool address_full = limits.max_connections_per_address > 0 &&
                            ConnectionsFrom(address) >= limits.max_connections_per_address;
  if (!address_full && connections < limits.max_connections) {
    Admit(loop, std::move(socket), address);
    return;
  }
  // Room is made by closing another connection, on its own loop and only if it is still what
  // it was when chosen (an idle one may have just received a request); the new one waits.
  std::optional<Victim> victim =
      attempt < 3 ? ChooseToReplace(address_full ? &address : nullptr) : std::nullopt;
  if (!victim || !victim->session->Claim()) {
    socket.close(ec);
    return;
  }
  const net::any_io_executor victims_loop = victim->session->executor();
  net::post(victims_loop, [this, &loop, victim = std::move(*victim), socket = std::move(socket),
                           address, attempt]() mutable {
    const bool closed = victim.session->CloseIfStill(victim.state, /*abort=*/false);
    victim.session.reset();
    if (destroying) return;
    net::post(control, [this, &loop, socket = std::move(socket), address, attempt,
                        closed]() mutable {
      if (closed) {
        Admit(loop, std::move(socket), address);
      } else {
        OnAccept(loop, std::move(socket), attempt + 1);
      }
    });
  });
}

void HttpServer::Impl::Admit(Loop& loop, tcp::socket socket, const std::string& address) {
  auto session = std::make_shared<Session>(this, loop, std::move(socket), address);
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
  draining.emplace(control.get_executor());
  for (const auto& session : open) {
    net::post(session->executor(), [session] { session->Drain(); });
  }
  drain_deadline.expires_after(drain);
  drain_deadline.async_wait([this](beast::error_code wait_ec) {
    if (wait_ec) return;  // every connection ended in time
    // What is left is cut off: answers still being worked out go nowhere, and Run() returns
    // once their workers have finished them and the last connection has gone.
    cut_off = true;
    for (const auto& session : OpenSessions()) {
      ++drain_cut_off;
      net::post(session->executor(), [session] { session->Close(/*abort=*/true); });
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

size_t HttpServer::requests_in_flight() const {
  size_t in_flight = 0;
  for (const auto& loop : impl_->loops) in_flight += loop->in_flight.load(std::memory_order_relaxed);
  return in_flight;
}

size_t HttpServer::requests_queued() const { return impl_->scheduler.queued(); }

size_t HttpServer::request_bytes_held() const { return impl_->request_bytes; }

size_t HttpServer::answer_bytes_held() const { return impl_->answer_bytes; }

DrainReport HttpServer::drain_report() const {
  return {impl_->drain_answered, impl_->drain_closed, impl_->drain_cut_off};
}

const HttpServerLimits& HttpServer::limits() const { return impl_->limits; }

}  // namespace sorane
