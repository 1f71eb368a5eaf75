// Running the host application's scripts as a separate program, so that no text from the
// user or the document is ever pasted into script source.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sorane {

// Runs one script file with a list of text parameters and returns what it printed.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;

  // Runs `script` with `parameters`, each handed over as its own value. Returns the script's
  // standard output without its final line end. Throws BridgeError when the script cannot be
  // started or ends with a failure.
  virtual std::string Run(const std::filesystem::path& script,
                          const std::vector<std::string>& parameters) = 0;
};

// Runs `program script parameters...` as a child process, with no shell in between: each
// parameter becomes one argv entry, whatever characters it holds. Standard input is empty.
class ProcessScriptRunner : public ScriptRunner {
 public:
  static constexpr const char* kOsascript = "/usr/bin/osascript";

  // `program` must be an absolute path; it is not searched for in PATH.
  explicit ProcessScriptRunner(std::filesystem::path program = kOsascript)
      : program_(std::move(program)) {}

  // Blocks until the child ends. A non-zero exit status, a death by signal or a failure to
  // start is a BridgeError whose message carries the first line the child wrote on its
  // standard error.
  std::string Run(const std::filesystem::path& script,
                  const std::vector<std::string>& parameters) override;

 private:
  std::filesystem::path program_;
};

}  // namespace sorane
