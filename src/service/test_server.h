// A cpp-httplib server on 127.0.0.1 and a free port for the tests of this folder. Register
// handlers on server(), then Start(); the destructor stops it. StallingServer is one that
// stops sending halfway through an answer.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace sorane::testing {

class TestServer {
 public:
  TestServer() {
    // The tests talk to loopback only, never through a proxy from the environment.
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
  }
  ~TestServer() {
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  httplib::Server& server() { return server_; }

  // Binds a free port on 127.0.0.1 and serves on a thread of its own until destroyed.
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // "http://127.0.0.1:<port>", the base URL of the server.
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
};

// Answers each POST to `path` with `part`, then holds the connection open without another byte
// until the server is destroyed: a service that stalls halfway through its answer.
class StallingServer {
 public:
  StallingServer(const std::string& path, std::string part) : part_(std::move(part)) {
    server_.server().Post(path, [this](const httplib::Request&, httplib::Response& res) {
      auto sent = std::make_shared<bool>(false);
      res.set_chunked_content_provider("text/xml", [this, sent](size_t, httplib::DataSink& sink) {
        if (!*sent) {
          *sent = true;
          sink.write(part_.data(), part_.size());
          return true;
        }
        std::unique_lock lock(mutex_);
        released_cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        return false;
      });
    });
    server_.Start();
  }
  ~StallingServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_cv_.notify_all();
  }

  // "http://127.0.0.1:<port>", the base URL of the server.
  std::string BaseUrl() const { return server_.BaseUrl(); }

 private:
  std::string part_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  TestServer server_;  // last, so that it stops before the state its handler uses goes
};

// A port on 127.0.0.1 where nothing listens: bound once, never listened on, closed again.
inline int ClosedPort() {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = -1;
  if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(sock);
  return port;
}

}  // namespace sorane::testing
