#include "server/server_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

namespace sorane {
namespace {

// Every field, one a line, so that a failure shows which differ.
std::string Describe(const ServerOptions& o) {
  const auto size = [](const std::optional<size_t>& n) {
    return n ? std::to_string(*n) : std::string("unset");
  };
  std::ostringstream out;
  out << "listen " << o.listen.host << " " << o.listen.port << "\ndicdir " << o.dicdir
      << "\ncompound " << o.compound_dicdir << "\nreadings " << o.readings << "\nthreads "
      << o.threads << "\ndrain " << o.drain_seconds << "\nper address "
      << size(o.max_connections_per_address) << "\nanswer mib " << size(o.max_answer_mib)
      << "\naccess log " << o.access_log << "\nhelp " << o.help << "\nversion " << o.version
      << "\n";
  return out.str();
}

// An environment of these variables alone.
ServerEnv Env(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ParseServerOptionsTest, GoodCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // What differs from the defaults.
    std::function<void(ServerOptions&)> expect;
  };
  const Case cases[] = {
      {"nothing", {}, {}, [](ServerOptions&) {}},
      {"every option",
       {"--listen", "0.0.0.0:8080", "--dicdir", "/d", "--compound-dicdir", "none", "--readings",
        "r.tsv", "--threads", "4", "--drain-seconds", "0", "--max-connections-per-address", "0",
        "--max-answer-mib", "64", "--access-log"},
       {},
       [](ServerOptions& o) {
         o.listen = {"0.0.0.0", 8080};
         o.dicdir = "/d";
         o.compound_dicdir = "none";
         o.readings = "r.tsv";
         o.threads = 4;
         o.drain_seconds = 0;
         o.max_connections_per_address = 0;
         o.max_answer_mib = 64;
         o.access_log = true;
       }},
      {"values after =",
       {"--threads=8", "--listen=127.0.0.1:0"},
       {},
       [](ServerOptions& o) {
         o.threads = 8;
         o.listen = {"127.0.0.1", 0};
       }},
      {"dictionaries from the environment",
       {},
       {{"SORANE_MECAB_DICDIR", "/env"}, {"SORANE_MECAB_COMPOUND_DICDIR", "none"}},
       [](ServerOptions& o) {
         o.dicdir = "/env";
         o.compound_dicdir = "none";
       }},
      {"the command line over the environment",
       {"--dicdir", "/cli"},
       {{"SORANE_MECAB_DICDIR", "/env"}},
       [](ServerOptions& o) { o.dicdir = "/cli"; }},
      {"an empty variable counts as unset",
       {},
       {{"SORANE_MECAB_DICDIR", ""}},
       [](ServerOptions&) {}},
      {"bounds",
       {"--threads", "1024", "--drain-seconds", "3600"},
       {},
       [](ServerOptions& o) {
         o.threads = 1024;
         o.drain_seconds = 3600;
       }},
      {"short help", {"-h"}, {}, [](ServerOptions& o) { o.help = true; }},
      {"version", {"--version"}, {}, [](ServerOptions& o) { o.version = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ServerOptions> parsed = ParseServerOptions(c.args, Env(c.env));
    ASSERT_TRUE(parsed) << parsed.description();
    ServerOptions expected;
    c.expect(expected);
    EXPECT_EQ(Describe(*parsed), Describe(expected));
  }
}

TEST(ParseServerOptionsTest, BadCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {"threads with letters",
       {"--threads", "4x"},
       "--threads takes a whole number 1..1024, not \"4x\""},
      {"threads 0", {"--threads", "0"}, "--threads takes a whole number 1..1024, not \"0\""},
      {"threads in hexadecimal",
       {"--threads=0x10"},
       "--threads takes a whole number 1..1024, not \"0x10\""},
      {"drain seconds over",
       {"--drain-seconds", "3601"},
       "--drain-seconds takes a whole number 0..3600, not \"3601\""},
      {"answer MiB 0",
       {"--max-answer-mib", "0"},
       "--max-answer-mib takes a whole number 1..1048576, not \"0\""},
      {"connections negative",
       {"--max-connections-per-address", "-1"},
       "--max-connections-per-address takes a whole number 0..1000000, not \"-1\""},
      {"listen without a port",
       {"--listen", "127.0.0.1"},
       "--listen takes HOST:PORT, for example 127.0.0.1:50505, not \"127.0.0.1\""},
      {"listen missing", {"--listen"}, "--listen needs a value"},
      {"empty dictionary folder", {"--dicdir="}, "--dicdir needs a folder"},
      {"empty readings", {"--readings", ""}, "--readings needs a FILE"},
      {"access log with a value", {"--access-log=yes"}, "--access-log takes no value"},
      {"unknown option", {"--port", "80"}, "unknown option \"--port\""},
      {"an operand", {"serve"}, "unexpected argument \"serve\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ServerOptions> parsed = ParseServerOptions(c.args, Env({}));
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.description(), c.error);
  }
}

TEST(ParseServerOptionsTest, HelpNamesEveryOption) {
  const std::string help = ServerUsage();
  EXPECT_EQ(help.rfind("Usage: sorane-server [options]\n", 0), 0u) << help;
  for (const char* option :
       {"--listen HOST:PORT", "--dicdir DIR", "--compound-dicdir DIR", "--readings FILE",
        "--threads N", "--drain-seconds N", "--max-connections-per-address N", "--max-answer-mib N",
        "--access-log", "-h, --help", "--version"}) {
    EXPECT_NE(help.find("\n  " + std::string(option)), std::string::npos) << option;
  }
  // The defaults it states are the server's own.
  const HttpServerLimits defaults;
  EXPECT_NE(help.find("(default " + std::to_string(defaults.max_connections_per_address)),
            std::string::npos);
  EXPECT_EQ(ServerVersionLine(), std::string("sorane-server ") + ServerVersion());
}

}  // namespace
}  // namespace sorane
