#include "cli/run_messages.h"

namespace sorane {
namespace {

constexpr const char* kNothingWritten = "; nothing was written";

// "item 3 (line 5)", or "item 3" for a package's paragraph.
std::string Where(const RunStop& stop) {
  std::string where = "item " + std::to_string(stop.item);
  if (stop.line > 0) where += " (line " + std::to_string(stop.line) + ")";
  return where;
}

}  // namespace

std::string StopMessage(const RunStop& stop) {
  switch (stop.outcome) {
    case RubyOutcome::kDone:
      return {};
    case RubyOutcome::kNoSelection:
      return stop.document + " has no text to ruby: " +
             (stop.package ? "no paragraph of its stories holds any" : "every line is empty") +
             kNothingWritten;
    case RubyOutcome::kQuotaGate:
      return "today's " + std::to_string(stop.limit) +
             " requests to the reading service are used up (" + std::to_string(stop.count) +
             " counted); the count starts again at midnight, and the built-in engine "
             "(--service local) has no daily limit" +
             kNothingWritten;
    case RubyOutcome::kTooLong:
      return Where(stop) + " has " + std::to_string(stop.length) + " characters, more than the " +
             std::to_string(kMaxItemLength) +
             " a remote reading service is sent at once: break it up, or use the built-in "
             "engine (--service local), which takes any length" +
             kNothingWritten;
    case RubyOutcome::kError:
      return "stopped at " + Where(stop) + ": its lookup failed, as said above" +
             (stop.remote ? "; check that the service (--service) answers, and run again" : "") +
             kNothingWritten;
    case RubyOutcome::kForbidden:
      return "stopped at " + Where(stop) +
             ": the reading service refused the request as over its limit (Forbidden); try "
             "again tomorrow, or use the built-in engine (--service local)" +
             kNothingWritten;
    case RubyOutcome::kStopped:
      return std::string("stopped before the last item") + kNothingWritten;
    case RubyOutcome::kIncomplete:
      break;
  }
  return std::string("not every lookup answered OK") + kNothingWritten;
}

}  // namespace sorane
