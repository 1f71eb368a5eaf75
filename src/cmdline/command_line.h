// The command line of a sorane program, read by CLI11 with the conventions all three programs
// keep:
// - `-h` and `--help` print the help, `--version` prints "PROGRAM VERSION", both to standard
//   output with exit status 0, whatever else the line holds;
// - an option's value follows it as the next argument or after "=" (`--grade 3`, `--grade=3`,
//   `--appid=` for an empty value; a one-letter option also as `-oFILE`);
// - an option given twice keeps its last value, though every value given must be good;
// - "--" ends the options;
// - numbers are whole decimal numbers within their range, nothing else ("4x", " 4", "+4",
//   "0x10" and "1e3" are errors);
// - a usage error is one line naming what is wrong, then a pointer to --help, exit status 2.
// The program's own text says which option means what; this layer only reads them.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace sorane {

// The exit status of a usage error.
inline constexpr int kExitUsage = 2;

// What a command line that could be read asks for.
enum class CommandLineAction {
  kRun,      // the options are taken: go on
  kHelp,     // print Help() and end with exit status 0
  kVersion,  // print VersionLine() and end with exit status 0
};

class CommandLine {
 public:
  // Takes one value of an option or an operand. Returns empty when the value is taken, else
  // what is wrong with it, worded to follow the option's name: "takes 0..8, not \"9\"".
  using Take = std::function<std::string(const std::string& value)>;

  // `program` names the program in the help, the version line and the messages; `synopsis`
  // follows it in the usage line ("[options] [FILE]").
  CommandLine(std::string program, std::string synopsis);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Paragraphs printed after the usage line, and after the options; already wrapped.
  void set_description(std::string text);
  void set_footer(std::string text);
  // The column at which the help of each option starts (default 20).
  void set_help_column(size_t column);

  // An option without a value. `names`: "--kana", or "-o,--output" for a short and a long one.
  void AddFlag(const std::string& names, std::string help, bool* on);
  // An option with a value, shown in the help as "NAMES VALUE_NAME". `take` is called for
  // every value given, in the order given, after the whole line has been read.
  void AddOption(const std::string& names, std::string value_name, std::string help, Take take);
  // At most one operand (an argument that is no option), shown as `name`.
  void AddOperand(std::string name, Take take);

  // Reads the arguments after the program's name. Pure but for what the Take calls do.
  Result<CommandLineAction> Parse(const std::vector<std::string>& args);

  // The help: usage line, description, every option with its help, footer.
  std::string Help() const;
  // "PROGRAM VERSION", with the project's version.
  std::string VersionLine() const;
  const std::string& program() const { return program_; }

 private:
  struct Parser;
  std::string program_;
  std::string synopsis_;
  std::string description_;
  std::string footer_;
  size_t help_column_ = 20;
  std::unique_ptr<Parser> parser_;
};

// One program's options read the one way: `describe` adds the options to a CommandLine, each
// writing into `options` (which holds the defaults), then `args` are parsed and the options'
// `help` and `version` set from what they ask for.
template <class Options>
Result<Options> ParseOptions(const std::string& program, const std::string& synopsis,
                             void (*describe)(CommandLine&, Options&),
                             const std::vector<std::string>& args, Options options = Options()) {
  CommandLine line(program, synopsis);
  describe(line, options);
  const Result<CommandLineAction> action = line.Parse(args);
  if (!action) return Failure{action.description()};
  options.help = *action == CommandLineAction::kHelp;
  options.version = *action == CommandLineAction::kVersion;
  return options;
}

// The help of the program whose options `describe` adds.
template <class Options>
std::string HelpOf(const std::string& program, const std::string& synopsis,
                   void (*describe)(CommandLine&, Options&)) {
  Options unused;
  CommandLine line(program, synopsis);
  describe(line, unused);
  return line.Help();
}

// "PROGRAM VERSION".
std::string VersionLineOf(const std::string& program);

// The options of the reading service that both front ends take, with one help text: --service
// URL, --appid ID and --time-limit S, each into its text (checked where the service is resolved,
// beside the environment's values).
void AddServiceOptions(CommandLine& line, std::optional<std::string>* service,
                       std::optional<std::string>* appid, std::optional<std::string>* time_limit);

// Takes a text into `out`. With `if_empty` set, an empty text is refused with that wording
// ("needs a FILE").
CommandLine::Take TakeText(std::optional<std::string>* out, std::string if_empty = {});
CommandLine::Take TakeText(std::string* out, std::string if_empty = {});
// Takes a whole number from `min` to `max` and hands it to `set`.
CommandLine::Take TakeNumber(long min, long max, std::function<void(long)> set);

// `text` as a whole decimal number from `min` to `max`: ASCII digits only, no sign, no spaces,
// no other base; or nothing.
std::optional<long> ParseWholeNumber(std::string_view text, long min, long max);

// Writes a usage error to `err`: "PROGRAM: MESSAGE", then "Try 'PROGRAM --help' for more
// information.". Returns kExitUsage.
int ReportUsageError(const std::string& program, const std::string& message, std::ostream& err);

}  // namespace sorane
