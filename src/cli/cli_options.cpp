#include "cli/cli_options.h"

#include <charconv>

namespace sorane {

std::string UsageText() {
  return "Usage: sorane-ruby [options] [FILE]\n"
         "Adds ruby (furigana) to a UTF-8 text document, one selection item per non-empty line.\n"
         "FILE \"-\" or no FILE reads standard input. Existing ruby is read as "
         "\"｜base《reading》\"\n"
         "or \"kanji《reading》\".\n"
         "A package (a zip archive: an IDML package, a Word document or an OpenDocument text,\n"
         "told apart by what it holds; or a flat OpenDocument text, one XML file) takes ruby on\n"
         "its paragraphs and is written as a package with -o FILE; what its structure does not\n"
         "let take ruby is listed on standard error.\n"
         "\n"
         "  --grade N         grade level 0..8: 0 every kanji, 1..6 school grades, 7 junior high,\n"
         "                    8 general (default 0)\n"
         "  --kana            ruby on katakana too, one character at a time\n"
         "  --alpha           ruby on Latin letters too, one character at a time\n"
         "  --overwrite       replace ruby already in the document\n"
         "  --mono            per-kanji ruby where the readings allow (two requests per line)\n"
         "  --first           ruby only the first time a word appears with its reading; later\n"
         "                    ones stay bare (ruby already in the document stays)\n"
         "  --readings FILE   the user's reading dictionary (surface, tab, reading[, tab, split\n"
         "                    with +]), or \"none\" (default: sorane-readings.tsv in the\n"
         "                    preferences folder, when there is one)\n"
         "  --service URL     reading service: a V1 host's base URL (http://HOST:PORT), a V2\n"
         "                    endpoint's whole URL (.../FuriganaService/V2/furigana), or\n"
         "                    \"local\" for the built-in engine (default: $SORANE_SERVICE_URL,\n"
         "                    else local)\n"
         "  --appid ID        application ID for the service (default: $SORANE_APPID)\n"
         "  --time-limit S    longest time one request to a remote service may take, in\n"
         "                    seconds, 1..86400 (default: $SORANE_TIME_LIMIT, else 120)\n"
         "  --jobs N          items looked up side by side, 1..256 (default: one per core with\n"
         "                    the built-in engine, 4 with a remote service); 1 is one at a time\n"
         "  --format F        aozora (default; a package stays a package), html (text only)\n"
         "                    or lists\n"
         "  -o FILE           write to FILE, replaced atomically (default: standard output)\n"
         "  --review FILE     also write the readings worth a second look to FILE, one line\n"
         "                    per ruby: item, start, end, base, reading, why (unknown,\n"
         "                    variant, ambiguous, homograph), alternatives (built-in\n"
         "                    engine only)\n"
         "  --review-margin N how much costlier than MeCab's best analysis another may be\n"
         "                    and still make a reading worth a second look (default 3000)\n"
         "  --help            show this text\n"
         "\n"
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
}

Result<CliOptions> ParseCliArguments(const std::vector<std::string>& args) {
  CliOptions options;
  bool have_input = false;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      if (have_input)
        return Failure{"more than one FILE: \"" + options.input + "\" and \"" + arg + "\""};
      options.input = arg;
      have_input = true;
      continue;
    }
    std::string text;
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--kana") {
      options.ruby.kana = true;
    } else if (arg == "--alpha") {
      options.ruby.alpha = true;
    } else if (arg == "--overwrite") {
      options.ruby.overwrite = true;
    } else if (arg == "--mono") {
      options.ruby.mono = true;
    } else if (arg == "--first") {
      options.first = true;
    } else if (arg == "--readings") {
      if (!value(text) || text.empty()) return Failure{"--readings needs a FILE or \"none\""};
      options.readings = text;
    } else if (arg == "--grade") {
      if (!value(text)) return Failure{"--grade needs a value 0..8"};
      const std::optional<Grade> grade = Grade::FromDigit(text);
      if (!grade) return Failure{"--grade takes 0..8, not \"" + text + "\""};
      options.ruby.grade = *grade;
    } else if (arg == "--service") {
      if (!value(text) || text.empty()) return Failure{"--service needs a URL or \"local\""};
      options.service = text;
    } else if (arg == "--appid") {
      if (!value(text)) return Failure{"--appid needs a value"};
      options.appid = text;
    } else if (arg == "--time-limit") {
      if (!value(text)) return Failure{"--time-limit needs a number of seconds"};
      options.time_limit = text;
    } else if (arg == "--jobs") {
      if (!value(text)) return Failure{"--jobs needs a number 1..256"};
      int jobs = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
      if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs)
        return Failure{"--jobs takes 1..256, not \"" + text + "\""};
      options.jobs = jobs;
    } else if (arg == "--format") {
      if (!value(text)) return Failure{"--format needs aozora, html or lists"};
      if (text == "aozora") {
        options.format = OutputFormat::kAozora;
      } else if (text == "html") {
        options.format = OutputFormat::kHtml;
      } else if (text == "lists") {
        options.format = OutputFormat::kLists;
      } else {
        return Failure{"--format takes aozora, html or lists, not \"" + text + "\""};
      }
    } else if (arg == "-o") {
      if (!value(text) || text.empty()) return Failure{"-o needs a FILE"};
      options.output = text;
    } else if (arg == "--review") {
      if (!value(text) || text.empty()) return Failure{"--review needs a FILE"};
      options.review = text;
    } else if (arg == "--review-margin") {
      if (!value(text)) return Failure{"--review-margin needs a cost, a whole number 0 or more"};
      long margin = -1;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), margin);
      if (error != std::errc() || end != text.data() + text.size() || margin < 0)
        return Failure{"--review-margin takes a whole number 0 or more, not \"" + text + "\""};
      options.review_margin = margin;
    } else {
      return Failure{"unknown option \"" + arg + "\""};
    }
  }
  if (options.review_margin && !options.review)
    return Failure{"--review-margin needs --review FILE"};
  return options;
}

}  // namespace sorane
