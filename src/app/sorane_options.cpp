#include "app/sorane_options.h"

#include "bridge/text_encoding.h"
#include "cmdline/command_line.h"

namespace sorane {
namespace {

constexpr const char* kDescription = "Opens the InDesignふりがなソラネ tool window.";

constexpr const char* kFooter =
    "Settings and the daily count are kept in the preferences folder ($SORANE_PREFS_DIR,\n"
    "else ~/Library/Preferences on macOS, else $XDG_CONFIG_HOME/sorane or ~/.config/sorane,\n"
    "where the files an earlier version kept in ~/.config are moved once). The built-in\n"
    "engine reads MeCab's dictionary from $SORANE_MECAB_DICDIR (default: UniDic, else\n"
    "IPADIC) and compounds from $SORANE_MECAB_COMPOUND_DICDIR (default: IPADIC beside\n"
    "UniDic; \"none\" for none).\n";

// The options of the window, read into `options`.
void DescribeOptions(CommandLine& line, SoraneOptions& options) {
  line.set_description(kDescription);
  line.set_footer(kFooter);
  line.set_help_column(21);
  line.AddOption("--document", "FILE",
                 "a text document stands in for the host application: each non-empty line "
                 "is one selection item, and the ruby is written back into the file as "
                 "｜base《reading》; or an IDML package (FILE.idml), a Word document "
                 "(FILE.docx), an OpenDocument text (FILE.odt, FILE.fodt) or an EPUB "
                 "publication (FILE.epub): each paragraph is one item, and the ruby is written "
                 "back story by story (ruby ranges), part by part (w:ruby, text:ruby) or "
                 "document by document (<ruby>); ファイル > 開く… opens another",
                 TakeText(&options.document, "needs a file name"));
  line.AddOption("--encoding", "E",
                 "how text documents are encoded: utf-8 (the default), cp932 (Shift_JIS as "
                 "Windows has it) or euc-jp; each is written back in its encoding",
                 [&options](const std::string& value) -> std::string {
                   const std::optional<TextEncoding> encoding = ParseTextEncoding(value);
                   if (!encoding) {
                     return std::string("takes ") + kTextEncodingChoices + ", not \"" + value +
                            "\"";
                   }
                   options.encoding = TextEncodingName(*encoding);
                   return {};
                 });
  AddServiceOptions(line, &options.service, &options.appid, &options.time_limit);
  line.AddOption("--screenshot", "FILE",
                 "open the window as usual, save a PNG of it, and quit; runs on the offscreen "
                 "platform when there is no display",
                 TakeText(&options.screenshot, "needs a file name"));
}

}  // namespace

Result<SoraneOptions> ParseSoraneOptions(const std::vector<std::string>& args) {
  return ParseOptions(kSoraneProgram, "[options]", DescribeOptions, args);
}

std::string SoraneUsage() { return HelpOf(kSoraneProgram, "[options]", DescribeOptions); }

std::string SoraneVersion() { return VersionLineOf(kSoraneProgram); }

}  // namespace sorane
