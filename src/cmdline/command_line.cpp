#include "cmdline/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <ostream>

#include "cmdline/version.h"

namespace sorane {
namespace {

// Columns a UTF-8 text takes on a terminal: two for East Asian wide characters (from U+1100 on,
// near enough for the kana, kanji and full-width forms of the help texts), one for the rest.
size_t Columns(std::string_view text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    columns += length >= 3 ? 2 : 1;
    i += length;
  }
  return columns;
}

// `text` wrapped at spaces into lines of at most `width` columns, each after `indent` spaces but
// the first, which starts after `first_used` columns already written on its line.
std::string Wrapped(std::string_view text, size_t indent, size_t first_used, size_t width) {
  std::string out;
  size_t used = first_used;
  bool line_empty = true;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    if (!word.empty()) {
      if (!line_empty && used + 1 + Columns(word) > width) {
        out += "\n" + std::string(indent, ' ');
        used = indent;
        line_empty = true;
      }
      if (!line_empty) {
        out += ' ';
        ++used;
      }
      out += word;
      used += Columns(word);
      line_empty = false;
    }
    start = end + 1;
  }
  return out;
}

constexpr size_t kHelpWidth = 90;

}  // namespace

struct CommandLine::Parser {
  // One option with a value as CLI11 holds it, with what takes its values.
  struct ValueOption {
    CLI::Option* option;
    std::string shown;  // the name the messages use: the long one when there is one
    CommandLine::Take take;
  };

  CLI::App app;
  std::vector<ValueOption> values;
  std::vector<std::pair<CLI::Option*, bool*>> flags;
  std::vector<std::string> flag_names;  // long and short names of the flags
  CLI::Option* operand = nullptr;
  std::string operand_name;
  CommandLine::Take operand_take;
  // The help's lines for the options, in the order they were added.
  std::vector<std::pair<std::string, std::string>> help_rows;
};

namespace {

// "-o,--output" -> "--output"; "-h" -> "-h".
std::string ShownName(const std::string& names) {
  std::string shown;
  size_t start = 0;
  while (start <= names.size()) {
    const size_t end = std::min(names.find(',', start), names.size());
    const std::string name = names.substr(start, end - start);
    if (shown.empty() || name.rfind("--", 0) == 0) shown = name;
    start = end + 1;
  }
  return shown;
}

// "-o,--output" -> "-o, --output", as the help shows it.
std::string HelpNames(const std::string& names) {
  std::string shown = names;
  for (size_t at = shown.find(','); at != std::string::npos; at = shown.find(',', at + 2)) {
    shown.insert(at + 1, " ");
  }
  return shown;
}

}  // namespace

CommandLine::CommandLine(std::string program, std::string synopsis)
    : program_(std::move(program)),
      synopsis_(std::move(synopsis)),
      parser_(std::make_unique<Parser>()) {
  CLI::App& app = parser_->app;
  app.name(program_);
  // The help and version flags are read before anything else (Parse), and unknown arguments
  // are said in this program's words rather than CLI11's.
  app.set_help_flag();
  app.allow_extras();
  // Every value of an option is kept, so that each is checked and the last one wins.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CommandLine::~CommandLine() = default;

void CommandLine::set_description(std::string text) { description_ = std::move(text); }
void CommandLine::set_footer(std::string text) { footer_ = std::move(text); }
void CommandLine::set_help_column(size_t column) { help_column_ = column; }

void CommandLine::AddFlag(const std::string& names, std::string help, bool* on) {
  // A const description: given a non-const string, CLI11 would take it for the flag's variable.
  const std::string& description = help;
  CLI::Option* option = parser_->app.add_flag(names, description);
  // "--kana=1" is refused: a flag takes no value.
  option->disable_flag_override();
  for (const std::string& name : option->get_lnames()) parser_->flag_names.push_back("--" + name);
  for (const std::string& name : option->get_snames()) parser_->flag_names.push_back("-" + name);
  parser_->flags.emplace_back(option, on);
  parser_->help_rows.emplace_back(HelpNames(names), std::move(help));
}

void CommandLine::AddOption(const std::string& names, std::string value_name, std::string help,
                            Take take) {
  CLI::Option* option = parser_->app.add_option(names, CLI::callback_t{}, help, false);
  option->type_size(1)->expected(1)->type_name(value_name);
  parser_->values.push_back({option, ShownName(names), std::move(take)});
  parser_->help_rows.emplace_back(HelpNames(names) + " " + value_name, std::move(help));
}

void CommandLine::AddOperand(std::string name, Take take) {
  parser_->operand = parser_->app.add_option(name, CLI::callback_t{}, "", false);
  parser_->operand->type_size(1)->expected(1);
  parser_->operand_name = std::move(name);
  parser_->operand_take = std::move(take);
}

Result<CommandLineAction> CommandLine::Parse(const std::vector<std::string>& args) {
  Parser& parser = *parser_;
  // -h, --help and --version win over anything else on the line, even over what is wrong
  // with it, so that help is always at hand.
  const auto options_end = std::find(args.begin(), args.end(), "--");
  const auto given = [&](std::string_view name) {
    return std::find(args.begin(), options_end, name) != options_end;
  };
  if (given("-h") || given("--help")) return CommandLineAction::kHelp;
  if (given("--version")) return CommandLineAction::kVersion;

  // CLI11 reads "--name=" as a name with no value and would take the next argument for it:
  // here it is an empty value, as the "=" says.
  std::vector<std::string> line;
  line.reserve(args.size() + 1);
  for (auto arg = args.begin(); arg != args.end(); ++arg) {
    const bool empty_value =
        arg < options_end && arg->size() > 3 && arg->compare(0, 2, "--") == 0 && arg->back() == '=';
    if (!empty_value) {
      line.push_back(*arg);
      continue;
    }
    const std::string name = arg->substr(0, arg->size() - 1);
    const bool is_flag = std::find(parser.flag_names.begin(), parser.flag_names.end(), name) !=
                         parser.flag_names.end();
    if (is_flag) return Failure{name + " takes no value"};
    line.push_back(name);
    line.push_back("");
  }
  // CLI11 reads the arguments from the back of the vector.
  std::reverse(line.begin(), line.end());

  try {
    parser.app.parse(line);
  } catch (const CLI::ArgumentMismatch& error) {
    // The value of the last option is missing, or a flag was given one ("--kana=yes").
    const std::string what = error.what();
    for (const Parser::ValueOption& value : parser.values) {
      if (what.rfind(value.option->get_name() + ":", 0) == 0) {
        return Failure{value.shown + " needs a value"};
      }
    }
    // CLI11 names the flag without its dashes here.
    for (const std::string& flag : parser.flag_names) {
      const std::string bare = flag.substr(flag.find_first_not_of('-'));
      if (what.rfind(bare + " ", 0) == 0) return Failure{flag + " takes no value"};
    }
    return Failure{what};
  } catch (const CLI::ParseError& error) {
    return Failure{error.what()};
  }

  // What CLI11 could not place: unknown options, and operands beyond the one taken.
  bool ended = false;
  for (const std::string& extra : parser.app.remaining()) {
    // CLI11 keeps the "--" that ended the options among them.
    if (extra == "--" && !ended && options_end != args.end()) {
      ended = true;
      continue;
    }
    const auto at = std::find(args.begin(), args.end(), extra);
    const bool looks_like_option = extra.size() > 1 && extra[0] == '-' && at < options_end;
    if (looks_like_option) return Failure{"unknown option \"" + extra + "\""};
    if (parser.operand && parser.operand->count() > 0) {
      return Failure{"more than one " + parser.operand_name + ": \"" +
                     parser.operand->results().front() + "\" and \"" + extra + "\""};
    }
    return Failure{"unexpected argument \"" + extra + "\""};
  }

  for (const auto& [flag, on] : parser.flags) {
    if (flag->count() > 0) *on = true;
  }
  for (const Parser::ValueOption& value : parser.values) {
    for (const std::string& text : value.option->results()) {
      if (std::string wrong = value.take(text); !wrong.empty()) {
        return Failure{value.shown + " " + wrong};
      }
    }
  }
  if (parser.operand && parser.operand->count() > 0) {
    const std::string& text = parser.operand->results().front();
    if (std::string wrong = parser.operand_take(text); !wrong.empty()) {
      return Failure{parser.operand_name + " " + wrong};
    }
  }
  return CommandLineAction::kRun;
}

std::string CommandLine::Help() const {
  std::string help = "Usage: " + program_ + " " + synopsis_ + "\n";
  if (!description_.empty()) help += description_ + "\n";
  help += "\n";
  std::vector<std::pair<std::string, std::string>> rows = parser_->help_rows;
  rows.emplace_back("-h, --help", "show this text");
  rows.emplace_back("--version", "show the version");
  for (const auto& [names, text] : rows) {
    std::string line = "  " + names;
    if (Columns(line) + 1 > help_column_) {
      help += line + "\n";
      line.clear();
    }
    line += std::string(help_column_ - Columns(line), ' ');
    help += line + Wrapped(text, help_column_, help_column_, kHelpWidth) + "\n";
  }
  if (!footer_.empty()) help += "\n" + footer_;
  return help;
}

std::string CommandLine::VersionLine() const { return VersionLineOf(program_); }

std::string VersionLineOf(const std::string& program) { return program + " " + kSoraneVersion; }

void AddServiceOptions(CommandLine& line, std::optional<std::string>* service,
                       std::optional<std::string>* appid, std::optional<std::string>* time_limit) {
  line.AddOption("--service", "URL",
                 "reading service: a V1 host's base URL (http://HOST:PORT), a V2 endpoint's "
                 "whole URL (.../FuriganaService/V2/furigana), or \"local\" for the built-in "
                 "engine (default: $SORANE_SERVICE_URL, else local)",
                 TakeText(service, "needs a URL or \"local\""));
  line.AddOption("--appid", "ID", "application ID for the service (default: $SORANE_APPID)",
                 TakeText(appid));
  line.AddOption("--time-limit", "S",
                 "longest time one request to a remote service may take, in seconds, 1..86400 "
                 "(default: $SORANE_TIME_LIMIT, else 120)",
                 TakeText(time_limit));
}

CommandLine::Take TakeText(std::optional<std::string>* out, std::string if_empty) {
  return [out, if_empty = std::move(if_empty)](const std::string& value) -> std::string {
    if (value.empty() && !if_empty.empty()) return if_empty;
    *out = value;
    return {};
  };
}

CommandLine::Take TakeText(std::string* out, std::string if_empty) {
  return [out, if_empty = std::move(if_empty)](const std::string& value) -> std::string {
    if (value.empty() && !if_empty.empty()) return if_empty;
    *out = value;
    return {};
  };
}

CommandLine::Take TakeNumber(long min, long max, std::function<void(long)> set) {
  return [min, max, set = std::move(set)](const std::string& value) -> std::string {
    const std::optional<long> number = ParseWholeNumber(value, min, max);
    if (!number) {
      return "takes a whole number " + std::to_string(min) + ".." + std::to_string(max) +
             ", not \"" + value + "\"";
    }
    set(*number);
    return {};
  };
}

std::optional<long> ParseWholeNumber(std::string_view text, long min, long max) {
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (number < min || number > max) return std::nullopt;
  return number;
}

int ReportUsageError(const std::string& program, const std::string& message, std::ostream& err) {
  err << program << ": " << message << "\n"
      << "Try '" << program << " --help' for more information.\n";
  return kExitUsage;
}

}  // namespace sorane
