// For the server's tests: a FuriganaServer on a free loopback port, a raw HTTP connection
// that sends exactly the bytes a test gives, and sorane-server started as a program.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_testing.h"
#include "server/furigana_server.h"

namespace sorane::testing {

// A server on a free loopback port, stopped (and drained) at the end of the test.
class RunningServer {
 public:
  explicit RunningServer(size_t max_sentence_bytes = kServerMaxSentenceBytes,
                         HttpServerLimits limits = {}, int threads = 16)
      : server_(SharedEngine(), max_sentence_bytes, threads, limits) {
    port_ = *server_.Bind({"127.0.0.1", 0});
    thread_ = std::thread([this] { server_.Run(); });
    while (!server_.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RunningServer() { Stop(); }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  // Drains and waits for the server to end.
  void Stop(std::chrono::milliseconds drain = std::chrono::seconds(5)) {
    if (!thread_.joinable()) return;
    server_.Stop(drain);
    thread_.join();
  }
  int port() const { return port_; }
  FuriganaServer& server() { return server_; }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    return client;
  }

 private:
  FuriganaServer server_;
  int port_ = -1;
  std::thread thread_;
};

// One TCP connection to 127.0.0.1 that sends and reads raw bytes.
class RawConnection {
 public:
  // From `source`, another loopback address, when not null; with a receive buffer of
  // `receive_buffer` bytes when not 0 (a client that reads slowly, or not at all).
  explicit RawConnection(int port, const char* source = nullptr, int receive_buffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (receive_buffer > 0) {
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, source, &from.sin_addr);
      if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // Sends all of `data`; false once the connection is gone.
  bool Send(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Reads one whole answer (its head and a Content-Length body) within `timeout`; empty when
  // the connection ended or the time ran out first.
  std::string ReadAnswer(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      if (const size_t whole = WholeAnswerLength(); whole > 0) {
        std::string answer = in_.substr(0, whole);
        in_.erase(0, whole);
        return answer;
      }
      if (!ReadSome(deadline)) return "";
    }
  }

  // True once the server has closed the connection within `timeout` (what it sends on the
  // way is kept for ReadAnswer).
  bool ClosedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (ReadSome(deadline)) {
    }
    return closed_;
  }

  // The answer's status, 0 for none.
  static int Status(const std::string& answer) {
    return answer.size() > 12 && answer.compare(0, 5, "HTTP/") == 0 ? std::atoi(&answer[9]) : 0;
  }

 private:
  size_t WholeAnswerLength() const {
    const size_t end = in_.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::string head = in_.substr(0, end);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t field = head.find("\r\ncontent-length:");
    const size_t length =
        field == std::string::npos ? 0 : std::strtoul(&head[field + 17], nullptr, 10);
    return in_.size() >= end + 4 + length ? end + 4 + length : 0;
  }

  // Reads what is there, waiting until `deadline`; false once closed or timed out.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    if (closed_ || fd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    in_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  std::string in_;
  bool closed_ = false;
};

// A V1 request for `sentence`, ready to send.
inline std::string V1Request(const std::string& sentence, bool keep_alive = true) {
  const std::string body = EncodeForm(FuriganaForm("test", sentence, ""));
  return "POST " + std::string(kFuriganaV1Path) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         (keep_alive ? "" : "Connection: close\r\n") +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// sorane-server run as a program on a free port, its standard output read until it says where
// it listens. Killed at the end of the test if still running.
class ServerProgram {
 public:
  explicit ServerProgram(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      std::vector<char*> argv = {const_cast<char*>("sorane-server"), const_cast<char*>("--listen"),
                                 const_cast<char*>("127.0.0.1:0")};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(SORANE_SERVER_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    output_ = fdopen(out[0], "r");
    char line[1024] = {};
    if (output_ && fgets(line, sizeof line, output_)) {
      start_line_ = line;
      static constexpr std::string_view kListening = "sorane-server: listening on http://127.0.0.1:";
      if (const size_t at = start_line_.find(kListening); at != std::string::npos) {
        port_ = std::atoi(start_line_.c_str() + at + kListening.size());
      }
    }
  }
  ~ServerProgram() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
  }
  ServerProgram(const ServerProgram&) = delete;
  ServerProgram& operator=(const ServerProgram&) = delete;

  int port() const { return port_; }
  // The line it said at start, and the next one on its standard output (the line it says when
  // it stops), empty when there is none.
  const std::string& start_line() const { return start_line_; }
  std::string NextLine() {
    char line[1024] = {};
    return output_ && fgets(line, sizeof line, output_) ? std::string(line) : std::string();
  }
  void Signal(int sig) { kill(pid_, sig); }

  // Waits for the program to end; its exit status, or -1 when it did not end within `timeout`
  // or did not exit normally.
  int Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
  std::string start_line_;
  bool reaped_ = false;
};

}  // namespace sorane::testing
