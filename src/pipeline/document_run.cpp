#include "pipeline/document_run.h"

#include <utility>

namespace sorane {

// Shows the command a run of the document's items, [first, first + size), as the whole
// selection, numbered from 1, and passes every call on to the items themselves.
class DocumentRun::ItemWindow : public Bridge {
 public:
  explicit ItemWindow(Bridge& next) : next_(next) {}

  void Show(int32_t first, int32_t size) {
    first_ = first;
    size_ = size;
  }
  int32_t offset() const { return first_ - 1; }

  std::string frontAppli() override { return next_.frontAppli(); }
  int32_t getselectclass() override { return size_; }
  std::string getselectcontents(int32_t item) override {
    return next_.getselectcontents(Inside(item));
  }
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override {
    next_.setruby(Inside(item), rubies, overwrite);
  }
  bool Activate() override { return next_.Activate(); }

 private:
  int32_t Inside(int32_t item) const {
    if (item < 1 || item > size_) {
      throw BridgeError("there is no item " + std::to_string(item) + " in this run of " +
                        std::to_string(size_));
    }
    return first_ + item - 1;
  }

  Bridge& next_;
  int32_t first_ = 1;
  int32_t size_ = 0;
};

DocumentRun::DocumentRun(RubyDocument& document, FuriganaLookup& lookup, HelpLine& help_line,
                         RubyGates gates, const RubyTexts& texts, DocumentRunSettings settings)
    : document_(document) {
  Bridge* host = &document.host();
  if (settings.lists) {
    recorder_ = std::make_unique<ListsRecorder>(*host);
    host = recorder_.get();
  }
  if (settings.first) {
    first_ = std::make_unique<FirstRubyBridge>(document.ruby_source(), *host);
    host = first_.get();
  }
  window_ = std::make_unique<ItemWindow>(*host);
  count_ = host->getselectclass();
  command_ = std::make_unique<RubyCommand>(*window_, lookup, help_line, gates, texts);
  command_->set_problem_report([this](const LookupProblem& problem) {
    LookupProblem whole = problem;
    whole.item += window_->offset();
    problems_.push_back(whole);
    if (problem_report_) problem_report_(whole);
  });
  command_->set_progress([this](int32_t item, int32_t) {
    if (progress_) progress_(item + window_->offset(), count_);
  });
  command_->set_hand_over([this](const HandedOver& item) {
    if (hand_over_) {
      hand_over_({item.item + window_->offset(), item.text, item.rubies, item.review});
    }
  });
}

DocumentRun::~DocumentRun() = default;

void DocumentRun::set_progress(std::function<void(int32_t, int32_t)> progress) {
  progress_ = std::move(progress);
}

void DocumentRun::set_problem_report(std::function<void(const LookupProblem&)> report) {
  problem_report_ = std::move(report);
}

void DocumentRun::set_hand_over(std::function<void(const HandedOver&)> report) {
  hand_over_ = std::move(report);
}

void DocumentRun::set_workers(std::vector<FuriganaLookup*> workers, size_t run_bytes) {
  command_->set_workers(std::move(workers), run_bytes);
}

Result<RubyOutcome> DocumentRun::Run(const RubyOptions& options) {
  window_->Show(1, count_ < 0 ? 0 : count_);
  Result<RubyOutcome> run = RunRubyAction(*command_, options);
  ended_ = true;
  done_ = count_;
  return run;
}

Result<std::optional<RubyOutcome>> DocumentRun::Step(const RubyOptions& options, size_t bytes) {
  if (ended_) return Failure{"the run has ended"};
  if (count_ < 1) {
    const Result<RubyOutcome> none = Run(options);
    if (!none) return Failure{none.description()};
    return std::optional<RubyOutcome>(*none);
  }
  // The items of this step: at least one, and as many more as it takes to hold `bytes`.
  const int32_t first = done_ + 1;
  int32_t last = first;
  try {
    for (size_t held = document_.host().getselectcontents(first).size();
         held < bytes && last < count_;) {
      held += document_.host().getselectcontents(++last).size();
    }
  } catch (const BridgeError& error) {
    ended_ = true;
    return Failure{error.what()};
  }
  window_->Show(first, last - first + 1);
  const Result<RubyOutcome> run = RunRubyAction(*command_, options);
  if (!run) {
    ended_ = true;
    return Failure{run.description()};
  }
  if (*run != RubyOutcome::kDone && *run != RubyOutcome::kIncomplete) {
    ended_ = true;
    return std::optional<RubyOutcome>(*run);
  }
  done_ = last;
  if (done_ < count_) return std::optional<RubyOutcome>();
  ended_ = true;
  return std::optional<RubyOutcome>(*run);
}

}  // namespace sorane
