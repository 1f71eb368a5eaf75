// The command line of sorane-ruby, read into a plain value before anything else happens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/text_encoding.h"
#include "command/ruby_command.h"

namespace sorane {

// How the document is written after the command.
enum class OutputFormat {
  kAozora,  // the document with every ruby as "｜base《reading》"
  kHtml,    // a UTF-8 HTML page with <ruby> elements
  kLists,   // one line per setruby hand-over, tab-separated
};

// Everything the command line says.
struct CliOptions {
  RubyOptions ruby;
  std::optional<std::string> service;  // --service; unset: the environment decides
  std::optional<std::string> appid;    // --appid; unset: the environment decides
  // --time-limit SECONDS, checked where the service is resolved; unset: the environment.
  std::optional<std::string> time_limit;
  // --readings: the user's reading dictionary file, or "none"; unset: sorane-readings.tsv in
  // the preferences folder.
  std::optional<std::string> readings;
  bool first = false;  // --first: ruby only where a word first appears with its reading
  // --jobs N: items looked up side by side, 1..kMaxJobs; unset: as many as the service suits.
  std::optional<int> jobs;
  OutputFormat format = OutputFormat::kAozora;
  bool vertical = false;  // --vertical: the HTML page in vertical writing
  // --encoding: how a text document is read and written back (an IDML package is UTF-8).
  TextEncoding encoding = TextEncoding::kUtf8;
  std::string input = "-";   // "-" is standard input
  std::string output = "-";  // "-" is standard output
  // --review FILE: the readings worth a second look are written there (built-in engine only).
  std::optional<std::string> review;
  std::optional<long> review_margin;  // --review-margin COST; unset: the engine's default
  bool help = false;                  // -h, --help: print UsageText() and nothing else
  bool version = false;               // --version: print VersionText() and nothing else
};

// The most items --jobs may look up side by side.
inline constexpr int kMaxJobs = 256;

// The program's name, as its messages begin.
inline constexpr const char* kCliProgram = "sorane-ruby";

// Reads the arguments after the program name with the conventions of cmdline/command_line.h:
// the options, or one line for the user that says why they cannot be read. Options and the one
// FILE may come in any order; "--" ends the options. Pure: no environment, no files.
Result<CliOptions> ParseCliArguments(const std::vector<std::string>& args);

// The text --help prints.
std::string UsageText();
// The line --version prints.
std::string VersionText();

}  // namespace sorane
