// A bounded load run against sorane-server on loopback: N clients post reading requests for a
// fixed time, each over one kept-alive connection, and the run prints requests per second and
// errors (transfer failures and answers other than HTTP 200 with a word list).
//
// Usage: sorane_server_load --port PORT [--clients 16] [--seconds 10]
// Only 127.0.0.1 is ever addressed.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int port = 0, clients = 16;
  double seconds = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) port = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--clients") == 0) clients = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  }
  if (port <= 0 || port > 65535 || clients < 1 || clients > 256 || seconds <= 0 || seconds > 600) {
    std::fprintf(stderr,
                 "usage: %s --port PORT [--clients 1..256] [--seconds 0..600] (127.0.0.1 only)\n",
                 argv[0]);
    return 2;
  }
  const std::vector<std::string> sentences = {
      "漢字を読む",
      "東京タワーの高さは三百三十三メートルです。",
      "/漢/字/読",
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
      "彼は思い出すように言い分を述べ、渡り鳥が南へ渡る季節になったと言った。",
  };
  std::atomic<long> ok{0}, errors{0};
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(seconds));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30, 0);
      for (size_t n = t; std::chrono::steady_clock::now() < end; ++n) {
        static const char* const kGrades[] = {"", "1", "2", "3", "4", "5", "6", "7", "8"};
        httplib::Params form = {{"appid", "load"},
                                {"sentence", sentences[n % sentences.size()]},
                                {"grade", kGrades[n % 9]}};
        auto res = client.Post("/FuriganaService/V1/furigana", form);
        if (res && res->status == 200 && res->body.find("<WordList>") != std::string::npos) {
          ++ok;
        } else {
          ++errors;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("load: %d clients for %.1f s: %ld requests, %.0f requests/s, %ld errors\n", clients,
              elapsed, ok.load() + errors.load(), (ok.load() + errors.load()) / elapsed,
              errors.load());
  return errors.load() == 0 ? 0 : 1;
}
