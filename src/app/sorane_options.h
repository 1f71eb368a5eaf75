// The command line of the sorane window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace sorane {

struct SoraneOptions {
  // A document on disk that stands in for the host application.
  std::optional<std::string> document;
  // --encoding of text documents: "utf-8" (unset), "cp932" or "euc-jp".
  std::optional<std::string> encoding;
  // The furigana service ("local" or a base URL) and the application ID; unset means the
  // environment, then the built-in engine.
  std::optional<std::string> service;
  std::optional<std::string> appid;
  // --time-limit SECONDS for each request to a remote service; unset means the environment,
  // then 120.
  std::optional<std::string> time_limit;
  // Save a PNG of the window once it has opened, then quit.
  std::optional<std::string> screenshot;
  bool help = false;     // -h, --help: print SoraneUsage() and nothing else
  bool version = false;  // --version: print SoraneVersion() and nothing else
};

// The program's name, as its messages begin.
inline constexpr const char* kSoraneProgram = "sorane";

// Reads the arguments after the program name with the conventions of cmdline/command_line.h:
// the options, or one line naming what is wrong. The window takes no operands, and none of the
// toolkit's own options (-platform): the toolkit never sees the command line.
Result<SoraneOptions> ParseSoraneOptions(const std::vector<std::string>& args);

// The text --help prints.
std::string SoraneUsage();
// The line --version prints.
std::string SoraneVersion();

}  // namespace sorane
