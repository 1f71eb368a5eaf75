#include "app/sorane_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorane {
namespace {

using Text = std::optional<std::string>;

// Every field, one a line, so that a failure shows which differ.
std::string Describe(const SoraneOptions& o) {
  const auto text = [](const Text& value) { return value ? "\"" + *value + "\"" : "unset"; };
  return "document " + text(o.document) + "\nservice " + text(o.service) + "\nappid " +
         text(o.appid) + "\ntime limit " + text(o.time_limit) + "\nscreenshot " +
         text(o.screenshot) + "\nhelp " + std::to_string(o.help) + "\nversion " +
         std::to_string(o.version) + "\n";
}

TEST(ParseSoraneOptionsTest, GoodCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // What differs from the defaults.
    std::function<void(SoraneOptions&)> expect;
  };
  const Case cases[] = {
      {"nothing", {}, [](SoraneOptions&) {}},
      {"document", {"--document", "a b.txt"}, [](SoraneOptions& o) { o.document = "a b.txt"; }},
      {"with equals",
       {"--document=x.txt", "--service=local"},
       [](SoraneOptions& o) {
         o.document = "x.txt";
         o.service = "local";
       }},
      {"all",
       {"--service", "http://127.0.0.1:8080", "--appid", "id", "--screenshot", "w.png",
        "--time-limit", "30"},
       [](SoraneOptions& o) {
         o.service = "http://127.0.0.1:8080";
         o.appid = "id";
         o.screenshot = "w.png";
         o.time_limit = "30";
       }},
      {"last one wins", {"--appid", "a", "--appid", "b"}, [](SoraneOptions& o) { o.appid = "b"; }},
      {"empty appid", {"--appid="}, [](SoraneOptions& o) { o.appid = ""; }},
      {"time limit after =", {"--time-limit=45"}, [](SoraneOptions& o) { o.time_limit = "45"; }},
      {"help", {"--help"}, [](SoraneOptions& o) { o.help = true; }},
      {"short help beside a bad option",
       {"-h", "--grade"},
       [](SoraneOptions& o) { o.help = true; }},
      {"version", {"--version"}, [](SoraneOptions& o) { o.version = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<SoraneOptions> result = ParseSoraneOptions(c.args);
    ASSERT_TRUE(result) << result.description();
    SoraneOptions expected;
    c.expect(expected);
    EXPECT_EQ(Describe(*result), Describe(expected));
  }
}

TEST(ParseSoraneOptionsTest, BadCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {"unknown option", {"--grade", "3"}, "unknown option \"--grade\""},
      {"bare file", {"doc.txt"}, "unexpected argument \"doc.txt\""},
      {"toolkit option", {"-platform", "offscreen"}, "unknown option \"-platform\""},
      {"missing value", {"--document"}, "--document needs a value"},
      {"empty document", {"--document="}, "--document needs a file name"},
      {"empty screenshot", {"--screenshot", ""}, "--screenshot needs a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<SoraneOptions> result = ParseSoraneOptions(c.args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.description(), c.error);
  }
}

TEST(ParseSoraneOptionsTest, HelpNamesEveryOption) {
  const std::string help = SoraneUsage();
  EXPECT_EQ(help.rfind("Usage: sorane [options]\n", 0), 0u) << help;
  for (const char* option : {"--document FILE", "--service URL", "--appid ID", "--time-limit S",
                             "--screenshot FILE", "-h, --help", "--version"}) {
    EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
  EXPECT_EQ(SoraneVersion().rfind("sorane ", 0), 0u);
}

}  // namespace
}  // namespace sorane
