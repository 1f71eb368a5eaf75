// Hostile clients against sorane-server on loopback, while normal clients measure what the
// server still gives them.
//
// Attack connections, each kept open for the whole run (one that the server closes is opened
// again, so N stay open):
//   slow  sends a request line and then one more header line every --interval-ms, never ending
//         its headers (a trickling client);
//   idle  sends one good request, reads its answer and then stays silent on the kept-alive
//         connection;
//   big   sends header lines of 1000 bytes as fast as the server takes them, up to --big-mib
//         MiB per connection.
// Normal clients send one good request after another, each over a new connection, and the run
// prints their latency (p50, p99, max) and how many got no answer within --timeout-ms.
// What the attack connections met is printed too: how many the server closed, after how long,
// and the statuses it answered them with.
//
// Usage: sorane_server_attack --port PORT [--slow N] [--idle N] [--big N] [--big-mib M]
//            [--interval-ms 5000] [--normal-clients 1] [--seconds 30] [--timeout-ms 10000]
// Only 127.0.0.1 is ever addressed; the run ends by itself after --seconds.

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
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/furigana_v1.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Kind { kSlow, kIdle, kBig, kKinds };
constexpr const char* kKindNames[] = {"slow", "idle", "big"};

struct Options {
  int port = 0;
  int counts[kKinds] = {0, 0, 0};
  size_t big_bytes = size_t{27} << 20;
  std::chrono::milliseconds interval{5000};
  int normal_clients = 1;
  double seconds = 30;
  std::chrono::milliseconds timeout{10000};
};

// A non-blocking connection to 127.0.0.1:port, or -1.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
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

std::string GoodRequest(bool keep_alive) {
  const std::string body = sorane::EncodeForm(sorane::FuriganaForm("attack", "漢字を読む", ""));
  return "POST " + std::string(sorane::kFuriganaV1Path) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + (keep_alive ? "" : "\r\nConnection: close") + "\r\n\r\n" +
         body;
}

// The status code of an HTTP answer that begins `data`, or 0 before its status line is in.
int StatusOf(const std::string& data) {
  if (data.size() < 12 || data.compare(0, 5, "HTTP/") != 0) return 0;
  return std::atoi(data.c_str() + 9);
}

// True once `data` holds a whole answer with a Content-Length body.
bool WholeAnswer(const std::string& data) {
  const size_t end = data.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::string head = data.substr(0, end);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t length = head.find("content-length:");
  if (length == std::string::npos) return true;
  return data.size() >= end + 4 + std::strtoul(head.c_str() + length + 15, nullptr, 10);
}

struct Attacker {
  Kind kind;
  int fd = -1;
  Clock::time_point opened;
  Clock::time_point next_send;
  std::string out;  // what is still to be sent of the current piece
  size_t sent = 0;  // bytes of headers sent (big) or header lines (slow)
  std::string in;   // what the server answered
  bool answered = false;
};

struct AttackTally {
  long opened = 0, closed_by_server = 0, refused = 0;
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
  }

  void Run(Clock::time_point end) {
    for (int kind = 0; kind < kKinds; ++kind) {
      for (int i = 0; i < options_.counts[kind]; ++i) Open(static_cast<Kind>(kind));
    }
    std::vector<pollfd> fds;
    while (Clock::now() < end) {
      fds.clear();
      for (const Attacker& a : attackers_) {
        short events = POLLIN;
        if (!a.out.empty() && Clock::now() >= a.next_send) events |= POLLOUT;
        fds.push_back({a.fd, events, 0});
      }
      poll(fds.data(), fds.size(), 50);
      const auto now = Clock::now();
      for (size_t i = 0; i < attackers_.size(); ++i) {
        Attacker& a = attackers_[i];
        if (fds[i].revents & (POLLIN | POLLERR | POLLHUP)) Read(a, now);
        if (a.fd >= 0 && (fds[i].revents & POLLOUT)) Write(a, now);
        if (a.fd >= 0 && a.out.empty() && now >= a.next_send) Refill(a, now);
      }
      // Those the server closed are opened again, so that the same number stay open.
      std::vector<Kind> reopen;
      for (size_t i = 0; i < attackers_.size(); ++i) {
        if (attackers_[i].fd >= 0) continue;
        reopen.push_back(attackers_[i].kind);
        attackers_[i] = attackers_.back();
        attackers_.pop_back();
        --i;
      }
      for (Kind kind : reopen) Open(kind);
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
          "%-4s attackers: %d open at once, %ld connections opened, %ld refused, %ld closed "
          "by the server",
          kKindNames[kind], options_.counts[kind], t.opened, t.refused, t.closed_by_server);
      if (!lives.empty()) {
        std::printf(" (after %.1f s median, %.1f s at most)", lives[lives.size() / 2],
                    lives.back());
      }
      for (const auto& [status, count] : t.statuses)
        std::printf(", %ld answered %d", count, status);
      std::printf("\n");
    }
  }

 private:
  void Open(Kind kind) {
    Attacker a;
    a.kind = kind;
    a.fd = Connect(options_.port);
    ++tallies_[kind].opened;
    if (a.fd < 0) {
      ++tallies_[kind].refused;
      return;
    }
    a.opened = a.next_send = Clock::now();
    const std::string request_line =
        "POST " + std::string(sorane::kFuriganaV1Path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    a.out = kind == kIdle ? GoodRequest(true) : request_line;
    attackers_.push_back(std::move(a));
  }

  void Read(Attacker& a, Clock::time_point now) {
    char buffer[16384];
    while (true) {
      const ssize_t n = recv(a.fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        if (a.in.size() < 4096)
          a.in.append(buffer, static_cast<size_t>(std::min<ssize_t>(n, 4096)));
        if (a.kind == kIdle && !a.answered && WholeAnswer(a.in)) a.answered = true;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      Closed(a, now);
      return;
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
    switch (a.kind) {
      case kSlow:
        a.out = "X-Slow-" + std::to_string(a.sent++) + ": 1\r\n";
        a.next_send = now + options_.interval;
        break;
      case kBig:
        if (a.sent < options_.big_bytes)
          a.out = big_chunk_;
        else
          a.next_send = now + std::chrono::hours(1);
        break;
      case kIdle:
        a.next_send = now + std::chrono::hours(1);
        break;
      case kKinds:
        break;
    }
  }

  void Closed(Attacker& a, Clock::time_point now) {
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
  std::string big_chunk_;
  std::vector<Attacker> attackers_;
  AttackTally tallies_[kKinds];
};

// One good request over a new connection; its latency, or a negative value for no answer.
double NormalRequest(int port, std::chrono::milliseconds timeout) {
  const auto start = Clock::now();
  const auto deadline = start + timeout;
  const int fd = Connect(port);
  if (fd < 0) return -1;
  std::string out = GoodRequest(false), in;
  pollfd p{fd, POLLOUT, 0};
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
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
    if (WholeAnswer(in)) break;
  }
  close(fd);
  if (StatusOf(in) != 200 || !WholeAnswer(in) || in.find("<WordList>") == std::string::npos)
    return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool ReadOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--port")
      o.port = std::atoi(value);
    else if (name == "--slow")
      o.counts[kSlow] = std::atoi(value);
    else if (name == "--idle")
      o.counts[kIdle] = std::atoi(value);
    else if (name == "--big")
      o.counts[kBig] = std::atoi(value);
    else if (name == "--big-mib")
      o.big_bytes = static_cast<size_t>(std::atof(value) * (1 << 20));
    else if (name == "--interval-ms")
      o.interval = std::chrono::milliseconds(std::atoi(value));
    else if (name == "--normal-clients")
      o.normal_clients = std::atoi(value);
    else if (name == "--seconds")
      o.seconds = std::atof(value);
    else if (name == "--timeout-ms")
      o.timeout = std::chrono::milliseconds(std::atoi(value));
    else
      return false;
  }
  for (int count : o.counts) {
    if (count < 0 || count > 10000) return false;
  }
  return o.port > 0 && o.port <= 65535 && o.normal_clients >= 0 && o.normal_clients <= 64 &&
         o.seconds > 0 && o.seconds <= 600 && o.interval.count() > 0 && o.timeout.count() > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s --port PORT [--slow N] [--idle N] [--big N] [--big-mib M]\n"
                 "       [--interval-ms MS] [--normal-clients C] [--seconds S] [--timeout-ms MS]\n"
                 "(127.0.0.1 only; N up to 10000, C up to 64, S up to 600)\n",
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
  std::atomic<long> failed{0};
  std::vector<std::thread> normal;
  for (int c = 0; c < options.normal_clients; ++c) {
    normal.emplace_back([&] {
      while (Clock::now() < end) {
        const double ms = NormalRequest(options.port, options.timeout);
        if (ms < 0) {
          ++failed;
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
  std::printf("attack: %d slow, %d idle, %d big (%.0f MiB each) for %.0f s\n",
              options.counts[kSlow], options.counts[kIdle], options.counts[kBig],
              options.big_bytes / 1048576.0, options.seconds);
  attack.Print();
  std::printf(
      "normal: %d clients, %zu answered, %ld without an answer within %lld ms; "
      "p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
      options.normal_clients, latencies.size(), failed.load(),
      static_cast<long long>(options.timeout.count()), at(0.5), at(0.99), at(1.0));
  return failed == 0 && !latencies.empty() ? 0 : 1;
}
