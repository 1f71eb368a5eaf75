#include "bridge/script_bridge.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>
#include <string_view>
#include <vector>

#include "bridge/ruby_hand_over.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr const char* kHostBundleId = "com.adobe.InDesign";

// `line` cut at its first `fields - 1` tabs: the last field keeps any tab after them.
std::vector<std::string> TabFields(const std::string& line, size_t fields) {
  std::vector<std::string> out;
  size_t begin = 0;
  while (out.size() + 1 < fields) {
    const size_t tab = line.find('\t', begin);
    if (tab == std::string::npos) break;
    out.push_back(line.substr(begin, tab - begin));
    begin = tab + 1;
  }
  out.push_back(line.substr(begin));
  return out;
}

// A count the scripts answer: plain decimal digits, at most `most`; -1 for anything else.
int32_t StepCount(const std::string& text, int32_t most) {
  int32_t value = -1;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text[0] == '-' || error != std::errc() || at != end || value > most) {
    return -1;
  }
  return value;
}

// The selection script's answer read as the item count: its leading decimal digits; 0 when it
// does not begin with a digit (an empty answer, a sign, a space, a message) or when the number
// is past what an item number can reach, so that anything else means no selection.
int32_t ItemCountOfAnswer(const std::string& answer) {
  if (answer.empty() || answer[0] < '0' || answer[0] > '9') return 0;
  int32_t count = 0;
  const auto [at, error] = std::from_chars(answer.data(), answer.data() + answer.size(), count);
  (void)at;
  return error == std::errc() ? count : 0;
}

BridgeError UnexpectedAnswer(const char* script, const std::string& answer) {
  return BridgeError(std::string(script) + " answered \"" + answer +
                     "\", which is not an answer it gives");
}

}  // namespace

std::string FrontApplicationName(const std::string& line, int tool_pid) {
  const size_t first = line.find('\t');
  if (first == std::string::npos) return line;
  const size_t second = line.find('\t', first + 1);
  if (second == std::string::npos) return line;
  const std::string pid = line.substr(0, first);
  const std::string bundle_id = line.substr(first + 1, second - first - 1);
  if (pid == std::to_string(tool_pid)) return kToolName;
  if (bundle_id == kHostBundleId) return "InDesign";
  return line.substr(second + 1);
}

ScriptBridge::ScriptBridge(ScriptRunner& runner, std::filesystem::path scripts_folder, int tool_pid,
                           Clock clock)
    : runner_(runner),
      scripts_folder_(std::move(scripts_folder)),
      tool_pid_(tool_pid),
      clock_(std::move(clock)) {}

std::string ScriptBridge::NewStepName() {
  const std::time_t now = std::chrono::system_clock::to_time_t(clock_());
  std::tm local{};
  localtime_r(&now, &local);
  char time[16] = "";
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  const std::string base = std::string("ルビ ") + time;
  std::string name = base;
  for (int n = 2; used_names_.count(name) > 0; ++n) name = base + " (" + std::to_string(n) + ")";
  used_names_.insert(name);
  return name;
}

void ScriptBridge::BeginCommand() {
  step_name_ = NewStepName();
  made_steps_ = false;
}

std::string ScriptBridge::RunScript(const char* name, const std::vector<std::string>& parameters) {
  return runner_.Run(scripts_folder_ / name, parameters);
}

std::string ScriptBridge::frontAppli() {
  return FrontApplicationName(RunScript(kFrontAppliScript, {}), tool_pid_);
}

int32_t ScriptBridge::getselectclass() {
  return ItemCountOfAnswer(RunScript(kGetSelectClassScript, {}));
}

std::string ScriptBridge::getselectcontents(int32_t item) {
  return RunScript(kGetSelectContentsScript, {std::to_string(item)});
}

void ScriptBridge::setruby(int32_t item, const RubySpans& rubies, bool overwrite) {
  // Checked as every bridge checks a hand-over, before the script runs. Only the script knows
  // the item's length: it checks the ranges against it, so here no length bounds them.
  CheckRubySpans(item, std::numeric_limits<size_t>::max(), rubies);
  // The lists have no escape for ",": a reading holding one would shift the reading list
  // against the others, and every ruby after it would get the wrong reading.
  for (size_t k = 0; k < rubies.size(); ++k) {
    if (rubies.reading(k).find(U',') != std::u32string_view::npos) {
      throw BridgeError("setruby: the reading \"" + ToUtf8(rubies.reading(k)) +
                        "\" holds a \",\", which the ruby lists cannot carry");
    }
  }
  RubyListTexts lists = FormatRubyLists(rubies);
  // Hand-overs without a command begun are named as one when the first comes.
  if (step_name_.empty()) step_name_ = NewStepName();
  const std::string answer = RunScript(
      kSetRubyScript, {std::to_string(item), std::move(lists.start), std::move(lists.end),
                       std::move(lists.reading), std::move(lists.kind), overwrite ? "1" : "0",
                       step_name_, made_steps_ ? last_.document_id : ""});
  // "<steps>\t<document id>\t<document name>": whether the hand-over made its undo step.
  const std::vector<std::string> fields = TabFields(answer, 3);
  const bool id_is_number = fields.size() == 3 && !fields[1].empty() &&
                            std::all_of(fields[1].begin(), fields[1].end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
  if (!id_is_number || (fields[0] != "0" && fields[0] != "1") ||
      (made_steps_ && fields[0] == "1" && fields[1] != last_.document_id)) {
    throw UnexpectedAnswer(kSetRubyScript, answer);
  }
  if (fields[0] == "0") return;
  if (!made_steps_) {
    // The command's first step: its steps are the ones to undo from now on.
    last_ = CommandSteps{.name = step_name_, .document_id = fields[1], .document_name = fields[2]};
    made_steps_ = true;
  }
  ++last_.count;
}

HostUndoReport ScriptBridge::UndoLastCommand() {
  using Outcome = HostUndoReport::Outcome;
  HostUndoReport report;
  report.document = last_.document_name;
  if (last_.count == 0) return report;
  const std::string answer =
      RunScript(kUndoRubyScript, {last_.name, std::to_string(last_.count), last_.document_id});
  // The forms of the answer: its first field, whether a name follows the count, and whether
  // any step can have been undone.
  struct Form {
    std::string_view kind;
    bool named;
    bool undoes;
  };
  static constexpr Form kForms[] = {
      {"done", false, true},      {"stopped", true, true},       {"failed", true, true},
      {"not-front", true, false}, {"no-document", false, false}, {"closed", false, false},
  };
  const std::vector<std::string> fields = TabFields(answer, 3);
  const std::string& kind = fields[0];
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if (f.kind == kind) form = &f;
  }
  const int32_t undone = fields.size() >= 2 ? StepCount(fields[1], last_.count) : -1;
  if (!form || undone < 0 || form->named != (fields.size() == 3) ||
      (!form->undoes && undone != 0) || (kind == "done" && undone != last_.count)) {
    throw UnexpectedAnswer(kUndoRubyScript, answer);
  }
  last_.count -= undone;
  report.undone = undone;
  if (kind == "done") {
    report.outcome = Outcome::kUndone;
  } else if (kind == "stopped") {
    report.outcome = Outcome::kStopped;
    report.top_step = fields[2];
  } else if (kind == "failed") {
    throw BridgeError("the host did not undo step " + std::to_string(undone + 1) +
                      " of the ruby (" + fields[2] + ")");
  } else if (kind == "not-front") {
    report.outcome = Outcome::kNotInFront;
    report.front_document = fields[2];
  } else {
    // The document went, and its undo history with it.
    report.outcome = kind == "closed" ? Outcome::kClosed : Outcome::kNoDocument;
    last_.count = 0;
  }
  report.left = last_.count;
  return report;
}

bool ScriptBridge::Activate() {
  try {
    RunScript(kActivateScript, {});
    return true;
  } catch (const BridgeError&) {
    return false;
  }
}

}  // namespace sorane
