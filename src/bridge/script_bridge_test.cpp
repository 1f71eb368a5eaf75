#include "bridge/script_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "bridge/ruby_lists_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

// Records every run and answers with a canned text, the script's own when it has one (by file
// name, taken from the front of its queue), or fails when told to.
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
    std::deque<std::string>& queue = answers[script.filename().string()];
    if (queue.empty()) return answer;
    std::string next = std::move(queue.front());
    queue.pop_front();
    return next;
  }

  std::vector<Call> calls;
  std::string answer;
  std::map<std::string, std::deque<std::string>> answers;
  bool fail = false;
};

// 14:03:27 local time today: the time that names the undo steps in these tests.
std::chrono::system_clock::time_point At140327() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 27;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(ScriptBridgeTest, EachOperationRunsItsScriptWithItsParameters) {
  FakeRunner runner;
  ScriptBridge bridge(runner, "/app/scripts", 77, At140327);
  runner.answers[kGetSelectContentsScript] = {"東京タワーへ行く"};
  runner.answers[kSetRubyScript] = {"1\t7\tstory.indd"};
  runner.answers[kGetSelectClassScript] = {"5"};
  runner.answers[kUndoRubyScript] = {"done\t1"};
  EXPECT_EQ(bridge.getselectcontents(3), "東京タワーへ行く");
  SetRubyFromLists(bridge, 1, "1,", "2,", "とうきょう,", "g,", "1");
  EXPECT_EQ(bridge.getselectclass(), 5);
  EXPECT_TRUE(bridge.Activate());
  ASSERT_EQ(bridge.host_undo(), &bridge);
  bridge.UndoLastCommand();
  const std::vector<FakeRunner::Call> expected = {
      {"/app/scripts/170-getselectcontents.applescript", {"3"}},
      {"/app/scripts/172-setruby.applescript",
       {"1", "1,", "2,", "とうきょう,", "g,", "1", "ルビ 14:03:27", ""}},
      {"/app/scripts/169-getselectclass.applescript", {}},
      {"/app/scripts/activate.applescript", {}},
      {"/app/scripts/173-undoruby.applescript", {"ルビ 14:03:27", "1", "7"}},
  };
  EXPECT_EQ(runner.calls, expected);
}

// The selection script's answer is the one text read as a number: its leading digits are the
// count, and anything that does not begin with a digit, or a number no item can reach, is no
// selection, never a wrapped or negative count.
TEST(ScriptBridgeTest, ReadsTheItemCountFromTheSelectionScriptsAnswer) {
  const std::pair<std::string, int32_t> cases[] = {
      {"3", 3},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"-1", 0},
      {"+3", 0},
      {" 3\n", 0},
      {"3\r", 3},
      {"12 items", 12},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"99999999999", 0},
  };
  for (const auto& [answer, count] : cases) {
    SCOPED_TRACE("\"" + answer + "\"");
    FakeRunner runner;
    runner.answer = answer;
    ScriptBridge bridge(runner, "/s", 1);
    EXPECT_EQ(bridge.getselectclass(), count);
  }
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
    ScriptBridge bridge(runner, "/s", 1, At140327);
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
  runner.answer = "1\t7\tstory.indd";
  ScriptBridge bridge(runner, "/s", 1, At140327);
  RubySpans spans;
  spans.Add(0, 1, U"しか", RubyKind::kMono);
  spans.Add(1, 2, U"る", RubyKind::kMono);
  bridge.setruby(1, spans, true);
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0].parameters,
            (std::vector<std::string>{"1", "1,2,", "1,2,", "しか,る,", "m,m,", "1", "ルビ 14:03:27",
                                      ""}));
}

// One hand-over of 漢字/かんじ through `bridge`.
void SetOneRuby(ScriptBridge& bridge) {
  SetRubyFromLists(bridge, 1, "1,", "2,", "かんじ,", "g,", "0");
}

// The steps to undo are the last command's that made any: a command that changes nothing leaves
// them, and each command names its steps apart from every earlier one.
TEST(ScriptBridgeTest, UndoTakesTheLastCommandThatMadeSteps) {
  FakeRunner runner;
  ScriptBridge bridge(runner, "/s", 1, At140327);
  runner.answers[kSetRubyScript] = {"1\t7\tstory.indd", "0\t7\tstory.indd", "1\t7\tstory.indd",
                                    "0\t7\tstory.indd", "1\t9\tother.indd"};
  bridge.BeginCommand();
  SetOneRuby(bridge);
  SetOneRuby(bridge);
  SetOneRuby(bridge);
  EXPECT_EQ(bridge.StepsLeft(), 2);
  bridge.BeginCommand();
  SetOneRuby(bridge);
  EXPECT_EQ(bridge.StepsLeft(), 2);
  // The step name and the document of the command's first step go with every hand-over after it.
  auto step_and_document = [&runner](size_t call) {
    const std::vector<std::string>& p = runner.calls.at(call).parameters;
    return p.at(6) + "|" + p.at(7);
  };
  EXPECT_EQ(step_and_document(0), "ルビ 14:03:27|");
  EXPECT_EQ(step_and_document(1), "ルビ 14:03:27|7");
  EXPECT_EQ(step_and_document(2), "ルビ 14:03:27|7");
  EXPECT_EQ(step_and_document(3), "ルビ 14:03:27 (2)|");

  runner.answers[kUndoRubyScript] = {"done\t2"};
  const HostUndoReport report = bridge.UndoLastCommand();
  EXPECT_EQ(runner.calls.back().parameters, (std::vector<std::string>{"ルビ 14:03:27", "2", "7"}));
  EXPECT_EQ(report.outcome, HostUndoReport::Outcome::kUndone);
  EXPECT_EQ(report.undone, 2);
  EXPECT_EQ(report.document, "story.indd");
  EXPECT_EQ(bridge.StepsLeft(), 0);
  // Nothing left: the undo runs no script.
  const size_t calls = runner.calls.size();
  EXPECT_EQ(bridge.UndoLastCommand().undone, 0);
  EXPECT_EQ(runner.calls.size(), calls);

  bridge.BeginCommand();
  SetOneRuby(bridge);
  EXPECT_EQ(step_and_document(calls), "ルビ 14:03:27 (3)|");
  EXPECT_EQ(bridge.StepsLeft(), 1);
}

// What the undo script answers, as the report says it, and the steps left to undo after it. An
// answer the script does not give is an error, and counts nothing.
TEST(ScriptBridgeTest, UndoAnswers) {
  using Outcome = HostUndoReport::Outcome;
  struct Case {
    std::string answer;
    Outcome outcome;
    int32_t undone, left;
    std::string named;  // top_step or front_document; for an error, in its message
    bool error = false;
  };
  const std::string kNotOne = "not an answer it gives";
  const Case cases[] = {
      {"done\t2", Outcome::kUndone, 2, 0, ""},
      {"stopped\t0\tTyping", Outcome::kStopped, 0, 2, "Typing"},
      {"stopped\t1\tTyping\twith a tab", Outcome::kStopped, 1, 1, "Typing\twith a tab"},
      {"stopped\t0\t", Outcome::kStopped, 0, 2, ""},
      {"not-front\t0\tother.indd", Outcome::kNotInFront, 0, 2, "other.indd"},
      {"no-document\t0", Outcome::kNoDocument, 0, 0, ""},
      {"closed\t0", Outcome::kClosed, 0, 0, ""},
      // The steps undone before the host refused one are counted.
      {"failed\t1\tthe document is busy", {}, 0, 1, "the document is busy", true},
      {"done\t1", {}, 0, 2, kNotOne, true},
      {"done\t3", {}, 0, 2, kNotOne, true},
      {"stopped\t3\tTyping", {}, 0, 2, kNotOne, true},
      {"stopped\t1", {}, 0, 2, kNotOne, true},
      {"done\t-1", {}, 0, 2, kNotOne, true},
      {"not-front\t1\tother.indd", {}, 0, 2, kNotOne, true},
      {"closed\t0\tstory.indd", {}, 0, 2, kNotOne, true},
      {"", {}, 0, 2, kNotOne, true},
      {"undone\t2", {}, 0, 2, kNotOne, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeRunner runner;
    ScriptBridge bridge(runner, "/s", 1, At140327);
    runner.answers[kSetRubyScript] = {"1\t7\tstory.indd", "1\t7\tstory.indd"};
    runner.answers[kUndoRubyScript] = {c.answer};
    SetOneRuby(bridge);
    SetOneRuby(bridge);
    if (c.error) {
      try {
        bridge.UndoLastCommand();
        ADD_FAILURE() << "no error";
      } catch (const BridgeError& e) {
        EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      }
    } else {
      const HostUndoReport report = bridge.UndoLastCommand();
      EXPECT_EQ(report.outcome, c.outcome);
      EXPECT_EQ(report.undone, c.undone);
      EXPECT_EQ(report.left, c.left);
      EXPECT_EQ(c.outcome == Outcome::kNotInFront ? report.front_document : report.top_step,
                c.named);
    }
    EXPECT_EQ(bridge.StepsLeft(), c.left);
  }
}

// An answer of setruby's that the script does not give is an error, and counts no step.
TEST(ScriptBridgeTest, SetRubyAnswersTheScriptDoesNotGiveAreErrors) {
  for (const std::string answer :
       {"", "2\t7\tstory.indd", "1\tx\tstory.indd", "1\t7", "1\t8\tother.indd"}) {
    SCOPED_TRACE(answer);
    FakeRunner runner;
    ScriptBridge bridge(runner, "/s", 1, At140327);
    runner.answers[kSetRubyScript] = {"1\t7\tstory.indd", answer};
    SetOneRuby(bridge);
    EXPECT_THROW(SetOneRuby(bridge), BridgeError);
    EXPECT_EQ(bridge.StepsLeft(), 1);
  }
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
                           kSetRubyScript, kUndoRubyScript, kActivateScript}) {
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
