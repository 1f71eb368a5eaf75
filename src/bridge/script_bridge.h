// The bridge on macOS: the host application reached through the scripts kept with the tool.
#pragma once

#include <filesystem>
#include <string>

#include "bridge/bridge.h"
#include "bridge/script_runner.h"

namespace sorane {

// File names of the scripts inside the scripts folder.
inline constexpr const char* kFrontAppliScript = "168-frontAppli.applescript";
inline constexpr const char* kGetSelectClassScript = "169-getselectclass.applescript";
inline constexpr const char* kGetSelectContentsScript = "170-getselectcontents.applescript";
inline constexpr const char* kSetRubyScript = "172-setruby.applescript";
inline constexpr const char* kActivateScript = "activate.applescript";

// Runs the scripts of `scripts_folder` through `runner`; every parameter is one argument.
// Errors of the runner (BridgeError) pass to the caller, except in Activate.
class ScriptBridge : public Bridge {
 public:
  ScriptBridge(ScriptRunner& runner, std::filesystem::path scripts_folder, int tool_pid);

  // The frontmost application's name; "InDesign" for the host, kToolName for the process
  // `tool_pid`.
  std::string frontAppli() override;
  std::string getselectclass() override;
  std::string getselectcontents(int32_t item) override;
  // Runs the script with the item, the four lists and the flag "1" or "0". Positions go over
  // as the tool counts the item's text, in Unicode code points; the script maps them onto the
  // host's characters, however the host counts a character outside the BMP. Throws BridgeError,
  // running nothing, for what CheckRubySpans refuses (bar the item's length, which the script
  // checks) and for a reading holding ",", which the lists cannot carry.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when the activate request could be sent to the host (bundle id com.adobe.InDesign).
  bool Activate() override;

 private:
  std::string RunScript(const char* name, const std::vector<std::string>& parameters);

  ScriptRunner& runner_;
  std::filesystem::path scripts_folder_;
  int tool_pid_;
};

// Turns the front-application script's line "<pid>\t<bundle id>\t<name>" into the name the
// callers rely on: kToolName when pid is `tool_pid`, "InDesign" for the host's bundle id,
// else the process name (the whole line when it has no tabs).
std::string FrontApplicationName(const std::string& line, int tool_pid);

}  // namespace sorane
