// What sorane-ruby says when a run of the ruby command ends short: its own plain words, made
// from the command's outcome, for someone at a terminal. The help-line texts are the window's;
// sorane-ruby shows none of them, and nothing at all when a run goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "command/ruby_command.h"

namespace sorane {

// What a message needs to know beyond the outcome.
struct RunStop {
  RubyOutcome outcome = RubyOutcome::kDone;
  std::string document;  // as the user named it: "doc.txt", "standard input"
  bool package = false;  // items are a package's paragraphs, not lines
  bool remote = false;   // the readings come from a remote service, not the built-in engine
  // The quota gate: the requests counted today and the day's limit.
  int32_t count = 0;
  int32_t limit = 0;
  // The item the run stopped at (the length gate, the failed lookup), its line in a text
  // document (0 for a package) and, for the length gate, its length in characters.
  int32_t item = 0;
  int32_t line = 0;
  size_t length = 0;
};

// The line that says why the run stopped and what to do, without the program's name; empty for
// a run that went through (kDone).
std::string StopMessage(const RunStop& stop);

}  // namespace sorane
