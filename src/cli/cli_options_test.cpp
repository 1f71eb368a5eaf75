#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace sorane {
namespace {

// Every field of the options, one a line, so that a failure shows which differ.
std::string Describe(const CliOptions& o) {
  const auto text = [](const std::optional<std::string>& value) {
    return value ? "\"" + *value + "\"" : std::string("unset");
  };
  std::ostringstream out;
  out << "grade " << o.ruby.grade.index() << "\nkana " << o.ruby.kana << "\nalpha " << o.ruby.alpha
      << "\noverwrite " << o.ruby.overwrite << "\nmono " << o.ruby.mono << "\nfirst " << o.first
      << "\nservice " << text(o.service) << "\nappid " << text(o.appid) << "\ntime limit "
      << text(o.time_limit) << "\nreadings " << text(o.readings) << "\njobs "
      << (o.jobs ? std::to_string(*o.jobs) : "unset") << "\nformat " << static_cast<int>(o.format)
      << "\ninput " << o.input << "\noutput " << o.output << "\nreview " << text(o.review)
      << "\nreview margin " << (o.review_margin ? std::to_string(*o.review_margin) : "unset")
      << "\nhelp " << o.help << "\nversion " << o.version << "\nvertical " << o.vertical
      << "\nencoding " << TextEncodingName(o.encoding) << "\n";
  return out.str();
}

Grade GradeOf(int index) { return *Grade::FromIndex(index); }

TEST(CliOptionsTest, GoodCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // What differs from the defaults.
    std::function<void(CliOptions&)> expect;
  };
  const Case cases[] = {
      {"nothing: the defaults", {}, [](CliOptions&) {}},
      {"every option",
       {"--grade",
        "8",
        "--kana",
        "doc.txt",
        "--alpha",
        "--overwrite",
        "--mono",
        "--service",
        "http://127.0.0.1:8080",
        "--appid",
        "",
        "--format",
        "lists",
        "-o",
        "out.txt",
        "--time-limit",
        "30",
        "--readings",
        "my readings.tsv",
        "--first",
        "--jobs",
        "8"},
       [](CliOptions& o) {
         o.ruby.grade = GradeOf(8);
         o.ruby.kana = o.ruby.alpha = o.ruby.overwrite = o.ruby.mono = o.first = true;
         o.service = "http://127.0.0.1:8080";
         o.appid = "";
         o.format = OutputFormat::kLists;
         o.output = "out.txt";
         o.time_limit = "30";
         o.readings = "my readings.tsv";
         o.jobs = 8;
         o.input = "doc.txt";
       }},
      {"values after =",
       {"--grade=3", "--format=html", "--jobs=2", "--service=local", "--appid=", "--readings=none"},
       [](CliOptions& o) {
         o.ruby.grade = GradeOf(3);
         o.format = OutputFormat::kHtml;
         o.jobs = 2;
         o.service = "local";
         o.appid = "";
         o.readings = "none";
       }},
      {"last value wins",
       {"--grade", "3", "--grade", "5"},
       [](CliOptions& o) { o.ruby.grade = GradeOf(5); }},
      {"dash is standard input", {"-"}, [](CliOptions&) {}},
      {"-o - is standard output", {"-o", "-", "a.txt"}, [](CliOptions& o) { o.input = "a.txt"; }},
      {"-o glued", {"-oout.txt"}, [](CliOptions& o) { o.output = "out.txt"; }},
      {"double dash ends options", {"--", "--kana"}, [](CliOptions& o) { o.input = "--kana"; }},
      {"file with spaces",
       {"my doc.txt", "--grade", "0"},
       [](CliOptions& o) { o.input = "my doc.txt"; }},
      {"review with a margin",
       {"--review", "check.tsv", "--review-margin", "1500", "doc.txt"},
       [](CliOptions& o) {
         o.review = "check.tsv";
         o.review_margin = 1500;
         o.input = "doc.txt";
       }},
      {"review to standard output",
       {"--review", "-", "-o", "x"},
       [](CliOptions& o) {
         o.review = "-";
         o.output = "x";
       }},
      {"vertical HTML",
       {"--format=html", "--vertical"},
       [](CliOptions& o) {
         o.format = OutputFormat::kHtml;
         o.vertical = true;
       }},
      {"encodings",
       {"--encoding", "cp932"},
       [](CliOptions& o) { o.encoding = TextEncoding::kCp932; }},
      {"encoding in capitals",
       {"--encoding=EUC-JP"},
       [](CliOptions& o) { o.encoding = TextEncoding::kEucJp; }},
      {"short help", {"-h"}, [](CliOptions& o) { o.help = true; }},
      {"help beside a bad option",
       {"--grade", "9", "--help"},
       [](CliOptions& o) { o.help = true; }},
      {"version", {"--version"}, [](CliOptions& o) { o.version = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CliOptions> parse = ParseCliArguments(c.args);
    ASSERT_TRUE(parse) << parse.description();
    CliOptions expected;
    c.expect(expected);
    EXPECT_EQ(Describe(*parse), Describe(expected));
  }
}

TEST(CliOptionsTest, BadCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {"unknown option", {"--kanji"}, "unknown option \"--kanji\""},
      {"unknown short option", {"-x"}, "unknown option \"-x\""},
      {"grade 9", {"--grade", "9"}, "--grade takes 0..8, not \"9\""},
      {"grade -1", {"--grade", "-1"}, "--grade takes 0..8, not \"-1\""},
      {"grade 08", {"--grade", "08"}, "--grade takes 0..8, not \"08\""},
      {"grade word", {"--grade", "one"}, "--grade takes 0..8, not \"one\""},
      {"grade empty", {"--grade="}, "--grade takes 0..8, not \"\""},
      {"grade missing", {"--grade"}, "--grade needs a value"},
      {"a bad grade before a good one",
       {"--grade=x", "--grade=1"},
       "--grade takes 0..8, not \"x\""},
      {"format", {"--format", "xml"}, "--format takes aozora, html or lists, not \"xml\""},
      {"format missing", {"--format"}, "--format needs a value"},
      {"service missing", {"--service"}, "--service needs a value"},
      {"service empty", {"--service", ""}, "--service needs a URL or \"local\""},
      {"appid missing", {"--appid"}, "--appid needs a value"},
      {"time limit missing", {"--time-limit"}, "--time-limit needs a value"},
      {"jobs missing", {"--jobs"}, "--jobs needs a value"},
      {"jobs 0", {"--jobs", "0"}, "--jobs takes a whole number 1..256, not \"0\""},
      {"jobs 257", {"--jobs", "257"}, "--jobs takes a whole number 1..256, not \"257\""},
      {"jobs with letters", {"--jobs", "4x"}, "--jobs takes a whole number 1..256, not \"4x\""},
      {"jobs negative", {"--jobs", "-2"}, "--jobs takes a whole number 1..256, not \"-2\""},
      {"jobs with a sign", {"--jobs=+2"}, "--jobs takes a whole number 1..256, not \"+2\""},
      {"output missing", {"-o"}, "-o needs a value"},
      {"output empty", {"-o", ""}, "-o needs a FILE"},
      {"readings missing", {"--readings"}, "--readings needs a value"},
      {"readings empty", {"--readings", ""}, "--readings needs a FILE or \"none\""},
      {"two files", {"a.txt", "b.txt"}, "more than one FILE: \"a.txt\" and \"b.txt\""},
      {"flag with a value", {"--kana=yes"}, "--kana takes no value"},
      {"vertical without html", {"--vertical"}, "--vertical is for --format html"},
      {"vertical lists", {"--vertical", "--format", "lists"}, "--vertical is for --format html"},
      {"unknown encoding",
       {"--encoding", "utf-16"},
       "--encoding takes utf-8, cp932 or euc-jp, not \"utf-16\""},
      {"review missing", {"--review"}, "--review needs a value"},
      {"review empty", {"--review="}, "--review needs a FILE"},
      {"review margin without review",
       {"--review-margin", "10"},
       "--review-margin needs --review FILE"},
      {"review margin negative",
       {"--review", "r.tsv", "--review-margin", "-1"},
       "--review-margin takes a whole number 0 or more, not \"-1\""},
      {"review margin not a number",
       {"--review", "r.tsv", "--review-margin", "1k"},
       "--review-margin takes a whole number 0 or more, not \"1k\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CliOptions> parse = ParseCliArguments(c.args);
    ASSERT_FALSE(parse);
    EXPECT_EQ(parse.description(), c.error);
  }
}

TEST(CliOptionsTest, HelpNamesEveryOption) {
  const std::string help = UsageText();
  EXPECT_EQ(help.rfind("Usage: sorane-ruby [options] [FILE]\n", 0), 0u) << help;
  for (const char* option : {"--grade N", "--kana", "--alpha", "--overwrite", "--mono", "--first",
                             "--readings FILE", "--service URL", "--appid ID", "--time-limit S",
                             "--jobs N", "--format F", "--vertical", "--encoding E", "-o FILE",
                             "--review FILE", "--review-margin N", "-h, --help", "--version"}) {
    EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
  // --service takes a V2 endpoint too, and the help says how it is told from a V1 host.
  EXPECT_NE(help.find("/FuriganaService/V2/furigana"), std::string::npos);
  EXPECT_EQ(VersionText().rfind("sorane-ruby ", 0), 0u);
}

}  // namespace
}  // namespace sorane
