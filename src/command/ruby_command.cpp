#include "command/ruby_command.h"

#include <charconv>
#include <exception>

#include "command/ruby_lists.h"
#include "reading/text.h"

namespace sorane {

int32_t ParseItemCount(const std::string& text) {
  int32_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  (void)end;
  return error == std::errc() ? count : 0;
}

Result<RubyOutcome> RunRubyAction(RubyCommand& command, const RubyOptions& options) {
  try {
    return command.ruby_Action(options);
  } catch (const std::exception& error) {
    // BridgeError included: its text is already the message for the user.
    return Failure{error.what()};
  }
}

RubyOutcome RubyCommand::ruby_Action(const RubyOptions& options) {
  const std::string overwrite = options.overwrite ? "1" : "0";

  const int32_t count = ParseItemCount(bridge_.getselectclass());
  if (count < 1) {
    help_line_.SetST1(kSelectTextMessage, false);
    return RubyOutcome::kNoSelection;
  }
  if (gates_.quota && gates_.quota->gMyCounter_num() > gates_.quota->gMyCounter_limit()) {
    help_line_.SetST1(kQuotaMessage, true);
    return RubyOutcome::kQuotaGate;
  }

  // The rule applied after each lookup: stop on "error" and "Forbidden", go on otherwise.
  auto stops = [this](const std::string& status, RubyOutcome& outcome) {
    if (status == kStatusError) {
      help_line_.SetST1(kDownloadErrorMessage, true);
      outcome = RubyOutcome::kError;
      return true;
    }
    if (status == kStatusForbidden) {
      help_line_.SetST1(kForbiddenMessage, true);
      outcome = RubyOutcome::kForbidden;
      return true;
    }
    return false;
  };

  auto report = [this](int32_t item, bool per_kanji, const std::string& status) {
    if (status != kStatusOK && problem_report_) {
      problem_report_(LookupProblem{item, per_kanji, status, lookup_.last_problem()});
    }
    return status;
  };

  std::string status;
  for (int32_t item = 1; item <= count; ++item) {
    if (progress_) progress_(item, count);
    const std::string text = bridge_.getselectcontents(item);
    if (gates_.length_gate && ToU32(text).size() > kMaxItemLength) {
      help_line_.SetST1(kTooLongMessage, true);
      return RubyOutcome::kTooLong;
    }
    RubyOutcome outcome{};
    if (options.mono &&
        stops(report(item, true, lookup_.DownRubyMonoKey(text, options.grade)), outcome)) {
      return outcome;
    }
    status =
        report(item, false, lookup_.DownRuby(text, options.grade, options.mono, options.readings));
    if (stops(status, outcome)) return outcome;

    const RubyLists lists = BuildRubyLists(table_, options.kana, options.alpha, options.mono);
    if (!lists.reading.empty()) {
      bridge_.setruby(item, lists.start, lists.end, lists.reading, lists.kind, overwrite);
    }
  }

  if (status != kStatusOK) return RubyOutcome::kIncomplete;
  help_line_.SetST1(kStartText, false);
  if (gates_.quota) gates_.quota->Save_counter();
  return RubyOutcome::kDone;
}

}  // namespace sorane
