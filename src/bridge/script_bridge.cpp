#include "bridge/script_bridge.h"

#include <limits>
#include <vector>

#include "bridge/ruby_hand_over.h"
#include "reading/text.h"

namespace sorane {
namespace {

constexpr const char* kHostBundleId = "com.adobe.InDesign";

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

ScriptBridge::ScriptBridge(ScriptRunner& runner, std::filesystem::path scripts_folder, int tool_pid)
    : runner_(runner), scripts_folder_(std::move(scripts_folder)), tool_pid_(tool_pid) {}

std::string ScriptBridge::RunScript(const char* name, const std::vector<std::string>& parameters) {
  return runner_.Run(scripts_folder_ / name, parameters);
}

std::string ScriptBridge::frontAppli() {
  return FrontApplicationName(RunScript(kFrontAppliScript, {}), tool_pid_);
}

std::string ScriptBridge::getselectclass() { return RunScript(kGetSelectClassScript, {}); }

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
  RunScript(kSetRubyScript,
            {std::to_string(item), std::move(lists.start), std::move(lists.end),
             std::move(lists.reading), std::move(lists.kind), overwrite ? "1" : "0"});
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
