// The command line of sorane-server, read into plain values before anything starts.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "server/furigana_server.h"

namespace sorane {

struct ServerOptions {
  ListenAddress listen{kDefaultServerHost, kDefaultServerPort};  // --listen HOST:PORT
  // --dicdir, else $SORANE_MECAB_DICDIR; empty: the engine's own choice (UniDic, else IPADIC).
  std::string dicdir;
  // --compound-dicdir, else $SORANE_MECAB_COMPOUND_DICDIR; "none" for none; empty: the default.
  std::string compound_dicdir;
  std::string readings;  // --readings FILE; empty for none
  int threads = 0;       // --threads N; 0: one per core, at least 2
  int drain_seconds = 10;
  // --max-connections-per-address N (0: no bound) and --max-answer-mib N; unset: the server's
  // defaults.
  std::optional<size_t> max_connections_per_address;
  std::optional<size_t> max_answer_mib;
  bool access_log = false;
  bool help = false;     // -h, --help: print ServerUsage() and nothing else
  bool version = false;  // --version: print ServerVersionLine() and nothing else
};

// The program's name, as its messages begin.
inline constexpr const char* kServerProgram = "sorane-server";

// Reads one environment variable; nothing when it is not set.
using ServerEnv = std::function<std::optional<std::string>(const char* name)>;

// Reads the arguments after the program name with the conventions of cmdline/command_line.h,
// the dictionary folders defaulting to the environment's (an empty variable counts as unset):
// the options, or one line saying what is wrong. Pure but for `env`.
Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                         const ServerEnv& env);

// The text --help prints.
std::string ServerUsage();
// The line --version prints.
std::string ServerVersionLine();

}  // namespace sorane
