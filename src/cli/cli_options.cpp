#include "cli/cli_options.h"

#include <limits>

#include "cmdline/command_line.h"

namespace sorane {
namespace {

constexpr const char* kSynopsis = "[options] [FILE]";

// What the program does, after the usage line.
constexpr const char* kDescription =
    "Adds ruby (furigana) to a text document, one selection item per non-empty line.\n"
    "FILE \"-\" or no FILE reads standard input. Existing ruby is read as "
    "\"｜base《reading》\"\n"
    "or \"kanji《reading》\".\n"
    "A package (a zip archive: an IDML package, a Word document, an OpenDocument text or an\n"
    "EPUB publication, told apart by what it holds; or a flat OpenDocument text, one XML\n"
    "file) takes ruby on its paragraphs and is written as a package with -o FILE; what its\n"
    "structure does not let take ruby is listed on standard error.";

// What follows the options.
constexpr const char* kFooter =
    "The built-in engine reads MeCab's dictionary from $SORANE_MECAB_DICDIR (default:\n"
    "UniDic, else IPADIC) and compounds from $SORANE_MECAB_COMPOUND_DICDIR (default:\n"
    "IPADIC beside UniDic; \"none\" for none).\n"
    "\n"
    "Every lookup that does not answer OK is named on standard error, with its item, its\n"
    "line and why. Documents are read up to 256 MiB.\n"
    "\n"
    "Exit status: 0 done; 1 stopped at a limit or a failure, or an item without an answer;\n"
    "2 usage error or unreadable input. With 1 or 2 nothing is written. A request count\n"
    "that cannot be saved is said, and changes neither the output nor the exit status.\n";

// The options of sorane-ruby, read into `options`.
void DescribeOptions(CommandLine& line, CliOptions& options) {
  line.set_description(kDescription);
  line.set_footer(kFooter);
  line.AddOption("--grade", "N",
                 "grade level 0..8: 0 every kanji, 1..6 school grades, 7 junior high, 8 general "
                 "(default 0)",
                 [&options](const std::string& value) -> std::string {
                   const std::optional<Grade> grade = Grade::FromDigit(value);
                   if (!grade) return "takes 0..8, not \"" + value + "\"";
                   options.ruby.grade = *grade;
                   return {};
                 });
  line.AddFlag("--kana", "ruby on katakana too, one character at a time", &options.ruby.kana);
  line.AddFlag("--alpha",
               "ruby on Latin letters too (full-width ones included), one character at a time",
               &options.ruby.alpha);
  line.AddFlag("--overwrite", "replace ruby already in the document", &options.ruby.overwrite);
  line.AddFlag("--mono", "per-kanji ruby where the readings allow (two requests per line)",
               &options.ruby.mono);
  line.AddFlag("--first",
               "ruby only the first time a word appears with its reading; later ones stay bare "
               "(ruby already in the document stays)",
               &options.first);
  line.AddOption("--readings", "FILE",
                 "the user's reading dictionary (surface, tab, reading[, tab, split with +]), or "
                 "\"none\" (default: sorane-readings.tsv in the preferences folder, when there "
                 "is one)",
                 TakeText(&options.readings, "needs a FILE or \"none\""));
  AddServiceOptions(line, &options.service, &options.appid, &options.time_limit);
  line.AddOption(
      "--jobs", "N",
      "items looked up side by side, 1..256 (default: one per core with the built-in "
      "engine, 4 with a remote service); 1 is one at a time",
      TakeNumber(1, kMaxJobs, [&options](long n) { options.jobs = static_cast<int>(n); }));
  line.AddOption("--format", "F",
                 "aozora (default; a package stays a package), html (text only) or lists",
                 [&options](const std::string& value) -> std::string {
                   if (value == "aozora") {
                     options.format = OutputFormat::kAozora;
                   } else if (value == "html") {
                     options.format = OutputFormat::kHtml;
                   } else if (value == "lists") {
                     options.format = OutputFormat::kLists;
                   } else {
                     return "takes aozora, html or lists, not \"" + value + "\"";
                   }
                   return {};
                 });
  line.AddFlag("--vertical",
               "with --format html: the page in vertical writing, columns from the right, the "
               "ruby to the right of its base",
               &options.vertical);
  line.AddOption("--encoding", "E",
                 "how a text document is encoded: utf-8 (default), cp932 (Shift_JIS as Windows "
                 "has it) or euc-jp; it is written back in the same (html and lists are UTF-8)",
                 [&options](const std::string& value) -> std::string {
                   const std::optional<TextEncoding> encoding = ParseTextEncoding(value);
                   if (!encoding) {
                     return std::string("takes ") + kTextEncodingChoices + ", not \"" + value +
                            "\"";
                   }
                   options.encoding = *encoding;
                   return {};
                 });
  line.AddOption("-o", "FILE", "write to FILE, replaced atomically (default: standard output)",
                 TakeText(&options.output, "needs a FILE"));
  line.AddOption("--review", "FILE",
                 "also write the readings worth a second look to FILE, one line per ruby: item, "
                 "start, end, base, reading, why (unknown, variant, ambiguous, homograph), "
                 "alternatives (built-in engine only)",
                 TakeText(&options.review, "needs a FILE"));
  line.AddOption("--review-margin", "N",
                 "how much costlier than MeCab's best analysis another may be and still make a "
                 "reading worth a second look (default 3000)",
                 [&options](const std::string& value) -> std::string {
                   const std::optional<long> margin =
                       ParseWholeNumber(value, 0, std::numeric_limits<long>::max());
                   if (!margin) return "takes a whole number 0 or more, not \"" + value + "\"";
                   options.review_margin = *margin;
                   return {};
                 });
  line.AddOperand("FILE", TakeText(&options.input));
}

}  // namespace

Result<CliOptions> ParseCliArguments(const std::vector<std::string>& args) {
  Result<CliOptions> parsed = ParseOptions(kCliProgram, kSynopsis, DescribeOptions, args);
  if (!parsed) return parsed;
  const CliOptions& options = *parsed;
  if (options.review_margin && !options.review) {
    return Failure{"--review-margin needs --review FILE"};
  }
  if (options.vertical && options.format != OutputFormat::kHtml) {
    return Failure{"--vertical is for --format html"};
  }
  return parsed;
}

std::string UsageText() { return HelpOf(kCliProgram, kSynopsis, DescribeOptions); }

std::string VersionText() { return VersionLineOf(kCliProgram); }

}  // namespace sorane
