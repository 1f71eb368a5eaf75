#include "command/ruby_command.h"

#include <charconv>
#include <exception>

#include "command/ordered_work.h"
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

namespace {

// "error" and "Forbidden" end the run; every other status lets it go on.
bool EndsTheRun(const std::string& status) {
  return status == kStatusError || status == kStatusForbidden;
}

// How many runs of items the side-by-side run keeps fetched ahead of the hand-overs, per worker.
constexpr size_t kRunsAheadPerWorker = 3;

}  // namespace

// What the lookups of one item gave, for HandOver.
struct RubyCommand::ItemRuby {
  std::vector<LookupProblem> problems;  // the lookups that did not answer "OK", in turn
  std::string status;                   // the last lookup's status
  RubySpans lists;                      // built when no lookup ended the run
  std::exception_ptr fault;             // what a lookup threw, rethrown in the item's turn
};

RubyCommand::ItemRuby RubyCommand::LookUpItem(ItemLookup lookup, int32_t item,
                                              const std::string& text, const RubyOptions& options) {
  ItemRuby ruby;
  // Keeps a lookup's status and its problem; false when it ends the run.
  auto goes_on = [&](bool per_kanji, std::string status) {
    if (status != kStatusOK) {
      ruby.problems.push_back(LookupProblem{item, per_kanji, status, lookup.lookup.last_problem()});
    }
    ruby.status = std::move(status);
    return !EndsTheRun(ruby.status);
  };
  if (options.mono &&
      !goes_on(true, lookup.lookup.DownRubyMonoKey(text, options.grade, options.readings))) {
    return ruby;
  }
  if (!goes_on(false, lookup.lookup.DownRuby(text, options.grade, options.mono, options.readings)))
    return ruby;
  ruby.lists = BuildRubyLists(lookup.table, options.kana, options.alpha, options.mono);
  return ruby;
}

std::optional<RubyOutcome> RubyCommand::HandOver(int32_t item, const ItemRuby& ruby,
                                                 const RubyOptions& options) {
  if (problem_report_) {
    for (const LookupProblem& problem : ruby.problems) problem_report_(problem);
  }
  if (ruby.status == kStatusError) {
    help_line_.SetST1(kDownloadErrorMessage, true);
    return RubyOutcome::kError;
  }
  if (ruby.status == kStatusForbidden) {
    help_line_.SetST1(kForbiddenMessage, true);
    return RubyOutcome::kForbidden;
  }
  if (!ruby.lists.empty()) bridge_.setruby(item, ruby.lists, options.overwrite);
  return std::nullopt;
}

bool RubyCommand::TooLong(const std::string& text) const {
  return gates_.length_gate && ToU32(text).size() > kMaxItemLength;
}

RubyOutcome RubyCommand::Finish(const std::string& status) {
  if (status != kStatusOK) return RubyOutcome::kIncomplete;
  help_line_.SetST1(kStartText, false);
  if (gates_.quota) gates_.quota->Save_counter();
  return RubyOutcome::kDone;
}

RubyOutcome RubyCommand::ruby_Action(const RubyOptions& options) {
  const int32_t count = ParseItemCount(bridge_.getselectclass());
  if (count < 1) {
    help_line_.SetST1(kSelectTextMessage, false);
    return RubyOutcome::kNoSelection;
  }
  if (gates_.quota && gates_.quota->gMyCounter_num() > gates_.quota->gMyCounter_limit()) {
    help_line_.SetST1(kQuotaMessage, true);
    return RubyOutcome::kQuotaGate;
  }
  return workers_.size() < 2 || count < 2 ? RunInTurn(count, options)
                                          : RunSideBySide(count, options);
}

RubyOutcome RubyCommand::RunInTurn(int32_t count, const RubyOptions& options) {
  const ItemLookup lookup{lookup_, table_};
  std::string status;
  for (int32_t item = 1; item <= count; ++item) {
    if (progress_) progress_(item, count);
    const std::string text = bridge_.getselectcontents(item);
    if (TooLong(text)) {
      help_line_.SetST1(kTooLongMessage, true);
      return RubyOutcome::kTooLong;
    }
    const ItemRuby ruby = LookUpItem(lookup, item, text, options);
    if (const std::optional<RubyOutcome> end = HandOver(item, ruby, options)) return *end;
    status = ruby.status;
  }
  return Finish(status);
}

RubyOutcome RubyCommand::RunSideBySide(int32_t count, const RubyOptions& options) {
  // Items go to the workers in runs of consecutive items; a worker ends its run at an item that
  // ends the whole run, as the run one item at a time would.
  struct Run {
    int32_t first;
    std::vector<std::string> texts;
  };
  using Rubies = std::vector<ItemRuby>;
  OrderedWork<Run, Rubies> work(
      workers_.size(),
      [&](size_t worker, Run& run) {
        Rubies rubies;
        for (size_t k = 0; k < run.texts.size(); ++k) {
          const int32_t item = run.first + static_cast<int32_t>(k);
          try {
            rubies.push_back(LookUpItem(workers_[worker], item, run.texts[k], options));
          } catch (...) {
            rubies.emplace_back().fault = std::current_exception();
          }
          if (rubies.back().fault || EndsTheRun(rubies.back().status)) break;
        }
        return rubies;
      },
      [](const Rubies& rubies) {
        return !rubies.empty() && (rubies.back().fault || EndsTheRun(rubies.back().status));
      });
  const size_t ahead = kRunsAheadPerWorker * workers_.size();

  // Items are fetched ahead of their turn; what stops the fetching (the length gate, or the
  // bridge failing to give a text) takes effect in its item's turn, as it would one at a time.
  int32_t fetched = 0;
  int32_t fetch_stop = 0;  // the item at which fetching stopped; 0 while it goes on
  std::exception_ptr fetch_fault;
  auto fetch_ahead = [&] {
    while (fetch_stop == 0 && fetched < count && work.pending() < ahead) {
      Run run{fetched + 1, {}};
      size_t bytes = 0;
      while (fetched < count && (run.texts.empty() || bytes < run_bytes_)) {
        const int32_t next = fetched + 1;
        if (progress_) progress_(next, count);
        std::string text;
        try {
          text = bridge_.getselectcontents(next);
        } catch (...) {
          fetch_fault = std::current_exception();
          fetch_stop = next;
          break;
        }
        if (TooLong(text)) {
          fetch_stop = next;
          break;
        }
        bytes += text.size();
        run.texts.push_back(std::move(text));
        fetched = next;
      }
      if (!run.texts.empty()) work.Push(std::move(run));
    }
  };

  std::string status;
  for (int32_t item = 1; item <= count;) {
    fetch_ahead();
    if (item == fetch_stop) {
      if (fetch_fault) std::rethrow_exception(fetch_fault);
      help_line_.SetST1(kTooLongMessage, true);
      return RubyOutcome::kTooLong;
    }
    for (const ItemRuby& ruby : work.Pop()) {
      if (ruby.fault) std::rethrow_exception(ruby.fault);
      if (const std::optional<RubyOutcome> end = HandOver(item, ruby, options)) return *end;
      status = ruby.status;
      ++item;
    }
  }
  return Finish(status);
}

}  // namespace sorane
