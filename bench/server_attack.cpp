// Hostile clients against sorane-server on loopback, while normal clients measure what the
// server still gives them.
//
// Attack connections, each kept open for the whole run (one that the server closes is opened
// again --reopen-ms later, so that N stay open; -1: never):
//   slow     sends a request line and then one more header line every --interval-ms, never
//            ending its headers (a trickling client);
//   trickle  sends a request one byte every --interval-ms, never ending it;
//   idle     sends one good request, reads its answer and then stays silent on the kept-alive
//            connection;
//   big      sends header lines of 1000 bytes as fast as the server takes them, up to --big-mib
//            MiB per connection;
//   unread   with a 4 KiB receive buffer, sends one request whose answer is large (a sentence of
//            --unread-kib KiB of " ア", answered with about 28 times as many bytes) and never
//            reads;
//   heavy    sends request after request over its kept-alive connection, each a sentence of
//            --heavy-kib KiB of --heavy-text (default 〇), reading each answer.
// The attack connections come from --attack-addresses loopback addresses counted up from
// --attack-from (default: 127.0.0.1 alone), so that a bound per client address can be tried.
// Normal clients, from 127.0.0.1, send one good request after another (--normal v1: a V1
// reading request; healthz: GET /healthz), each over a new connection, and the run prints
// their latency (p50, p99, max) and how many got no answer within --timeout-ms. What the
// attack connections met is printed too: how many the server closed, after how long, and the
// statuses it answered them with.
//
// Usage: sorane_server_attack --port PORT [--slow N] [--trickle N] [--idle N] [--big N]
//            [--unread N] [--heavy N] [--big-mib M] [--unread-kib K] [--heavy-kib K]
//            [--heavy-text T] [--interval-ms 5000] [--reopen-ms 0] [--attack-from 127.0.0.1]
//            [--attack-addresses 1] [--normal v1|healthz] [--normal-clients 1] [--seconds 30]
//            [--timeout-ms 10000]
// Only loopback addresses are ever used; the run ends by itself after --seconds. It exits 1
// when a normal request went unanswered.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/furigana_v1.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Kind { kSlow, kTrickle, kIdle, kBig, kUnread, kHeavy, kKinds };
constexpr const char* kKindNames[] = {"slow", "trickle", "idle", "big", "unread", "heavy"};

struct Options {
  int port = 0;
  int counts[kKinds] = {};
  size_t big_bytes = size_t{27} << 20;
  size_t unread_bytes = 64 * 1024;
  size_t heavy_bytes = 64 * 1024;
  std::string heavy_text = "〇";
  std::chrono::milliseconds interval{5000};
  std::chrono::milliseconds reopen{0};  // negative: never
  in_addr_t attack_from = htonl(INADDR_LOOPBACK);  // network order
  int attack_addresses = 1;
  bool normal_healthz = false;
  int normal_clients = 1;
  double seconds = 30;
  std::chrono::milliseconds timeout{10000};
};

// A non-blocking connection to 127.0.0.1:port from `source` (network order; 0 for the
// system's choice), with a receive buffer of `receive_buffer` bytes when not 0; or -1.
int Connect(int port, in_addr_t source = 0, int receive_buffer = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  if (receive_buffer > 0) {
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  if (source != 0 && source != htonl(INADDR_LOOPBACK)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = source;
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string V1Post(const std::string& sentence, bool keep_alive) {
  const std::string body = sorane::EncodeForm(sorane::FuriganaForm("attack", sentence, ""));
  return "POST " + std::string(sorane::kFuriganaV1Path) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + (keep_alive ? "" : "\r\nConnection: close") + "\r\n\r\n" +
         body;
}

// `piece` repeated to at most `bytes` bytes (at least once).
std::string Repeated(const std::string& piece, size_t bytes) {
  std::string out = piece;
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

// The status code of an HTTP answer that begins `data`, or 0 before its status line is in.
int StatusOf(const std::string& data) {
  if (data.size() < 12 || data.compare(0, 5, "HTTP/") != 0) return 0;
  return std::atoi(data.c_str() + 9);
}

// The length of the whole answer at the start of `data` with a Content-Length body, or 0
// while it is not all there.
size_t WholeAnswerLength(const std::string& data) {
  const size_t end = data.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  std::string head = data.substr(0, end);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t length = head.find("content-length:");
  const size_t whole =
      end + 4 + (length == std::string::npos ? 0 : std::strtoul(head.c_str() + length + 15, nullptr, 10));
  return data.size() >= whole ? whole : 0;
}

struct Attacker {
  Kind kind;
  int fd = -1;
  Clock::time_point opened;
  Clock::time_point next_send;
  std::string out;  // what is still to be sent of the current piece
  size_t sent = 0;  // bytes of headers sent (big), header lines or bytes (slow, trickle)
  std::string in;   // what the server answered (the first 4 KiB; heavy: the answer so far)
  bool answered = false;
};

struct AttackTally {
  long opened = 0, closed_by_server = 0, refused = 0, answers = 0;
  std::vector<double> lifetimes;  // seconds from open to the server's close
  std::map<int, long> statuses;   // statuses the server answered with before closing
};

class Attack {
 public:
  explicit Attack(const Options& options) : options_(options) {
    std::string chunk;
    for (int i = 0; chunk.size() < 64 * 1024; ++i) {
      chunk += "X-Big-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    }
    big_chunk_ = chunk;
    unread_request_ = V1Post(Repeated(" ア", options_.unread_bytes), true);
    heavy_request_ = V1Post(Repeated(options_.heavy_text, options_.heavy_bytes), true);
  }

  void Run(Clock::time_point end) {
    for (int kind = 0; kind < kKinds; ++kind) {
      for (int i = 0; i < options_.counts[kind]; ++i) Open(static_cast<Kind>(kind));
    }
    std::vector<pollfd> fds;
    while (Clock::now() < end) {
      fds.clear();
      for (const Attacker& a : attackers_) {
        // An unread connection asks for nothing: a reset still shows as an error.
        short events = a.kind == kUnread ? 0 : POLLIN;
        if (!a.out.empty() && Clock::now() >= a.next_send) events |= POLLOUT;
        fds.push_back({a.fd, events, 0});
      }
      poll(fds.data(), fds.size(), 50);
      const auto now = Clock::now();
      for (size_t i = 0; i < attackers_.size(); ++i) {
        Attacker& a = attackers_[i];
        if (fds[i].revents & (POLLERR | POLLHUP)) {
          Closed(a, now);
          continue;
        }
        if (fds[i].revents & POLLIN) Read(a, now);
        if (a.fd >= 0 && (fds[i].revents & POLLOUT)) Write(a, now);
        if (a.fd >= 0 && a.out.empty() && now >= a.next_send) Refill(a, now);
      }
      // Those the server closed are opened again, so that the same number stay open.
      for (size_t i = 0; i < attackers_.size(); ++i) {
        if (attackers_[i].fd >= 0) continue;
        if (options_.reopen.count() >= 0) reopen_.push_back({now + options_.reopen, attackers_[i].kind});
        attackers_[i] = attackers_.back();
        attackers_.pop_back();
        --i;
      }
      while (!reopen_.empty() && reopen_.front().first <= now) {
        const Kind kind = reopen_.front().second;
        reopen_.pop_front();
        Open(kind);
      }
    }
    for (Attacker& a : attackers_) close(a.fd);
  }

  void Print() const {
    for (int kind = 0; kind < kKinds; ++kind) {
      if (options_.counts[kind] == 0) continue;
      const AttackTally& t = tallies_[kind];
      std::vector<double> lives = t.lifetimes;
      std::sort(lives.begin(), lives.end());
      std::printf(
          "%-7s attackers: %d open at once, %ld connections opened, %ld refused, %ld closed "
          "by the server",
          kKindNames[kind], options_.counts[kind], t.opened, t.refused, t.closed_by_server);
      if (!lives.empty()) {
        std::printf(" (after %.1f s median, %.1f s at most)", lives[lives.size() / 2],
                    lives.back());
      }
      if (kind == kHeavy) std::printf(", %ld answers read", t.answers);
      for (const auto& [status, count] : t.statuses)
        std::printf(", %ld answered %d", count, status);
      std::printf("\n");
    }
  }

 private:
  void Open(Kind kind) {
    Attacker a;
    a.kind = kind;
    const uint32_t first = ntohl(options_.attack_from);
    const in_addr_t source =
        htonl(first + static_cast<uint32_t>(next_address_++ % options_.attack_addresses));
    a.fd = Connect(options_.port, source, kind == kUnread ? 4096 : 0);
    ++tallies_[kind].opened;
    if (a.fd < 0) {
      ++tallies_[kind].refused;
      return;
    }
    a.opened = a.next_send = Clock::now();
    const std::string request_line =
        "POST " + std::string(sorane::kFuriganaV1Path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    switch (kind) {
      case kIdle:
        a.out = V1Post("漢字を読む", true);
        break;
      case kTrickle:
        a.out = request_line.substr(0, 1);
        a.sent = 1;
        break;
      case kUnread:
        a.out = unread_request_;
        break;
      case kHeavy:
        a.out = heavy_request_;
        break;
      default:
        a.out = request_line;
    }
    attackers_.push_back(std::move(a));
  }

  void Read(Attacker& a, Clock::time_point now) {
    char buffer[65536];
    while (a.fd >= 0) {
      const ssize_t n = recv(a.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        if (a.kind == kHeavy) {
          a.in.append(buffer, static_cast<size_t>(n));
          while (const size_t whole = WholeAnswerLength(a.in)) {
            ++tallies_[kHeavy].answers;
            a.in.erase(0, whole);
            a.out = heavy_request_;
            a.next_send = now;
          }
          continue;
        }
        if (a.in.size() < 4096) a.in.append(buffer, std::min<size_t>(static_cast<size_t>(n), 4096));
        if (a.kind == kIdle && !a.answered && WholeAnswerLength(a.in) > 0) a.answered = true;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      Closed(a, now);
    }
  }

  void Write(Attacker& a, Clock::time_point now) {
    const ssize_t n = send(a.fd, a.out.data(), a.out.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) Closed(a, now);
      return;
    }
    a.out.erase(0, static_cast<size_t>(n));
    if (a.kind == kBig) a.sent += static_cast<size_t>(n);
  }

  // Queues the next piece of a connection's attack once the last one is out.
  void Refill(Attacker& a, Clock::time_point now) {
    static const std::string kTrickleText =
        "POST " + std::string(sorane::kFuriganaV1Path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    switch (a.kind) {
      case kSlow:
        a.out = "X-Slow-" + std::to_string(a.sent++) + ": 1\r\n";
        a.next_send = now + options_.interval;
        break;
      case kTrickle:
        // The request line and header fields, one byte at a time, never the blank line.
        a.out = a.sent < kTrickleText.size() ? kTrickleText.substr(a.sent, 1) : std::string("x");
        ++a.sent;
        a.next_send = now + options_.interval;
        break;
      case kBig:
        if (a.sent < options_.big_bytes)
          a.out = big_chunk_;
        else
          a.next_send = now + std::chrono::hours(1);
        break;
      case kIdle:
      case kUnread:
      case kHeavy:  // the next request goes once the answer is read
        a.next_send = now + std::chrono::hours(1);
        break;
      case kKinds:
        break;
    }
  }

  void Closed(Attacker& a, Clock::time_point now) {
    if (a.fd < 0) return;
    AttackTally& t = tallies_[a.kind];
    ++t.closed_by_server;
    t.lifetimes.push_back(std::chrono::duration<double>(now - a.opened).count());
    // An idle connection's answer to its one request is not what closed it.
    std::string last = a.in;
    if (a.kind == kIdle && a.answered) {
      const size_t next = last.find("HTTP/", 1);
      last = next == std::string::npos ? "" : last.substr(next);
    }
    if (const int status = StatusOf(last)) ++t.statuses[status];
    close(a.fd);
    a.fd = -1;
  }

  const Options& options_;
  std::string big_chunk_, unread_request_, heavy_request_;
  std::vector<Attacker> attackers_;
  std::deque<std::pair<Clock::time_point, Kind>> reopen_;  // in time order
  AttackTally tallies_[kKinds];
  uint32_t next_address_ = 0;
};

// One good request over a new connection; its latency, or a negative value for no answer:
// kClosed when the connection was refused or closed without one, kTimedOut when the time ran
// out first.
constexpr double kClosed = -1, kTimedOut = -2;
double NormalRequest(const Options& options) {
  static const std::string kV1 = V1Post("漢字を読む", false);
  static const std::string kHealth = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  const auto start = Clock::now();
  const auto deadline = start + options.timeout;
  const int fd = Connect(options.port);
  if (fd < 0) return kClosed;
  std::string out = options.normal_healthz ? kHealth : kV1, in;
  pollfd p{fd, POLLOUT, 0};
  bool timed_out = false;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    p.events = out.empty() ? POLLIN : POLLOUT;
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    if (!out.empty()) {
      const ssize_t n = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) break;
      if (n > 0) out.erase(0, static_cast<size_t>(n));
      continue;
    }
    char buffer[8192];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0 && !(n < 0 && errno == EAGAIN)) break;
    if (n > 0) in.append(buffer, static_cast<size_t>(n));
    if (WholeAnswerLength(in) > 0) break;
  }
  close(fd);
  const char* expected = options.normal_healthz ? "\r\n\r\nok\n" : "<WordList>";
  if (StatusOf(in) != 200 || WholeAnswerLength(in) == 0 || in.find(expected) == std::string::npos)
    return timed_out ? kTimedOut : kClosed;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool ReadOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    bool kind_count = false;
    for (int kind = 0; kind < kKinds; ++kind) {
      if (name == std::string("--") + kKindNames[kind]) {
        o.counts[kind] = std::atoi(value);
        kind_count = true;
      }
    }
    if (kind_count) continue;
    if (name == "--port")
      o.port = std::atoi(value);
    else if (name == "--big-mib")
      o.big_bytes = static_cast<size_t>(std::atof(value) * (1 << 20));
    else if (name == "--unread-kib")
      o.unread_bytes = static_cast<size_t>(std::atof(value) * 1024);
    else if (name == "--heavy-kib")
      o.heavy_bytes = static_cast<size_t>(std::atof(value) * 1024);
    else if (name == "--heavy-text")
      o.heavy_text = value;
    else if (name == "--interval-ms")
      o.interval = std::chrono::milliseconds(std::atoi(value));
    else if (name == "--reopen-ms")
      o.reopen = std::chrono::milliseconds(std::atoi(value));
    else if (name == "--attack-from") {
      in_addr address{};
      if (inet_pton(AF_INET, value, &address) != 1 || (ntohl(address.s_addr) >> 24) != 127)
        return false;
      o.attack_from = address.s_addr;
    } else if (name == "--attack-addresses")
      o.attack_addresses = std::atoi(value);
    else if (name == "--normal") {
      if (std::strcmp(value, "v1") != 0 && std::strcmp(value, "healthz") != 0) return false;
      o.normal_healthz = std::strcmp(value, "healthz") == 0;
    } else if (name == "--normal-clients")
      o.normal_clients = std::atoi(value);
    else if (name == "--seconds")
      o.seconds = std::atof(value);
    else if (name == "--timeout-ms")
      o.timeout = std::chrono::milliseconds(std::atoi(value));
    else
      return false;
  }
  int total = 0;
  for (int count : o.counts) {
    if (count < 0) return false;
    total += count;
  }
  // Loopback addresses only, within 127.0.0.0/8.
  const uint32_t first = ntohl(o.attack_from);
  return total <= 19000 && o.attack_addresses >= 1 && o.attack_addresses <= 65536 &&
         (first + static_cast<uint32_t>(o.attack_addresses - 1)) >> 24 == 127 && o.port > 0 &&
         o.port <= 65535 && o.normal_clients >= 0 && o.normal_clients <= 64 && o.seconds > 0 &&
         o.seconds <= 600 && o.interval.count() > 0 && o.timeout.count() > 0 &&
         !o.heavy_text.empty() && o.unread_bytes > 0 && o.heavy_bytes > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s --port PORT [--slow N] [--trickle N] [--idle N] [--big N] [--unread N]\n"
                 "       [--heavy N] [--big-mib M] [--unread-kib K] [--heavy-kib K] [--heavy-text T]\n"
                 "       [--interval-ms MS] [--reopen-ms MS|-1] [--attack-from 127.x.y.z]\n"
                 "       [--attack-addresses A]\n"
                 "       [--normal v1|healthz] [--normal-clients C] [--seconds S] [--timeout-ms MS]\n"
                 "(loopback only; 19000 attack connections at most, C up to 64, S up to 600)\n",
                 argv[0]);
    return 2;
  }
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(options.seconds));
  Attack attack(options);
  std::thread attacker([&] { attack.Run(end); });
  // The normal clients start once the attack connections are open and at work.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::mutex mutex;
  std::vector<double> latencies;
  std::atomic<long> failed{0}, timed_out{0};
  std::vector<std::thread> normal;
  for (int c = 0; c < options.normal_clients; ++c) {
    normal.emplace_back([&] {
      while (Clock::now() < end) {
        const double ms = NormalRequest(options);
        if (ms < 0) {
          ++failed;
          if (ms == kTimedOut) ++timed_out;
          continue;
        }
        std::lock_guard lock(mutex);
        latencies.push_back(ms);
      }
    });
  }
  for (std::thread& t : normal) t.join();
  attacker.join();

  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
  };
  std::printf("attack:");
  for (int kind = 0; kind < kKinds; ++kind) {
    if (options.counts[kind] > 0) std::printf(" %d %s,", options.counts[kind], kKindNames[kind]);
  }
  std::printf(" from %d address%s, for %.0f s\n", options.attack_addresses,
              options.attack_addresses == 1 ? "" : "es", options.seconds);
  attack.Print();
  const long answered = static_cast<long>(latencies.size());
  std::printf(
      "normal: %d clients (%s), %ld answered (%.1f%%), %ld without an answer (%ld of them "
      "waited %lld ms, the others were refused or closed); p50 %.2f ms, p99 %.2f ms, max %.2f "
      "ms\n",
      options.normal_clients, options.normal_healthz ? "GET /healthz" : "V1", answered,
      answered + failed > 0 ? 100.0 * answered / (answered + failed) : 0.0, failed.load(),
      timed_out.load(), static_cast<long long>(options.timeout.count()), at(0.5), at(0.99),
      at(1.0));
  return failed == 0 && !latencies.empty() ? 0 : 1;
}
