#include "cli/cli_options.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

TEST(CliOptionsTest, Defaults) {
  const Result<CliOptions> parse = ParseCliArguments({});
  ASSERT_TRUE(parse);
  const CliOptions& o = *parse;
  EXPECT_EQ(o.ruby.grade.index(), 0);
  EXPECT_FALSE(o.ruby.kana || o.ruby.alpha || o.ruby.overwrite || o.ruby.mono || o.help);
  EXPECT_FALSE(o.service.has_value());
  EXPECT_FALSE(o.appid.has_value());
  EXPECT_FALSE(o.time_limit.has_value());
  EXPECT_FALSE(o.readings.has_value());
  EXPECT_FALSE(o.first);
  EXPECT_FALSE(o.jobs.has_value());
  EXPECT_EQ(o.format, OutputFormat::kAozora);
  EXPECT_EQ(o.input, "-");
  EXPECT_EQ(o.output, "-");
}

TEST(CliOptionsTest, EveryOption) {
  const Result<CliOptions> parse = ParseCliArguments({"--grade",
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
                                                      "8"});
  ASSERT_TRUE(parse) << parse.description();
  const CliOptions& o = *parse;
  EXPECT_EQ(o.ruby.grade.index(), 8);
  EXPECT_TRUE(o.ruby.kana && o.ruby.alpha && o.ruby.overwrite && o.ruby.mono);
  EXPECT_EQ(o.service, "http://127.0.0.1:8080");
  EXPECT_EQ(o.appid, "");
  EXPECT_EQ(o.time_limit, "30");
  EXPECT_EQ(o.jobs, 8);
  EXPECT_EQ(o.format, OutputFormat::kLists);
  EXPECT_EQ(o.input, "doc.txt");
  EXPECT_EQ(o.output, "out.txt");
  EXPECT_EQ(o.readings, "my readings.tsv");
  EXPECT_TRUE(o.first);
}

TEST(CliOptionsTest, ValuesAndFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int grade;
    OutputFormat format;
    std::string input;
  };
  const Case cases[] = {
      {"last value wins", {"--grade", "3", "--grade", "5"}, 5, OutputFormat::kAozora, "-"},
      {"html", {"--format", "html"}, 0, OutputFormat::kHtml, "-"},
      {"dash is standard input", {"-"}, 0, OutputFormat::kAozora, "-"},
      {"double dash ends options", {"--", "--kana"}, 0, OutputFormat::kAozora, "--kana"},
      {"file with spaces", {"my doc.txt", "--grade", "0"}, 0, OutputFormat::kAozora, "my doc.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CliOptions> parse = ParseCliArguments(c.args);
    ASSERT_TRUE(parse) << parse.description();
    EXPECT_EQ(parse->ruby.grade.index(), c.grade);
    EXPECT_EQ(parse->format, c.format);
    EXPECT_EQ(parse->input, c.input);
  }
}

TEST(CliOptionsTest, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error_part;
  };
  const Case cases[] = {
      {"unknown option", {"--kanji"}, "--kanji"},
      {"unknown short option", {"-x"}, "-x"},
      {"grade 9", {"--grade", "9"}, "0..8"},
      {"grade -1", {"--grade", "-1"}, "0..8"},
      {"grade 08", {"--grade", "08"}, "0..8"},
      {"grade word", {"--grade", "one"}, "0..8"},
      {"grade missing", {"--grade"}, "--grade"},
      {"format", {"--format", "xml"}, "xml"},
      {"format missing", {"--format"}, "--format"},
      {"service missing", {"--service"}, "--service"},
      {"service empty", {"--service", ""}, "--service"},
      {"appid missing", {"--appid"}, "--appid"},
      {"time limit missing", {"--time-limit"}, "--time-limit"},
      {"jobs missing", {"--jobs"}, "--jobs"},
      {"jobs 0", {"--jobs", "0"}, "1..256"},
      {"jobs 257", {"--jobs", "257"}, "1..256"},
      {"jobs word", {"--jobs", "4x"}, "1..256"},
      {"jobs negative", {"--jobs", "-2"}, "1..256"},
      {"output missing", {"-o"}, "-o"},
      {"readings missing", {"--readings"}, "--readings"},
      {"readings empty", {"--readings", ""}, "--readings"},
      {"two files", {"a.txt", "b.txt"}, "more than one FILE"},
      {"glued value", {"--grade=3"}, "--grade=3"},
      {"review missing", {"--review"}, "--review"},
      {"review margin without review", {"--review-margin", "10"}, "--review FILE"},
      {"review margin negative", {"--review", "r.tsv", "--review-margin", "-1"}, "-1"},
      {"review margin not a number", {"--review", "r.tsv", "--review-margin", "1k"}, "1k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CliOptions> parse = ParseCliArguments(c.args);
    EXPECT_FALSE(parse);
    EXPECT_NE(parse.description().find(c.error_part), std::string::npos) << parse.description();
  }
}

TEST(CliOptionsTest, Review) {
  EXPECT_FALSE(ParseCliArguments({})->review.has_value());
  const Result<CliOptions> parse =
      ParseCliArguments({"--review", "check.tsv", "--review-margin", "1500", "doc.txt"});
  ASSERT_TRUE(parse) << parse.description();
  EXPECT_EQ(parse->review, "check.tsv");
  EXPECT_EQ(parse->review_margin, 1500);
  EXPECT_EQ(parse->input, "doc.txt");
}

TEST(CliOptionsTest, Help) {
  EXPECT_TRUE(ParseCliArguments({"--help"})->help);
  EXPECT_NE(UsageText().find("--format F"), std::string::npos);
  // --service takes a V2 endpoint too, and the help says how it is told from a V1 host.
  EXPECT_NE(UsageText().find("/FuriganaService/V2/furigana"), std::string::npos);
}

}  // namespace
}  // namespace sorane
