// POST /ruby beside V1 on the same text, against sorane-server on loopback: the whole text sent
// to the page's endpoint (as a form field and as a file), against every line of it sent to V1
// one after the other over one kept-alive connection (what a client of V1 does for the same
// work); then how long a short V1 request waits while other clients keep the page's endpoint
// busy with the whole text, against the same requests on an idle server.
//
// Usage: sorane_web_page_bench --port PORT --text FILE [--rounds 5] [--busy 4]
// Prints the median of the rounds for each and the ratios; exits 1 when an answer is not 200.
// Only 127.0.0.1 is ever addressed.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/furigana_v1.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return 0;
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

httplib::Client Client(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(600, 0);
  client.set_write_timeout(600, 0);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // else each request waits for a delayed ACK between its parts
  return client;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "sorane_web_page_bench: %s\n", what.c_str());
  std::exit(1);
}

void Expect200(const httplib::Result& result, const char* what) {
  if (!result) Fail(std::string(what) + ": no answer");
  if (result->status != 200) Fail(std::string(what) + ": HTTP " + std::to_string(result->status));
}

// Every line of the text to V1, one after the other; seconds.
double V1Lines(int port, const std::vector<std::string>& lines) {
  httplib::Client client = Client(port);
  const auto start = Clock::now();
  for (const std::string& line : lines) {
    const std::string body = sorane::EncodeForm(sorane::FuriganaForm("bench", line, ""));
    Expect200(client.Post(std::string(sorane::kFuriganaV1Path), body,
                          "application/x-www-form-urlencoded"),
              "V1");
  }
  return Seconds(Clock::now() - start);
}

// The whole text to POST /ruby, as the form's field or as a file; seconds.
double Ruby(int port, const std::string& text, bool as_file) {
  httplib::Client client = Client(port);
  const auto start = Clock::now();
  if (as_file) {
    Expect200(client.Post("/ruby", httplib::MultipartFormDataItems{{"file", text, "bench.txt",
                                                                    "text/plain"}}),
              "POST /ruby (file)");
  } else {
    Expect200(client.Post("/ruby", sorane::EncodeForm({{"text", text}, {"format", "aozora"}}),
                          "application/x-www-form-urlencoded"),
              "POST /ruby (text)");
  }
  return Seconds(Clock::now() - start);
}

// The latency of V1 requests for `sentence`, one after the other for `seconds`, in
// milliseconds.
std::vector<double> V1For(int port, const std::string& sentence, double seconds) {
  httplib::Client client = Client(port);
  const std::string body = sorane::EncodeForm(sorane::FuriganaForm("bench", sentence, ""));
  std::vector<double> latencies;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  while (Clock::now() < end) {
    const auto start = Clock::now();
    Expect200(client.Post(std::string(sorane::kFuriganaV1Path), body,
                          "application/x-www-form-urlencoded"),
              "V1 beside");
    latencies.push_back(Seconds(Clock::now() - start) * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, rounds = 5, busy = 4;
  std::string text_file;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--port")
      port = std::atoi(argv[i + 1]);
    else if (arg == "--text")
      text_file = argv[i + 1];
    else if (arg == "--rounds")
      rounds = std::atoi(argv[i + 1]);
    else if (arg == "--busy")
      busy = std::atoi(argv[i + 1]);
    else
      Fail("unknown argument " + arg);
  }
  if (port <= 0 || text_file.empty() || rounds < 1 || busy < 0) {
    Fail("usage: sorane_web_page_bench --port PORT --text FILE [--rounds 5] [--busy 4]");
  }
  std::ifstream in(text_file, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::printf("text: %zu bytes, %zu lines\n", text.size(), lines.size());

  std::vector<double> v1, ruby_text, ruby_file;
  for (int round = 0; round < rounds; ++round) {
    v1.push_back(V1Lines(port, lines));
    ruby_text.push_back(Ruby(port, text, false));
    ruby_file.push_back(Ruby(port, text, true));
  }
  const double base = Median(v1);
  std::printf("V1, every line in turn over one connection: %.3f s (median of %d)\n", base, rounds);
  std::printf("POST /ruby, the text as a field (aozora):   %.3f s  %.2fx V1\n", Median(ruby_text),
              Median(ruby_text) / base);
  std::printf("POST /ruby, the text as a file:             %.3f s  %.2fx V1\n", Median(ruby_file),
              Median(ruby_file) / base);

  // V1 requests, idle and beside clients that post the whole text over and over: a short one
  // (answered on its connection's loop) and one over 4 KiB (worked out on the fair pool, where
  // the documents' steps are too).
  std::string longer;
  for (const std::string& line : lines) {
    if (longer.size() > 6000) break;
    longer += line;
  }
  const std::string shorter = lines.front().substr(0, 120);
  struct Latency {
    const char* name;
    const std::string& sentence;
    std::vector<double> idle, loaded;
  };
  std::vector<Latency> runs = {{"short V1", shorter, {}, {}}, {"V1 over 4 KiB", longer, {}, {}}};
  for (Latency& run : runs) run.idle = V1For(port, run.sentence, 3);
  std::atomic<bool> stop{false};
  std::atomic<int> documents{0};
  std::vector<std::thread> loaders;
  for (int i = 0; i < busy; ++i) {
    loaders.emplace_back([&] {
      while (!stop) {
        Ruby(port, text, false);
        ++documents;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (Latency& run : runs) run.loaded = V1For(port, run.sentence, 3);
  stop = true;
  for (std::thread& loader : loaders) loader.join();
  for (const Latency& run : runs) {
    std::printf(
        "%s (%zu bytes), idle: p50 %.2f ms, p99 %.2f ms; beside %d clients of POST /ruby: "
        "p50 %.2f ms, p99 %.2f ms\n",
        run.name, run.sentence.size(), Percentile(run.idle, 0.5), Percentile(run.idle, 0.99), busy,
        Percentile(run.loaded, 0.5), Percentile(run.loaded, 0.99));
  }
  std::printf("(%d documents posted meanwhile)\n", documents.load());
  return 0;
}
