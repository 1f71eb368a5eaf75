#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cmdline/version.h"

namespace sorane {
namespace {

// A program with one of each kind: a flag, a text, a number, a one-letter option, an operand.
struct Line {
  bool kana = false;
  std::optional<std::string> appid;
  long jobs = 0;
  std::string output = "-";
  std::optional<std::string> file;
  CommandLine command_line{"prog", "[options] [FILE]"};

  Line() {
    command_line.AddFlag("--kana", "ruby on katakana", &kana);
    command_line.AddOption("--appid", "ID", "the application ID", TakeText(&appid));
    command_line.AddOption("--jobs", "N", "items side by side",
                           TakeNumber(1, 256, [this](long n) { jobs = n; }));
    command_line.AddOption("-o", "FILE", "output file", TakeText(&output, "needs a FILE"));
    command_line.AddOperand("FILE", TakeText(&file));
  }
};

TEST(CommandLineTest, ReadsGoodLines) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool kana;
    std::optional<std::string> appid;
    long jobs;
    std::string output;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"nothing", {}, false, {}, 0, "-", {}},
      {"flag and operand", {"--kana", "a.txt"}, true, {}, 0, "-", "a.txt"},
      {"operand first", {"a.txt", "--kana"}, true, {}, 0, "-", "a.txt"},
      {"value after a space", {"--jobs", "4"}, false, {}, 4, "-", {}},
      {"value after =", {"--jobs=4"}, false, {}, 4, "-", {}},
      {"empty value after =", {"--appid=", "a.txt"}, false, "", 0, "-", "a.txt"},
      {"empty value as an argument", {"--appid", ""}, false, "", 0, "-", {}},
      {"value holding =", {"--appid=a=b"}, false, "a=b", 0, "-", {}},
      {"value that looks like an option", {"--appid", "--kana"}, false, "--kana", 0, "-", {}},
      {"last value wins", {"--jobs", "2", "--jobs=8"}, false, {}, 8, "-", {}},
      {"one-letter option", {"-o", "out.txt"}, false, {}, 0, "out.txt", {}},
      {"one-letter option glued", {"-oout.txt"}, false, {}, 0, "out.txt", {}},
      {"dash is an operand", {"-"}, false, {}, 0, "-", "-"},
      {"dash as a value", {"-o", "-"}, false, {}, 0, "-", {}},
      {"double dash ends the options", {"--", "--kana"}, false, {}, 0, "-", "--kana"},
      {"flag twice", {"--kana", "--kana"}, true, {}, 0, "-", {}},
      {"bounds", {"--jobs", "256"}, false, {}, 256, "-", {}},
      {"leading zero is still decimal", {"--jobs", "010"}, false, {}, 10, "-", {}},
      {"Japanese file name", {"物語.txt"}, false, {}, 0, "-", "物語.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line;
    const Result<CommandLineAction> action = line.command_line.Parse(c.args);
    ASSERT_TRUE(action) << action.description();
    EXPECT_EQ(*action, CommandLineAction::kRun);
    EXPECT_EQ(line.kana, c.kana);
    EXPECT_EQ(line.appid, c.appid);
    EXPECT_EQ(line.jobs, c.jobs);
    EXPECT_EQ(line.output, c.output);
    EXPECT_EQ(line.file, c.file);
  }
}

TEST(CommandLineTest, RefusesBadLinesInOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {"unknown option", {"--kanji"}, "unknown option \"--kanji\""},
      {"unknown one-letter option", {"-x"}, "unknown option \"-x\""},
      {"unknown option with a value", {"--grade=3"}, "unknown option \"--grade=3\""},
      {"two operands", {"a.txt", "b.txt"}, "more than one FILE: \"a.txt\" and \"b.txt\""},
      {"two operands after --", {"a.txt", "--", "-x"}, "more than one FILE: \"a.txt\" and \"-x\""},
      {"missing value", {"--jobs"}, "--jobs needs a value"},
      {"missing value of a one-letter option", {"--kana", "-o"}, "-o needs a value"},
      {"empty value refused", {"-o", ""}, "-o needs a FILE"},
      {"flag with a value", {"--kana=1"}, "--kana takes no value"},
      {"flag with an empty value", {"--kana="}, "--kana takes no value"},
      {"trailing letters", {"--jobs", "4x"}, "--jobs takes a whole number 1..256, not \"4x\""},
      {"sign", {"--jobs", "+4"}, "--jobs takes a whole number 1..256, not \"+4\""},
      {"negative", {"--jobs=-1"}, "--jobs takes a whole number 1..256, not \"-1\""},
      {"space", {"--jobs", " 4"}, "--jobs takes a whole number 1..256, not \" 4\""},
      {"hexadecimal", {"--jobs", "0x10"}, "--jobs takes a whole number 1..256, not \"0x10\""},
      {"exponent", {"--jobs", "1e2"}, "--jobs takes a whole number 1..256, not \"1e2\""},
      {"out of range", {"--jobs", "257"}, "--jobs takes a whole number 1..256, not \"257\""},
      {"zero", {"--jobs", "0"}, "--jobs takes a whole number 1..256, not \"0\""},
      {"empty number", {"--jobs="}, "--jobs takes a whole number 1..256, not \"\""},
      {"a bad value before the last",
       {"--jobs", "x", "--jobs", "2"},
       "--jobs takes a whole number 1..256, not \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line;
    const Result<CommandLineAction> action = line.command_line.Parse(c.args);
    ASSERT_FALSE(action);
    EXPECT_EQ(action.description(), c.error);
  }
}

TEST(CommandLineTest, HelpAndVersionWinOverTheRest) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    CommandLineAction action;
  };
  const Case cases[] = {
      {"short help", {"-h"}, CommandLineAction::kHelp},
      {"long help", {"--help"}, CommandLineAction::kHelp},
      {"help after a bad option", {"--kanji", "--help"}, CommandLineAction::kHelp},
      {"help after a bad value", {"--jobs", "x", "-h"}, CommandLineAction::kHelp},
      {"version", {"--version"}, CommandLineAction::kVersion},
      {"help before version", {"--version", "--help"}, CommandLineAction::kHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line;
    const Result<CommandLineAction> action = line.command_line.Parse(c.args);
    ASSERT_TRUE(action) << action.description();
    EXPECT_EQ(*action, c.action);
  }
  // After "--" they are operands.
  Line line;
  ASSERT_TRUE(line.command_line.Parse({"--", "--help"}));
  EXPECT_EQ(line.file, "--help");
}

TEST(CommandLineTest, HelpListsEveryOptionAtItsColumn) {
  Line line;
  line.command_line.set_description("Does a thing.");
  line.command_line.set_footer("Exit status: 0.\n");
  const std::string help = line.command_line.Help();
  EXPECT_EQ(help,
            "Usage: prog [options] [FILE]\n"
            "Does a thing.\n"
            "\n"
            "  --kana            ruby on katakana\n"
            "  --appid ID        the application ID\n"
            "  --jobs N          items side by side\n"
            "  -o FILE           output file\n"
            "  -h, --help        show this text\n"
            "  --version         show the version\n"
            "\n"
            "Exit status: 0.\n");
}

TEST(CommandLineTest, HelpWrapsLongTextsAndNames) {
  CommandLine command_line("prog", "[options]");
  bool on = false;
  command_line.AddFlag("--a-flag-with-a-long-name", "short", &on);
  command_line.AddFlag(
      "--b",
      "ルビ " + std::string(30, 'x') + " " + std::string(30, 'y') + " " + std::string(30, 'z'),
      &on);
  const std::string help = command_line.Help();
  // A name too long for the column puts its text on the next line.
  EXPECT_NE(help.find("  --a-flag-with-a-long-name\n                    short\n"),
            std::string::npos)
      << help;
  // Wrapped at the width, the next lines starting at the column.
  EXPECT_NE(
      help.find("  --b               ルビ " + std::string(30, 'x') + " " + std::string(30, 'y') +
                "\n                    " + std::string(30, 'z') + "\n"),
      std::string::npos)
      << help;
}

TEST(CommandLineTest, VersionAndUsageError) {
  Line line;
  EXPECT_EQ(line.command_line.VersionLine(), std::string("prog ") + kSoraneVersion);
  std::ostringstream err;
  EXPECT_EQ(ReportUsageError("prog", "unknown option \"--x\"", err), kExitUsage);
  EXPECT_EQ(err.str(),
            "prog: unknown option \"--x\"\n"
            "Try 'prog --help' for more information.\n");
}

TEST(ParseWholeNumberTest, DecimalDigitsWithinTheRange) {
  struct Case {
    const char* text;
    std::optional<long> number;
  };
  const Case cases[] = {
      {"0", 0},       {"7", 7},
      {"3600", 3600}, {"007", 7},
      {"", {}},       {"-1", {}},
      {"+1", {}},     {"1 ", {}},
      {" 1", {}},     {"1.0", {}},
      {"0x1", {}},    {"３", {}},
      {"3601", {}},   {"99999999999999999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseWholeNumber(c.text, 0, 3600), c.number);
  }
}

}  // namespace
}  // namespace sorane
