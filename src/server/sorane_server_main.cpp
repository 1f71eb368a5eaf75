// sorane-server: the built-in reading engine over HTTP, for the front ends' --service option.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "server/furigana_server.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr const char* kUsage =
    "usage: sorane-server [--listen HOST:PORT] [--dicdir DIR] [--compound-dicdir DIR]\n"
    "                     [--readings FILE] [--threads N] [--drain-seconds N]\n"
    "                     [--max-connections-per-address N] [--max-answer-mib N] [--access-log]\n"
    "\n"
    "Answers the reading service's requests with the built-in engine over MeCab: V1 (POST or\n"
    "GET /FuriganaService/V1/furigana with the fields appid, sentence and grade) and V2\n"
    "(POST /FuriganaService/V2/furigana, JSON-RPC 2.0). GET /healthz answers 200 while the\n"
    "engine reads; GET /metrics gives the counts in the Prometheus text format.\n"
    "\n"
    "  --listen HOST:PORT  address to listen on (default 127.0.0.1:50505; port 0 picks a free\n"
    "                      port, printed at start)\n"
    "  --dicdir DIR        MeCab dictionary folder (default: $SORANE_MECAB_DICDIR, else UniDic,\n"
    "                      else IPADIC in the usual Debian places)\n"
    "  --compound-dicdir DIR\n"
    "                      dictionary that keeps compounds whole, read where it knows a run\n"
    "                      of UniDic's short words as one word (default:\n"
    "                      $SORANE_MECAB_COMPOUND_DICDIR, else IPADIC beside UniDic; \"none\"\n"
    "                      for none)\n"
    "  --readings FILE     the user's reading dictionary (surface, tab, reading[, tab, split\n"
    "                      with +]) for every answer, read again when it changes\n"
    "  --threads N         event loops serving the connections, and as many engine workers\n"
    "                      working out the answers, shared fairly among the connections\n"
    "                      (default: one per core, at least 2)\n"
    "  --drain-seconds N   on SIGINT or SIGTERM, how long to go on answering the requests\n"
    "                      already taken before closing what is left (default 10)\n"
    "  --max-connections-per-address N\n"
    "                      connections open at once from one client address (default 4096;\n"
    "                      0 for no bound); behind a balancer, above its connections to this\n"
    "                      server\n"
    "  --max-answer-mib N  MiB of answers held at once for clients that have not taken them\n"
    "                      (default 256); past it the longest-stalled are closed\n"
    "  --access-log        one line per request on standard error (time, request id, address,\n"
    "                      method, endpoint, status, size, time taken; never a sentence or an\n"
    "                      ID)\n"
    "  --version           show the version\n"
    "  --help              show this text\n"
    "\n"
    "On SIGINT or SIGTERM it stops taking connections, answers every request already taken,\n"
    "and exits. Front ends reach it with --service http://HOST:PORT\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "sorane-server: %s\n", message.c_str());
  return 2;
}

// A line for the operators, on `stream`, beginning with the time.
void Say(FILE* stream, const std::string& message) {
  std::fprintf(stream, "%s sorane-server: %s\n",
               sorane::LogTimestamp(std::chrono::system_clock::now()).c_str(), message.c_str());
  std::fflush(stream);
}

// "1 request", "2 requests".
std::string Counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A whole number from `min` to `max`, or nothing.
std::optional<long> Number(const char* text, long min, long max) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (*end || errno != 0 || n < min || n > max) return std::nullopt;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  sorane::ListenAddress address{sorane::kDefaultServerHost, sorane::kDefaultServerPort};
  const char* env_dicdir = std::getenv("SORANE_MECAB_DICDIR");
  std::string dicdir = env_dicdir ? env_dicdir : "";
  const char* env_compound_dicdir = std::getenv("SORANE_MECAB_COMPOUND_DICDIR");
  std::string compound_dicdir = env_compound_dicdir ? env_compound_dicdir : "";
  int threads = 0;
  int drain_seconds = 10;
  bool access_log = false;
  std::string readings_file;
  sorane::HttpServerLimits limits;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("sorane-server %s\n", sorane::ServerVersion());
      return 0;
    } else if (arg == "--listen") {
      const char* v = value();
      auto parsed = v ? sorane::ParseListenAddress(v) : std::nullopt;
      if (!parsed) return Fail("--listen needs HOST:PORT, for example 127.0.0.1:50505");
      address = *parsed;
    } else if (arg == "--dicdir") {
      const char* v = value();
      if (!v || !*v) return Fail("--dicdir needs a folder");
      dicdir = v;
    } else if (arg == "--compound-dicdir") {
      const char* v = value();
      if (!v || !*v) return Fail("--compound-dicdir needs a folder or none");
      compound_dicdir = v;
    } else if (arg == "--threads") {
      const auto n = Number(value(), 1, 1024);
      if (!n) return Fail("--threads needs a number from 1 to 1024");
      threads = static_cast<int>(*n);
    } else if (arg == "--max-connections-per-address") {
      const auto n = Number(value(), 0, 1000000);
      if (!n) return Fail("--max-connections-per-address needs a number from 0 to 1000000");
      limits.max_connections_per_address = static_cast<size_t>(*n);
    } else if (arg == "--max-answer-mib") {
      const auto n = Number(value(), 1, 1 << 20);
      if (!n) return Fail("--max-answer-mib needs a number from 1 to 1048576");
      limits.max_answer_bytes = static_cast<size_t>(*n) << 20;
    } else if (arg == "--readings") {
      const char* v = value();
      if (!v || !*v) return Fail("--readings needs a FILE");
      readings_file = v;
    } else if (arg == "--access-log") {
      access_log = true;
    } else if (arg == "--drain-seconds") {
      const auto n = Number(value(), 0, 3600);
      if (!n) return Fail("--drain-seconds needs a number from 0 to 3600");
      drain_seconds = static_cast<int>(*n);
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown argument " + arg);
    }
  }

#if defined(__GLIBC__)
  // Answers of a megabyte and more are mapped apart and given back to the system when freed:
  // left to the allocator's own rising threshold, they came from the threads' heaps, which
  // kept what clients that do not read had made them grow (a peak of 1.1 GiB beside 2,000
  // such clients, against 0.8 GiB so).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif

  // Every open connection takes a descriptor: allow as many as the system lets this process.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // SIGINT and SIGTERM are taken by one thread that stops the server; every other thread,
  // started after this (the dictionary's watcher, the server's), has them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::shared_ptr<sorane::WatchedReadings> readings;
  if (!readings_file.empty()) {
    auto watched = sorane::WatchedReadings::Open(
        readings_file, [](const std::string& line) { Say(stderr, line); });
    if (!watched) return Fail(watched.description());
    readings = *watched;
  }

  auto opened = sorane::FuriganaEngine::OpenFromSetting(dicdir, compound_dicdir);
  if (!opened) return Fail(opened.description());
  std::shared_ptr<const sorane::FuriganaEngine> engine = std::move(*opened);

  sorane::FuriganaServer server(engine, sorane::kServerMaxSentenceBytes, threads, limits);
  server.set_readings(readings);
  if (access_log) {
    server.set_access_log([](const std::string& line) {
      std::fprintf(stderr, "%s\n", line.c_str());
      std::fflush(stderr);
    });
  }
  const std::string shown_host =
      address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  const sorane::Result<int> bound = server.Bind(address);
  if (!bound) {
    return Fail("cannot listen on " + shown_host + ":" + std::to_string(address.port) + ": " +
                bound.description());
  }
  const int port = *bound;
  std::thread stopper([&server, stop_signals, drain_seconds] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // A signal that comes before the server runs stops it as soon as it does.
    while (!server.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.Stop(std::chrono::seconds(drain_seconds));
  });
  stopper.detach();

  // One line at the start and one at the end, for the operators.
  std::string running = "version " + std::string(sorane::ServerVersion()) + ", dictionary " +
                        engine->dictionary_dir() + " (" + engine->layout().name + ")";
  if (!engine->compound_dictionary_dir().empty()) {
    running += ", compounds " + engine->compound_dictionary_dir();
  }
  if (readings) running += ", readings " + readings->path().string();
  running += ", " + std::to_string(server.threads()) + " threads";
  Say(stdout, "listening on http://" + shown_host + ":" + std::to_string(port) +
                  std::string(sorane::kFuriganaV1Path) + " (" + running + ")");
  const bool ok = server.Run();
  const sorane::DrainReport drain = server.drain_report();
  Say(stdout, "stopped; the drain answered " + Counted(drain.answered, "request", "requests") +
                  " and closed " + Counted(drain.closed, "connection", "connections") + " (" +
                  std::to_string(drain.cut_off) + " cut off when the drain time ran out)");
  return ok ? 0 : 1;
}
