// A bounded load run against sorane-server on loopback: N clients send a mix of good and
// malformed reading requests for a fixed time, each client over its own kept-alive connection,
// and the run prints requests per second, what came back for each kind of request, and the
// latency of the answered ones (p50, p99, max).
//
// A good request must be answered HTTP 200 with a word list, a malformed one HTTP 400 with an
// <Error> answer. Anything else is a wrong answer, a 5xx is counted apart, and a request that
// got no answer at all is lost. The run fails (exit 1) on any wrong, 5xx or lost answer.
//
// Usage: sorane_server_load --port PORT [--clients 16] [--seconds 10]
// Only 127.0.0.1 is ever addressed.

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "protocol/furigana_v1.h"

namespace {

const std::string kPath(sorane::kFuriganaV1Path);

enum Kind {
  kText,        // everyday sentences, every grade
  kFreshText,   // sentences of random kanji and kana, so that the engine keeps meeting new words
  kPerKanji,    // "/漢/字/読" sentences
  kGet,         // a good request as GET
  kNoSentence,  // form without a sentence
  kBadGrade,    // grade outside "" and 1..8
  kTooLong,     // sentence beyond the server's limit
  kNotAForm,    // a body that is not a form at all
  kKinds,
};

constexpr std::array<const char*, kKinds> kNames = {
    "text", "fresh text", "per-kanji", "GET", "no sentence", "bad grade", "too long", "not a form"};

bool Good(Kind kind) { return kind <= kGet; }

struct Tally {
  std::atomic<long> right{0}, wrong{0}, server_error{0}, lost{0};
};

std::string FreshSentence(std::mt19937& random) {
  std::uniform_int_distribution<int> length(2, 40), kanji(0x4E00, 0x6FFF), hira(0x3041, 0x3093),
      pick(0, 2);
  std::u32string text;
  for (int i = length(random); i > 0; --i) {
    text.push_back(static_cast<char32_t>(pick(random) == 0 ? hira(random) : kanji(random)));
  }
  std::string out;
  for (char32_t c : text) {  // all three-byte UTF-8
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

httplib::Result Send(httplib::Client& client, Kind kind, size_t n, std::mt19937& random) {
  static const std::vector<std::string> sentences = {
      "漢字を読む",
      "東京タワーの高さは三百三十三メートルです。",
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
      "彼は思い出すように言い分を述べ、渡り鳥が南へ渡る季節になったと言った。",
      "ＡＢＣとabc、１２３と123、😀と𠮟。",
  };
  static const char* const kGrades[] = {"", "1", "2", "3", "4", "5", "6", "7", "8"};
  static const std::string too_long(70 * 1024, 'a');
  const std::string grade = kGrades[n % 9];
  switch (kind) {
    case kText:
      return client.Post(kPath, httplib::Params{{"appid", "load"},
                                                {"sentence", sentences[n % sentences.size()]},
                                                {"grade", grade}});
    case kFreshText:
      return client.Post(kPath,
                         httplib::Params{{"sentence", FreshSentence(random)}, {"grade", grade}});
    case kPerKanji:
      return client.Post(kPath,
                         httplib::Params{{"sentence", "/漢/字/読/東/京/大/人"}, {"grade", grade}});
    case kGet:
      return client.Get(std::string(kPath) + "?grade=" + grade + "&sentence=" +
                        httplib::detail::encode_query_param(sentences[n % sentences.size()]));
    case kNoSentence:
      return client.Post(kPath, httplib::Params{{"appid", "load"}, {"grade", grade}});
    case kBadGrade:
      return client.Post(kPath,
                         httplib::Params{{"sentence", "漢字"}, {"grade", n % 2 ? "9" : "x"}});
    case kTooLong:
      return client.Post(kPath, httplib::Params{{"sentence", too_long}});
    case kNotAForm:
      return client.Post(kPath, "<xml>not a form</xml>", "application/xml");
    case kKinds:
      break;
  }
  return client.Get("/");
}

}  // namespace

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
  std::array<Tally, kKinds> tallies;
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  std::vector<std::vector<float>> latencies(static_cast<size_t>(clients));  // ms, per client
  for (int t = 0; t < clients; ++t) {
    threads.emplace_back([&, t] {
      std::vector<float>& mine = latencies[static_cast<size_t>(t)];
      std::mt19937 random(static_cast<unsigned>(t));
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30, 0);
      // Two good requests in three, the malformed kinds in turn in between.
      for (size_t n = static_cast<size_t>(t); std::chrono::steady_clock::now() < end; ++n) {
        const Kind kind =
            n % 3 != 2 ? static_cast<Kind>(n / 3 % 4) : static_cast<Kind>(kNoSentence + n / 3 % 4);
        const auto sent = std::chrono::steady_clock::now();
        const httplib::Result res = Send(client, kind, n, random);
        if (res) {
          mine.push_back(
              std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - sent)
                  .count());
        }
        Tally& tally = tallies[kind];
        if (!res) {
          if (tally.lost++ < 3) {
            std::fprintf(stderr, "lost %s request: %s\n", kNames[kind],
                         httplib::to_string(res.error()).c_str());
          }
        } else if (res->status >= 500) {
          ++tally.server_error;
        } else if (Good(kind)
                       ? res->status == 200 && res->body.find("<WordList>") != std::string::npos
                       : res->status == 400 && res->body.find("<Error>") != std::string::npos) {
          ++tally.right;
        } else {
          ++tally.wrong;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long total = 0, failures = 0;
  std::printf("%-12s %10s %8s %6s %6s\n", "request", "right", "wrong", "5xx", "lost");
  for (int k = 0; k < kKinds; ++k) {
    const Tally& tally = tallies[static_cast<size_t>(k)];
    std::printf("%-12s %10ld %8ld %6ld %6ld\n", kNames[static_cast<size_t>(k)], tally.right.load(),
                tally.wrong.load(), tally.server_error.load(), tally.lost.load());
    total += tally.right + tally.wrong + tally.server_error + tally.lost;
    failures += tally.wrong + tally.server_error + tally.lost;
  }
  std::vector<float> all;
  for (const std::vector<float>& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  auto at = [&all](double q) {
    return all.empty() ? 0.0 : static_cast<double>(all[static_cast<size_t>(q * (all.size() - 1))]);
  };
  std::printf("load: %d clients for %.1f s: %ld requests, %.0f requests/s, %ld failures\n", clients,
              elapsed, total, total / elapsed, failures);
  std::printf("latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", at(0.5), at(0.99), at(1.0));
  return failures == 0 ? 0 : 1;
}
