// sorane-server: the built-in reading engine over HTTP, for the front ends' --service option.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "cmdline/command_line.h"
#include "server/furigana_server.h"
#include "server/server_options.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  const sorane::Result<sorane::ServerOptions> parsed = sorane::ParseServerOptions(
      std::vector<std::string>(argv + 1, argv + argc), [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
      });
  if (!parsed)
    return sorane::ReportUsageError(sorane::kServerProgram, parsed.description(), std::cerr);
  const sorane::ServerOptions& options = *parsed;
  if (options.help || options.version) {
    std::cout << (options.help ? sorane::ServerUsage() : sorane::ServerVersionLine() + "\n");
    return 0;
  }
  const sorane::ListenAddress& address = options.listen;
  sorane::HttpServerLimits limits;
  if (options.max_connections_per_address) {
    limits.max_connections_per_address = *options.max_connections_per_address;
  }
  if (options.max_answer_mib) limits.max_answer_bytes = *options.max_answer_mib << 20;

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
  if (!options.readings.empty()) {
    auto watched = sorane::WatchedReadings::Open(
        options.readings, [](const std::string& line) { Say(stderr, line); });
    if (!watched) return Fail(watched.description());
    readings = *watched;
  }

  auto opened = sorane::FuriganaEngine::OpenFromSetting(options.dicdir, options.compound_dicdir);
  if (!opened) return Fail(opened.description());
  std::shared_ptr<const sorane::FuriganaEngine> engine = std::move(*opened);

  sorane::FuriganaServer server(engine, sorane::kServerMaxSentenceBytes, options.threads, limits);
  server.set_readings(readings);
  if (options.access_log) {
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
  std::thread stopper([&server, stop_signals, drain_seconds = options.drain_seconds] {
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
