#include "command/ruby_command.h"

#include <exception>
#include <new>

#include "command/ordered_work.h"
#include "command/ruby_lists.h"
#include "reading/reading_table.h"
#include "reading/text.h"

namespace sorane {

Result<RubyOutcome> RunRubyAction(RubyCommand& command, const RubyOptions& options) {
  try {
    return command.ruby_Action(options);
  } catch (const BridgeError& error) {
    return Failure{error.what()};  // already the message for the user
  } catch (const std::bad_alloc&) {
    return Failure{"not enough memory to finish the run"};
  } catch (const std::exception& error) {
    return Failure{std::string("internal error: ") + error.what()};
  } catch (...) {
    return Failure{"internal error: an unknown exception"};
  }
}

namespace {

// "error" and "Forbidden" end the run; every other status lets it go on.
bool EndsTheRun(RequestStatus status) {
  return status == RequestStatus::kError || status == RequestStatus::kForbidden;
}

// How many runs of items the side-by-side run keeps fetched ahead of the hand-overs, per worker.
constexpr size_t kRunsAheadPerWorker = 3;

}  // namespace

RubySpans RubyOfResult(const LookupResult& result, const RubyOptions& options) {
  ReadingTable table;
  for (const ReadingPair& key : result.keys) table.SetKanjiKeyAry(key.surface, key.reading);
  const bool rewrite = options.readings && !options.readings->empty();
  // The user's words may span several of the answer's words, so the pairs are rewritten once the
  // answer is read: as far as it got when it failed.
  const std::vector<ReadingPair> rewritten =
      rewrite ? ApplyUserReadings(result.words, *options.readings, options.mono)
              : std::vector<ReadingPair>();
  for (const ReadingPair& pair : rewrite ? rewritten : result.words) {
    table.SetKanjiAry(pair.surface, pair.reading, options.mono);
  }
  return BuildRubyLists(table, options.kana, options.alpha, options.mono);
}

// What the lookup of one item gave, for HandOver.
struct RubyCommand::ItemRuby {
  LookupResult result;
  RubySpans rubies;          // built when the lookup did not end the run
  std::string text;          // the item text, for the hand-over report
  std::exception_ptr fault;  // what the lookup threw, rethrown in the item's turn
};

RubyCommand::ItemRuby RubyCommand::LookUpItem(FuriganaLookup& lookup, const std::string& text,
                                              const RubyOptions& options) {
  ItemRuby ruby;
  ruby.result =
      lookup.Lookup({text, options.grade, options.mono, options.readings, options.review});
  if (!EndsTheRun(ruby.result.status)) ruby.rubies = RubyOfResult(ruby.result, options);
  return ruby;
}

std::optional<RubyOutcome> RubyCommand::HandOver(int32_t item, const ItemRuby& ruby,
                                                 const RubyOptions& options) {
  if (problem_report_) {
    for (const LookupFailure& failure : ruby.result.failures) problem_report_({item, failure});
  }
  switch (ruby.result.status) {
    case RequestStatus::kError:
      help_line_.SetST1(texts_.download_error, true);
      return RubyOutcome::kError;
    case RequestStatus::kForbidden:
      help_line_.SetST1(texts_.forbidden, true);
      return RubyOutcome::kForbidden;
    case RequestStatus::kOK:
    case RequestStatus::kUnfinished:
      break;
  }
  if (ruby.rubies.empty()) return std::nullopt;
  bridge_.setruby(item, ruby.rubies, options.overwrite);
  if (hand_over_) hand_over_({item, ruby.text, ruby.rubies, ruby.result.review});
  return std::nullopt;
}

std::optional<RubyOutcome> RubyCommand::StopBefore(int32_t item, const RubyOptions& options) const {
  if (!gates_.quota) return std::nullopt;
  const int64_t requests_before = int64_t{item - 1} * (options.mono ? 2 : 1);
  if (count_at_start_ + requests_before > gates_.quota->gMyCounter_limit()) {
    return RubyOutcome::kQuotaGate;
  }
  return std::nullopt;
}

std::optional<RubyOutcome> RubyCommand::StopAt(const std::string& text) const {
  if (gates_.length_gate && ToU32(text).size() > kMaxItemLength) return RubyOutcome::kTooLong;
  return std::nullopt;
}

RubyOutcome RubyCommand::Stopped(RubyOutcome gate) {
  help_line_.SetST1(gate == RubyOutcome::kQuotaGate ? texts_.quota : texts_.too_long, true);
  return gate;
}

RubyOutcome RubyCommand::Finish(RequestStatus status) {
  if (status != RequestStatus::kOK) return RubyOutcome::kIncomplete;
  help_line_.SetST1(texts_.done, false);
  if (gates_.quota) gates_.quota->Save_counter();
  return RubyOutcome::kDone;
}

RubyOutcome RubyCommand::ruby_Action(const RubyOptions& options) {
  const int32_t count = bridge_.getselectclass();
  if (count < 1) {
    help_line_.SetST1(texts_.select_text, false);
    return RubyOutcome::kNoSelection;
  }
  // The quota gate before the first item is the gate at the start.
  count_at_start_ = gates_.quota ? gates_.quota->gMyCounter_num() : 0;
  return workers_.size() < 2 || count < 2 ? RunInTurn(count, options)
                                          : RunSideBySide(count, options);
}

RubyOutcome RubyCommand::RunInTurn(int32_t count, const RubyOptions& options) {
  RequestStatus status = RequestStatus::kOK;
  for (int32_t item = 1; item <= count; ++item) {
    if (StopAsked()) return RubyOutcome::kStopped;
    if (const std::optional<RubyOutcome> gate = StopBefore(item, options)) return Stopped(*gate);
    if (progress_) progress_(item, count);
    std::string text = bridge_.getselectcontents(item);
    if (const std::optional<RubyOutcome> gate = StopAt(text)) return Stopped(*gate);
    ItemRuby ruby = LookUpItem(lookup_, text, options);
    ruby.text = std::move(text);
    if (const std::optional<RubyOutcome> end = HandOver(item, ruby, options)) return *end;
    status = ruby.result.status;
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
          try {
            rubies.push_back(LookUpItem(*workers_[worker], run.texts[k], options));
          } catch (...) {
            rubies.emplace_back().fault = std::current_exception();
          }
          rubies.back().text = std::move(run.texts[k]);
          if (rubies.back().fault || EndsTheRun(rubies.back().result.status)) break;
        }
        return rubies;
      },
      [](const Rubies& rubies) {
        return !rubies.empty() && (rubies.back().fault || EndsTheRun(rubies.back().result.status));
      });
  const size_t ahead = kRunsAheadPerWorker * workers_.size();

  // Items are fetched ahead of their turn; what stops the fetching (a gate, or the bridge
  // failing to give a text) takes effect in its item's turn, as it would one at a time.
  int32_t fetched = 0;
  int32_t fetch_stop = 0;  // the item at which fetching stopped; 0 while it goes on
  std::optional<RubyOutcome> fetch_gate;
  std::exception_ptr fetch_fault;
  auto fetch_ahead = [&] {
    while (fetch_stop == 0 && fetched < count && work.pending() < ahead) {
      Run run{fetched + 1, {}};
      size_t bytes = 0;
      while (fetched < count && (run.texts.empty() || bytes < run_bytes_)) {
        const int32_t next = fetched + 1;
        if ((fetch_gate = StopBefore(next, options))) {
          fetch_stop = next;
          break;
        }
        if (progress_) progress_(next, count);
        std::string text;
        try {
          text = bridge_.getselectcontents(next);
        } catch (...) {
          fetch_fault = std::current_exception();
          fetch_stop = next;
          break;
        }
        if ((fetch_gate = StopAt(text))) {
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

  RequestStatus status = RequestStatus::kOK;
  for (int32_t item = 1; item <= count;) {
    // A stop asked for takes effect in the next item's turn; what was looked up ahead is
    // dropped.
    if (StopAsked()) return RubyOutcome::kStopped;
    fetch_ahead();
    if (item == fetch_stop) {
      if (fetch_fault) std::rethrow_exception(fetch_fault);
      return Stopped(*fetch_gate);
    }
    for (const ItemRuby& ruby : work.Pop()) {
      if (StopAsked()) return RubyOutcome::kStopped;
      if (ruby.fault) std::rethrow_exception(ruby.fault);
      if (const std::optional<RubyOutcome> end = HandOver(item, ruby, options)) return *end;
      status = ruby.result.status;
      ++item;
    }
  }
  return Finish(status);
}

}  // namespace sorane
