/*
 * Runs the parser over two tables, one of accepted argument lists with the options they must give
 * and one of refused lists with the exact message. No application object is needed, since parsing
 * touches only strings. Each row is traced by its name, so a failure says which one it was.
 */
#include "app/sorane_options.h"

#include <gtest/gtest.h>

namespace sorane {
namespace {

using Text = std::optional<std::string>;

// Passing {} leaves an option unset, while "" sets it to an empty string; the rows depend on that
// difference. The time limit is no parameter and stays unset.
SoraneOptions Options(Text document, Text service, Text appid, Text screenshot, bool help) {
  SoraneOptions options;
  options.document = document;
  options.service = service;
  options.appid = appid;
  options.screenshot = screenshot;
  options.help = help;
  return options;
}

TEST(ParseSoraneOptionsTest, ReadsEveryOption) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    SoraneOptions expected;
  };
  const Case cases[] = {
      {"nothing", {}, Options({}, {}, {}, {}, false)},
      {"document", {"--document", "a b.txt"}, Options("a b.txt", {}, {}, {}, false)},
      {"with equals",
       {"--document=x.txt", "--service=local"},
       Options("x.txt", "local", {}, {}, false)},
      {"all",
       {"--service", "http://127.0.0.1:8080", "--appid", "id", "--screenshot", "w.png"},
       Options({}, "http://127.0.0.1:8080", "id", "w.png", false)},
      {"last one wins", {"--appid", "a", "--appid", "b"}, Options({}, {}, "b", {}, false)},
      {"empty appid", {"--appid="}, Options({}, {}, "", {}, false)},
      {"help", {"--help"}, Options({}, {}, {}, {}, true)},
      {"time limit", {"--time-limit", "30"}, Options({}, {}, {}, {}, false)},
      {"short help", {"-h", "--document", "d"}, Options("d", {}, {}, {}, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<SoraneOptions> result = ParseSoraneOptions(c.args);
    // Fatal because the lines below read the options through the result, which holds none after a
    // failure.
    ASSERT_TRUE(result) << result.description();
    EXPECT_EQ(result->document, c.expected.document);
    EXPECT_EQ(result->service, c.expected.service);
    EXPECT_EQ(result->appid, c.expected.appid);
    EXPECT_EQ(result->screenshot, c.expected.screenshot);
    EXPECT_EQ(result->help, c.expected.help);
  }
  // The loop does not compare time limits, so its "time limit" row shows only that the other
  // fields stay untouched. The value itself is checked here, as the text given and not as a
  // number.
  EXPECT_EQ(ParseSoraneOptions({"--time-limit=45"})->time_limit, "45");
  EXPECT_FALSE(ParseSoraneOptions({})->time_limit.has_value());
}

TEST(ParseSoraneOptionsTest, RefusesWhatItCannotUse) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  };
  // The rows cover the three ways to fail: an unknown name, a missing value and an empty file
  // name. Toolkit options such as -platform count as unknown, and a bare file name is not taken as
  // a document.
  const Case cases[] = {
      {"unknown option", {"--grade", "3"}, "unknown argument: --grade"},
      {"bare file", {"doc.txt"}, "unknown argument: doc.txt"},
      {"toolkit option", {"-platform", "offscreen"}, "unknown argument: -platform"},
      {"missing value", {"--document"}, "--document needs a value"},
      {"empty document", {"--document="}, "--document needs a file name"},
      {"empty screenshot", {"--screenshot", ""}, "--screenshot needs a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<SoraneOptions> result = ParseSoraneOptions(c.args);
    EXPECT_FALSE(result);
    // Compares the whole message, so rewording one in the parser means changing its row here.
    EXPECT_EQ(result.description(), c.error);
  }
}

}  // namespace
}  // namespace sorane
