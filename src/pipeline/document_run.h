// The ruby command over a whole document, wired as every front end that works on a document in
// memory wires it: in front of the document the record of hand-overs (--format lists) and ruby
// on first occurrence, when asked for; the command on a reading source. It runs whole, or in
// steps over bounded runs of items, so that a server can share its workers between a large
// document and everyone else, with the same result either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/lists_recorder.h"
#include "command/ruby_command.h"
#include "lookup/furigana_lookup.h"
#include "pipeline/first_ruby.h"
#include "pipeline/ruby_document.h"

namespace sorane {

// What a run does beyond the ruby command's options.
struct DocumentRunSettings {
  bool first = false;  // ruby on first occurrence (FirstRubyBridge)
  bool lists = false;  // keep the record of every hand-over (ListsRecorder)
};

class DocumentRun {
 public:
  // The command over `document`, looking items up on `lookup`, its `texts` to `help_line`,
  // with `gates`. All must outlive the run.
  DocumentRun(RubyDocument& document, FuriganaLookup& lookup, HelpLine& help_line, RubyGates gates,
              const RubyTexts& texts, DocumentRunSettings settings);
  ~DocumentRun();

  // As RubyCommand's, with items numbered in the whole document whatever the step.
  void set_progress(std::function<void(int32_t item, int32_t count)> progress);
  void set_problem_report(std::function<void(const LookupProblem&)> report);
  void set_hand_over(std::function<void(const HandedOver&)> report);
  // Looks items up side by side (RubyCommand::set_workers), within each step.
  void set_workers(std::vector<FuriganaLookup*> workers, size_t run_bytes);

  // The whole run: RunRubyAction over every item.
  Result<RubyOutcome> Run(const RubyOptions& options);

  // One step: the command over the next items, as few as hold at least `bytes` of text (one at
  // least). The outcome once the run has ended (its last item done, or a stop), nothing while
  // items are left; a failure as RunRubyAction gives it, which ends the run too. Steps taken
  // one after the other give what Run gives, item for item: a gate or a failure ends the run at
  // its item, and the outcome of a run that goes through is that of its last item's lookup.
  // Pitfall: the run's state is not guarded; steps may run on different threads, one after
  // the other.
  Result<std::optional<RubyOutcome>> Step(const RubyOptions& options, size_t bytes);

  // True once the run has ended.
  bool ended() const { return ended_; }
  // The items in the document, and those the steps have gone through.
  int32_t item_count() const { return count_; }
  int32_t items_done() const { return done_; }

  // Every lookup that did not answer "OK", in item order.
  const std::vector<LookupProblem>& problems() const { return problems_; }
  // The record of hand-overs (with settings.lists).
  std::string lists() const { return recorder_ ? recorder_->record() : std::string(); }
  // With ruby on first occurrence, the rubies the last hand-over passed on to the document.
  const RubySpans* first_handed_over() const { return first_ ? &first_->handed_over() : nullptr; }

 private:
  class ItemWindow;

  RubyDocument& document_;
  std::unique_ptr<ListsRecorder> recorder_;
  std::unique_ptr<FirstRubyBridge> first_;
  std::unique_ptr<ItemWindow> window_;
  std::unique_ptr<RubyCommand> command_;
  std::function<void(int32_t, int32_t)> progress_;
  std::function<void(const LookupProblem&)> problem_report_;
  std::function<void(const HandedOver&)> hand_over_;
  std::vector<LookupProblem> problems_;
  int32_t count_ = 0;
  int32_t done_ = 0;
  bool ended_ = false;
};

}  // namespace sorane
