#include "bridge/script_bridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// Records every run and answers with a canned text, or fails when told to.
class FakeRunner : public ScriptRunner {
 public:
  struct Call {
    fs::path script;
    std::vector<std::string> parameters;
    bool operator==(const Call&) const = default;
  };

  std::string Run(const fs::path& script, const std::vector<std::string>& parameters) override {
    calls.push_back({script, parameters});
    if (fail) throw BridgeError("cannot run");
    return answer;
  }

  std::vector<Call> calls;
  std::string answer;
  bool fail = false;
};

TEST(ScriptBridgeTest, EachOperationRunsItsScriptWithItsParameters) {
  FakeRunner runner;
  ScriptBridge bridge(runner, "/app/scripts", 77);
  runner.answer = "東京タワーへ行く";
  EXPECT_EQ(bridge.getselectcontents(3), "東京タワーへ行く");
  SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "1");
  runner.answer = "5";
  EXPECT_EQ(bridge.getselectclass(), "5");
  EXPECT_TRUE(bridge.Activate());
  const std::vector<FakeRunner::Call> expected = {
      {"/app/scripts/170-getselectcontents.applescript", {"3"}},
      {"/app/scripts/172-setruby.applescript", {"1", "1,", "2,", "とうきょう,", "g,", "1"}},
      {"/app/scripts/169-getselectclass.applescript", {}},
      {"/app/scripts/activate.applescript", {}},
  };
  EXPECT_EQ(runner.calls, expected);
}

TEST(ScriptBridgeTest, RunnerFailuresReachTheCallerButActivateAnswersFalse) {
  FakeRunner runner;
  runner.fail = true;
  ScriptBridge bridge(runner, "/s", 1);
  EXPECT_THROW(bridge.getselectclass(), BridgeError);
  EXPECT_THROW(bridge.getselectcontents(1), BridgeError);
  EXPECT_THROW(SetRubyFromLists(bridge, 1, "1,", "1,", "か,", "m,", "0"), BridgeError);
  EXPECT_THROW(bridge.frontAppli(), BridgeError);
  EXPECT_FALSE(bridge.Activate());
}

// The lists have no escape for ",", so a reading holding one never reaches them: the hand-over
// is refused before the script runs, as are the spans every bridge refuses.
TEST(ScriptBridgeTest, RefusesWhatTheListsCannotCarryBeforeRunningTheScript) {
  struct Case {
    const char* name;
    size_t start, end;
    std::u32string reading;
    std::string message;
  };
  const Case cases[] = {
      {"a comma in a reading", 0, 2, U"とう,きょう", "\"とう,きょう\" holds a \",\""},
      {"a line break in a reading", 0, 2, U"とう\nきょう", "holds a control character"},
      {"a start after its end", 2, 1, U"とうきょう", "outside item 1"},
      {"an empty range", 1, 1, U"とうきょう", "outside item 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRunner runner;
    ScriptBridge bridge(runner, "/s", 1);
    RubySpans spans;
    spans.Add(2, 3, U"い", RubyKind::kMono);
    spans.Add(c.start, c.end, c.reading, RubyKind::kGroup);
    try {
      bridge.setruby(1, spans, false);
      ADD_FAILURE() << "handed over";
    } catch (const BridgeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_TRUE(runner.calls.empty());
  }
  // Outside the BMP a position is still one character: 𠮟 is 1, る 2.
  FakeRunner runner;
  ScriptBridge bridge(runner, "/s", 1);
  RubySpans spans;
  spans.Add(0, 1, U"しか", RubyKind::kMono);
  spans.Add(1, 2, U"る", RubyKind::kMono);
  bridge.setruby(1, spans, true);
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].parameters,
            (std::vector<std::string>{"1", "1,2,", "1,2,", "しか,る,", "m,m,", "1"}));
}

TEST(ScriptBridgeTest, FrontApplicationName) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"the tool itself", "4242\torg.sorane.app\tsorane", kToolName},
      {"the host", "311\tcom.adobe.InDesign\tAdobe InDesign 2024", "InDesign"},
      {"another application", "90\tcom.apple.finder\tFinder", "Finder"},
      {"no bundle id", "91\t\tTerminal", "Terminal"},
      {"pid must match whole", "42421\tx\tOther", "Other"},
      {"not the expected line", "Finder", "Finder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrontApplicationName(c.line, 4242), c.expected);
  }
  FakeRunner runner;
  runner.answer = "7\tx\tme";
  EXPECT_EQ(ScriptBridge(runner, "/s", 7).frontAppli(), kToolName);
  EXPECT_EQ(runner.calls.at(0).script, fs::path("/s/168-frontAppli.applescript"));
  // The tool's process id goes nowhere: the script takes no parameters.
  EXPECT_TRUE(runner.calls.at(0).parameters.empty());
}

// The scripts hand their JavaScript to the host as one AppleScript string, so the JavaScript
// must hold neither a double quote nor a backslash, or the string would end early.
TEST(ScriptBridgeTest, ScriptFilesAreThereAndTheirJavaScriptIsOneString) {
  const char* source = std::getenv("SORANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path folder = fs::path(source) / "src/bridge/scripts";
  for (const char* name : {kFrontAppliScript, kGetSelectClassScript, kGetSelectContentsScript,
                           kSetRubyScript, kActivateScript}) {
    SCOPED_TRACE(name);
    std::ifstream in(folder / name);
    ASSERT_TRUE(in);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    EXPECT_NE(text.find("on run argv"), std::string::npos);
    EXPECT_EQ(text.find('\\'), std::string::npos);
    const std::string opening = "set js to \"";
    const size_t body = text.find(opening);
    if (body == std::string::npos) continue;
    const size_t close = text.find('"', body + opening.size());
    ASSERT_NE(close, std::string::npos);
    // The closing quote stands alone on its line, right before the hand-over to the host.
    EXPECT_EQ(text.substr(close, 3), "\"\n\t");
    EXPECT_NE(text.find("com.adobe.InDesign", close), std::string::npos);
  }
}

}  // namespace
}  // namespace sorane
