// A keep-alive load client for sorane-server on loopback, written to measure the server and not
// itself: each client is one thread with one blocking socket, its requests made up front, and it
// sends one request after another over the same connection, reading each answer by its
// Content-Length (or its chunks) with no HTTP library in between. For each number of clients it
// prints the requests per second, the median and 99th-percentile latency, and how often the
// server closed a kept-alive connection (a per-connection request limit shows here), then goes
// on to the next number. Every answer must be HTTP 200 with a word list.
//
// Usage: sorane_server_keepalive --port PORT [--clients 1,8,64] [--seconds 5] [--sentences FILE]
//   FILE: one sentence a line (default: a few everyday sentences). Only 127.0.0.1 is addressed;
//   each round ends after SECONDS, and the whole run after the last round.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPath = "/FuriganaService/V1/furigana";

std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Request(int port, std::string_view sentence) {
  const std::string body = "appid=bench&sentence=" + FormEncode(sentence) + "&grade=";
  return "POST " + std::string(kPath) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One connection with a read buffer.
class Connection {
 public:
  explicit Connection(int port) : port_(port) {}
  ~Connection() { Close(); }

  bool Open() {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval timeout{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      Close();
      return false;
    }
    buffer_.clear();
    return true;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool is_open() const { return fd_ >= 0; }

  bool Send(const std::string& request) {
    size_t sent = 0;
    while (sent < request.size()) {
      const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads one answer: its status, its body, and whether the server closes the connection
  // after it. False when the connection ended before a whole answer.
  bool Receive(int& status, std::string& body, bool& closes) {
    size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return false;
    }
    std::string head = buffer_.substr(0, head_end);
    buffer_.erase(0, head_end + 4);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.size() < 12 || head.compare(0, 5, "http/") != 0) return false;
    status = std::atoi(head.c_str() + 9);
    closes = head.find("\r\nconnection: close") != std::string::npos ||
             head.compare(0, 8, "http/1.0") == 0;
    body.clear();
    const size_t length_at = head.find("\r\ncontent-length:");
    if (length_at != std::string::npos) {
      const size_t length = std::strtoul(head.c_str() + length_at + 17, nullptr, 10);
      while (buffer_.size() < length) {
        if (!Fill()) return false;
      }
      body = buffer_.substr(0, length);
      buffer_.erase(0, length);
      return true;
    }
    if (head.find("\r\ntransfer-encoding: chunked") == std::string::npos) return false;
    for (;;) {
      size_t line_end;
      while ((line_end = buffer_.find("\r\n")) == std::string::npos) {
        if (!Fill()) return false;
      }
      const size_t size = std::strtoul(buffer_.c_str(), nullptr, 16);
      while (buffer_.size() < line_end + 2 + size + 2) {
        if (!Fill()) return false;
      }
      body.append(buffer_, line_end + 2, size);
      buffer_.erase(0, line_end + 2 + size + 2);
      if (size == 0) return true;  // no trailers are sent by the server
    }
  }

 private:
  bool Fill() {
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int port_;
  int fd_ = -1;
  std::string buffer_;
};

struct ClientTally {
  std::vector<double> latencies_us;
  long bad = 0;          // answered, but not 200 with a word list
  long lost = 0;         // the connection ended before an answer
  long closes = 0;       // answers after which the server closed the connection
  long connections = 0;  // connections opened
};

void RunClient(int port, const std::vector<std::string>& requests, size_t first,
               Clock::time_point end, ClientTally& tally) {
  Connection connection(port);
  std::string body;
  tally.latencies_us.reserve(1 << 16);
  for (size_t i = first; Clock::now() < end; ++i) {
    if (!connection.is_open()) {
      if (!connection.Open()) {
        ++tally.lost;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      ++tally.connections;
    }
    const std::string& request = requests[i % requests.size()];
    const Clock::time_point start = Clock::now();
    int status = 0;
    bool closes = false;
    if (!connection.Send(request) || !connection.Receive(status, body, closes)) {
      ++tally.lost;
      connection.Close();
      continue;
    }
    tally.latencies_us.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (status != 200 || body.find("WordList") == std::string::npos) ++tally.bad;
    if (closes) {
      ++tally.closes;
      connection.Close();
    }
  }
}

double Percentile(std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0;
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(share * sorted.size()));
  return sorted[at];
}

std::vector<int> ParseList(const char* text) {
  std::vector<int> out;
  for (const char* p = text; *p;) {
    out.push_back(std::atoi(p));
    p = std::strchr(p, ',');
    if (!p) break;
    ++p;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::vector<int> clients = {1, 8, 64};
  double seconds = 5;
  std::string sentences_file;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--port") {
      port = std::atoi(argv[i + 1]);
    } else if (flag == "--clients") {
      clients = ParseList(argv[i + 1]);
    } else if (flag == "--seconds") {
      seconds = std::atof(argv[i + 1]);
    } else if (flag == "--sentences") {
      sentences_file = argv[i + 1];
    } else {
      std::fprintf(stderr, "sorane_server_keepalive: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (port <= 0 || port > 65535 || seconds <= 0 || seconds > 600 || clients.empty() ||
      std::any_of(clients.begin(), clients.end(), [](int n) { return n < 1 || n > 1024; })) {
    std::fprintf(stderr,
                 "usage: sorane_server_keepalive --port PORT [--clients 1,8,64] [--seconds 5] "
                 "[--sentences FILE]\n");
    return 2;
  }
  std::vector<std::string> sentences;
  if (!sentences_file.empty()) {
    std::ifstream in(sentences_file);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.size() < 4000) sentences.push_back(line);
    }
  }
  if (sentences.empty()) {
    sentences = {"漢字を読むのは楽しい。", "東京タワーへ行く。", "今日は良い天気ですね。",
                 "図書館で本を借りました。", "金曜日に富士山へ登る予定です。"};
  }
  std::vector<std::string> requests;
  requests.reserve(sentences.size());
  for (const std::string& s : sentences) requests.push_back(Request(port, s));

  bool failed = false;
  for (const int n : clients) {
    std::vector<ClientTally> tallies(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int c = 0; c < n; ++c) {
      threads.emplace_back(RunClient, port, std::cref(requests),
                           static_cast<size_t>(c) * 7919 % requests.size(), end,
                           std::ref(tallies[static_cast<size_t>(c)]));
    }
    for (std::thread& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    ClientTally sum;
    for (ClientTally& t : tallies) {
      all.insert(all.end(), t.latencies_us.begin(), t.latencies_us.end());
      sum.bad += t.bad;
      sum.lost += t.lost;
      sum.closes += t.closes;
      sum.connections += t.connections;
    }
    std::sort(all.begin(), all.end());
    std::printf(
        "%3d clients: %8.0f requests/s, p50 %7.3f ms, p99 %7.3f ms; %ld answers over %ld "
        "connections (%ld closed by the server), %ld bad, %ld lost\n",
        n, static_cast<double>(all.size()) / elapsed, Percentile(all, 0.50) / 1000,
        Percentile(all, 0.99) / 1000, static_cast<long>(all.size()), sum.connections, sum.closes,
        sum.bad, sum.lost);
    std::fflush(stdout);
    failed = failed || sum.bad > 0 || sum.lost > 0;
  }
  return failed ? 1 : 0;
}
