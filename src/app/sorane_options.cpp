#include "app/sorane_options.h"

#include <string_view>

namespace sorane {

Result<SoraneOptions> ParseSoraneOptions(const std::vector<std::string>& args) {
  SoraneOptions options;
  const struct {
    std::string_view name;
    std::optional<std::string>* value;
  } valued[] = {
      {"--document", &options.document},     {"--encoding", &options.encoding},
      {"--service", &options.service},       {"--appid", &options.appid},
      {"--time-limit", &options.time_limit}, {"--screenshot", &options.screenshot},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    bool known = false;
    for (const auto& option : valued) {
      if (name != option.name) continue;
      known = true;
      if (equals != std::string::npos) {
        *option.value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        *option.value = args[++i];
      } else {
        return Failure{std::string(option.name) + " needs a value"};
      }
      // Empty paths cannot name a file; the service values are checked where they are used.
      if ((option.value == &options.document || option.value == &options.screenshot) &&
          option.value->value().empty()) {
        return Failure{std::string(option.name) + " needs a file name"};
      }
    }
    if (!known) return Failure{"unknown argument: " + arg};
  }
  if (options.encoding && *options.encoding != "utf-8" && *options.encoding != "cp932" &&
      *options.encoding != "euc-jp") {
    return Failure{"--encoding must be utf-8, cp932 or euc-jp, not " + *options.encoding};
  }
  return options;
}

std::string SoraneUsage() {
  return "usage: sorane [--document FILE] [--encoding E] [--service URL|local] [--appid ID] "
         "[--time-limit SECONDS] [--screenshot FILE.png]\n"
         "\n"
         "Opens the InDesignふりがなソラネ tool window.\n"
         "\n"
         "  --document FILE    a UTF-8 text document stands in for the host application: each\n"
         "                     non-empty line is one selection item, and the ruby is written\n"
         "                     back into the file as ｜base《reading》; or an IDML package\n"
         "                     (FILE.idml): each paragraph of its stories is one item, and the\n"
         "                     ruby is written back as ruby ranges, story by story;\n"
         "                     ファイル > 開く… opens another\n"
         "  --encoding E       how text documents are encoded: utf-8 (the default), cp932 or\n"
         "                     euc-jp\n"
         "  --service URL      the furigana service: \"local\" (the built-in engine, the\n"
         "                     default), a V1 host's base URL (http://HOST:PORT) or a V2\n"
         "                     endpoint's whole URL (.../FuriganaService/V2/furigana); else\n"
         "                     $SORANE_SERVICE_URL\n"
         "  --appid ID         the application ID sent to the service; else $SORANE_APPID\n"
         "  --time-limit S     longest time one request to a remote service may take, in\n"
         "                     seconds (1..86400); else $SORANE_TIME_LIMIT, else 120\n"
         "  --screenshot FILE  open the window as usual, save a PNG of it, and quit; runs on\n"
         "                     the offscreen platform when there is no display\n"
         "  --help             this text\n"
         "\n"
         "Settings and the daily count are kept in the preferences folder ($SORANE_PREFS_DIR,\n"
         "else ~/Library/Preferences on macOS, else $XDG_CONFIG_HOME/sorane or ~/.config/sorane,\n"
         "where the files an earlier version kept in ~/.config are moved once). The built-in\n"
         "engine reads MeCab's dictionary from $SORANE_MECAB_DICDIR (default: UniDic, else\n"
         "IPADIC) and compounds from $SORANE_MECAB_COMPOUND_DICDIR (default: IPADIC beside\n"
         "UniDic; \"none\" for none).\n";
}

}  // namespace sorane
