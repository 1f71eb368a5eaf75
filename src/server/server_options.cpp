#include "server/server_options.h"

#include "cmdline/command_line.h"

namespace sorane {
namespace {

constexpr const char* kDescription =
    "Answers the reading service's requests with the built-in engine over MeCab: V1 (POST or\n"
    "GET /FuriganaService/V1/furigana with the fields appid, sentence and grade) and V2\n"
    "(POST /FuriganaService/V2/furigana, JSON-RPC 2.0). GET /healthz answers 200 while the\n"
    "engine reads; GET /metrics gives the counts in the Prometheus text format.";

constexpr const char* kFooter =
    "On SIGINT or SIGTERM it stops taking connections, answers every request already taken,\n"
    "and exits. Front ends reach it with --service http://HOST:PORT\n";

// The options of sorane-server, read into `options`.
void DescribeOptions(CommandLine& line, ServerOptions& options) {
  line.set_description(kDescription);
  line.set_footer(kFooter);
  line.set_help_column(22);
  line.AddOption("--listen", "HOST:PORT",
                 "address to listen on (default 127.0.0.1:50505; port 0 picks a free port, "
                 "printed at start)",
                 [&options](const std::string& value) -> std::string {
                   const std::optional<ListenAddress> address = ParseListenAddress(value);
                   if (!address) {
                     return "takes HOST:PORT, for example 127.0.0.1:50505, not \"" + value + "\"";
                   }
                   options.listen = *address;
                   return {};
                 });
  line.AddOption("--dicdir", "DIR",
                 "MeCab dictionary folder (default: $SORANE_MECAB_DICDIR, else UniDic, else "
                 "IPADIC in the usual Debian places)",
                 TakeText(&options.dicdir, "needs a folder"));
  line.AddOption("--compound-dicdir", "DIR",
                 "dictionary that keeps compounds whole, read where it knows a run of UniDic's "
                 "short words as one word (default: $SORANE_MECAB_COMPOUND_DICDIR, else IPADIC "
                 "beside UniDic; \"none\" for none)",
                 TakeText(&options.compound_dicdir, "needs a folder or \"none\""));
  line.AddOption("--readings", "FILE",
                 "the user's reading dictionary (surface, tab, reading[, tab, split with +]) for "
                 "every answer, read again when it changes",
                 TakeText(&options.readings, "needs a FILE"));
  line.AddOption(
      "--threads", "N",
      "event loops serving the connections, and as many engine workers working out the "
      "answers, shared fairly among the connections, 1..1024 (default: one per core, "
      "at least 2)",
      TakeNumber(1, 1024, [&options](long n) { options.threads = static_cast<int>(n); }));
  line.AddOption(
      "--drain-seconds", "N",
      "on SIGINT or SIGTERM, how long to go on answering the requests already taken "
      "before closing what is left, 0..3600 (default 10)",
      TakeNumber(0, 3600, [&options](long n) { options.drain_seconds = static_cast<int>(n); }));
  const HttpServerLimits defaults;
  line.AddOption("--max-connections-per-address", "N",
                 "connections open at once from one client address, 0..1000000 (default " +
                     std::to_string(defaults.max_connections_per_address) +
                     "; 0 for no bound); behind a balancer, above its connections to this server",
                 TakeNumber(0, 1000000, [&options](long n) {
                   options.max_connections_per_address = static_cast<size_t>(n);
                 }));
  line.AddOption("--max-answer-mib", "N",
                 "MiB of answers held at once for clients that have not taken them, 1..1048576 "
                 "(default " +
                     std::to_string(defaults.max_answer_bytes >> 20) +
                     "); past it the longest-stalled are closed",
                 TakeNumber(1, 1 << 20, [&options](long n) {
                   options.max_answer_mib = static_cast<size_t>(n);
                 }));
  line.AddFlag("--access-log",
               "one line per request on standard error (time, request id, address, method, "
               "endpoint, status, size, time taken; never a sentence or an ID)",
               &options.access_log);
}

}  // namespace

Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                         const ServerEnv& env) {
  ServerOptions options;
  const auto from_env = [&env](const char* name) {
    std::optional<std::string> value = env ? env(name) : std::nullopt;
    return value && !value->empty() ? *value : std::string();
  };
  options.dicdir = from_env("SORANE_MECAB_DICDIR");
  options.compound_dicdir = from_env("SORANE_MECAB_COMPOUND_DICDIR");
  return ParseOptions(kServerProgram, "[options]", DescribeOptions, args, std::move(options));
}

std::string ServerUsage() { return HelpOf(kServerProgram, "[options]", DescribeOptions); }

std::string ServerVersionLine() { return VersionLineOf(kServerProgram); }

}  // namespace sorane
