// The bridge on macOS: the host application reached through the scripts kept with the tool.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "bridge/bridge.h"
#include "bridge/host_undo.h"
#include "bridge/script_runner.h"

namespace sorane {

// File names of the scripts inside the scripts folder.
inline constexpr const char* kFrontAppliScript = "168-frontAppli.applescript";
inline constexpr const char* kGetSelectClassScript = "169-getselectclass.applescript";
inline constexpr const char* kGetSelectContentsScript = "170-getselectcontents.applescript";
inline constexpr const char* kSetRubyScript = "172-setruby.applescript";
inline constexpr const char* kUndoRubyScript = "173-undoruby.applescript";
inline constexpr const char* kActivateScript = "activate.applescript";

// Runs the scripts of `scripts_folder` through `runner`; every parameter is one argument.
// Errors of the runner (BridgeError) pass to the caller, except in Activate.
//
// Offers the host's own undo of the last ruby command: each hand-over that changes the document
// is one undo step in the host, named for its command ("ルビ 14:03:27", the time the command
// began, with " (2)" and on for a name already used), so that the undo script can tell the
// command's steps from the user's and from an earlier command's. One command's hand-overs go to
// one document: a hand-over is refused when another document has come to the front since the
// command's first step.
class ScriptBridge : public Bridge, public HostUndo {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `clock` gives the time that names a command's undo steps.
  ScriptBridge(ScriptRunner& runner, std::filesystem::path scripts_folder, int tool_pid,
               Clock clock = std::chrono::system_clock::now);

  // The frontmost application's name; "InDesign" for the host, kToolName for the process
  // `tool_pid`.
  std::string frontAppli() override;
  // The script's answer read by its leading decimal digits; 0 for an answer that does not
  // begin with one or holds a number past int32_t.
  int32_t getselectclass() override;
  std::string getselectcontents(int32_t item) override;
  // Runs the script with the item, the four lists, the flag "1" or "0", the command's undo
  // step name and the id of the document its earlier hand-overs changed ("" before the first).
  // Positions go over as the tool counts the item's text, in Unicode code points; the script
  // maps them onto the host's characters, however the host counts a character outside the BMP.
  // Throws BridgeError, running nothing, for what CheckRubySpans refuses (bar the item's length,
  // which the script checks) and for a reading holding ",", which the lists cannot carry; and
  // when the script's answer is not the one it gives.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override;
  // True when the activate request could be sent to the host (bundle id com.adobe.InDesign).
  bool Activate() override;

  HostUndo* host_undo() override { return this; }
  void BeginCommand() override;
  int32_t StepsLeft() const override { return last_.count; }
  // Runs the undo script with the last command's step name, its steps left and its document.
  HostUndoReport UndoLastCommand() override;

 private:
  // The undo steps of one command in the host.
  struct CommandSteps {
    std::string name;
    std::string document_id;
    std::string document_name;
    int32_t count = 0;
  };

  std::string RunScript(const char* name, const std::vector<std::string>& parameters);
  // The name for the steps of a command beginning now, never one used before by this bridge.
  std::string NewStepName();

  ScriptRunner& runner_;
  std::filesystem::path scripts_folder_;
  int tool_pid_;
  Clock clock_;
  std::set<std::string> used_names_;
  // The command running (or the last to run): its steps' name ("" until the first hand-over
  // when no command was begun), and whether it made any steps yet.
  std::string step_name_;
  bool made_steps_ = false;
  // The last command that made steps, with those still to undo.
  CommandSteps last_;
};

// Turns the front-application script's line "<pid>\t<bundle id>\t<name>" into the name the
// callers rely on: kToolName when pid is `tool_pid`, "InDesign" for the host's bundle id,
// else the process name (the whole line when it has no tabs).
std::string FrontApplicationName(const std::string& line, int tool_pid);

}  // namespace sorane
