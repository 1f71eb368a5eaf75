#include "bridge/script_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bridge/bridge.h"
#include "bridge/ruby_lists_testing.h"
#include "bridge/script_bridge.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// A temporary folder holding a stand-in for osascript: a shell script that records its
// arguments (NUL-separated, so that newlines survive) next to itself, then runs `body`.
class StandIn {
 public:
  explicit StandIn(const std::string& body) {
    char pattern[] = "/tmp/sorane-runner-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    program_ = folder_ / "osascript";
    std::ofstream(program_) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$(dirname \"$0\")/argv\"\n"
                            << body << "\n";
    ::chmod(program_.c_str(), 0755);
  }
  ~StandIn() { fs::remove_all(folder_); }

  const fs::path& program() const { return program_; }
  const fs::path& folder() const { return folder_; }

  std::vector<std::string> RecordedArguments() const {
    std::ifstream in(folder_ / "argv", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
  }

 private:
  fs::path folder_;
  fs::path program_;
};

TEST(ProcessScriptRunnerTest, HandsEveryParameterOverAsOneArgument) {
  StandIn stand_in("exit 0");
  ProcessScriptRunner runner(stand_in.program());
  const std::vector<std::string> parameters = {
      "1",          "two words",    "",   "\"double\" 'single'", "line\nbreak", "$(touch pwned)",
      "`id`; ls *", "東京,タワー,", "-e", "\\back\\slash",       "  padded  ",
  };
  runner.Run("/scripts/172-setruby.applescript", parameters);
  std::vector<std::string> expected = {"/scripts/172-setruby.applescript"};
  expected.insert(expected.end(), parameters.begin(), parameters.end());
  EXPECT_EQ(stand_in.RecordedArguments(), expected);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(stand_in.folder() / "pwned"));
}

TEST(ProcessScriptRunnerTest, NoParametersMeansOnlyTheScript) {
  StandIn stand_in("exit 0");
  ProcessScriptRunner runner(stand_in.program());
  runner.Run("/s/169.applescript", {});
  EXPECT_EQ(stand_in.RecordedArguments(), std::vector<std::string>{"/s/169.applescript"});
}

TEST(ProcessScriptRunnerTest, ResultIsStandardOutputWithoutItsFinalLineEnd) {
  struct Case {
    const char* name;
    const char* body;
    std::string expected;
  };
  const Case cases[] = {
      {"one line", "printf 'InDesign\\n'", "InDesign"},
      {"no line end", "printf '3'", "3"},
      {"only the last line end goes", "printf 'a\\n\\n'", "a\n"},
      {"crlf", "printf 'x\\r\\n'", "x"},
      {"inner breaks stay", "printf '東京\\rタワー\\n'", "東京\rタワー"},
      {"empty", "true", ""},
      {"stderr is not the result", "echo noise >&2; printf 'ok\\n'", "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn stand_in(c.body);
    EXPECT_EQ(ProcessScriptRunner(stand_in.program()).Run("/s/x", {}), c.expected);
  }
}

TEST(ProcessScriptRunnerTest, LargeOutputOnBothStreamsDoesNotBlock) {
  StandIn stand_in(
      "i=0; while [ $i -lt 2000 ]; do "
      "echo 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; "
      "echo 'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy' >&2; "
      "i=$((i+1)); done");
  const std::string out = ProcessScriptRunner(stand_in.program()).Run("/s/x", {});
  EXPECT_EQ(out.size(), 2000u * 81 - 1);
}

TEST(ProcessScriptRunnerTest, FailuresAreBridgeErrors) {
  struct Case {
    const char* name;
    const char* body;
    const char* message_part;
  };
  const Case cases[] = {
      {"non-zero exit", "echo 'execution error: InDesign got an error (-1728)' >&2; exit 1",
       "InDesign got an error (-1728)"},
      {"exit status named", "exit 3", "exit status 3"},
      {"killed", "kill -9 $$", "signal 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn stand_in(c.body);
    try {
      ProcessScriptRunner(stand_in.program()).Run("/s/170-getselectcontents.applescript", {"1"});
      ADD_FAILURE() << "no error";
    } catch (const BridgeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("170-getselectcontents"), std::string::npos);
    }
  }
}

TEST(ProcessScriptRunnerTest, MissingProgramIsABridgeError) {
  ProcessScriptRunner runner("/nonexistent/osascript");
  EXPECT_THROW(runner.Run("/s/x", {}), BridgeError);
}

// The bridge over the real runner: each operation runs its script file with its parameters.
TEST(ProcessScriptRunnerTest, ScriptBridgeRunsItsScriptsThroughTheProgram) {
  StandIn stand_in(
      "case \"$1\" in *172-setruby*) printf '1\\t7\\tstory.indd\\n' ;; *) printf '2\\n' ;; esac");
  ProcessScriptRunner runner(stand_in.program());
  ScriptBridge bridge(runner, "/app/scripts", 4242);
  EXPECT_EQ(bridge.getselectclass(), 2);
  EXPECT_EQ(stand_in.RecordedArguments(),
            std::vector<std::string>{"/app/scripts/169-getselectclass.applescript"});
  SetRubyFromLists(bridge, 2, "1,3,", "2,3,", "とうきょう,た,", "g,m,", "0");
  std::vector<std::string> handed = stand_in.RecordedArguments();
  ASSERT_EQ(handed.size(), 9u);
  EXPECT_EQ(handed.at(7).rfind("ルビ ", 0), 0u) << handed.at(7);
  handed.erase(handed.begin() + 7);
  EXPECT_EQ(handed, (std::vector<std::string>{"/app/scripts/172-setruby.applescript", "2", "1,3,",
                                              "2,3,", "とうきょう,た,", "g,m,", "0", ""}));
  // The answer went back through the program's standard output.
  EXPECT_EQ(bridge.StepsLeft(), 1);
}

}  // namespace
}  // namespace sorane
