#include "pipeline/document_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "bridge/document_renderers.h"
#include "lookup/lookup_testing.h"

namespace sorane {
namespace {

using sorane::testing::FakeLookup;

class NoHelpLine : public HelpLine {
 public:
  void SetST1(const std::string&, bool) override {}
};

// Twelve items, an empty line among them, ruby already on one, words that come back.
constexpr const char* kDocument =
    "山と川\n"
    "海を見る\n"
    "\n"
    "｜山《さん》と川\n"
    "空\r\n"
    "山と川の海\n"
    "𠮟る\n"
    "森\n"
    "林と森\n"
    "山\n"
    "海\n"
    "川と山\n"
    "空の海";

void AddAnswers(FakeLookup& lookup) {
  lookup.answers = {
      {"山と川", {{"山", "やま"}, {"と", "と"}, {"川", "かわ"}}},
      {"海を見る", {{"海", "うみ"}, {"を", "を"}, {"見", "み"}, {"る", "る"}}},
      {"山と川の海", {{"山", "やま"}, {"と", "と"}, {"川", "かわ"}, {"の", "の"}, {"海", "うみ"}}},
      {"林と森", {{"林", "はやし"}, {"と", "と"}, {"森", "もり"}}},
      {"川と山", {{"川", "かわ"}, {"と", "と"}, {"山", "やま"}}},
      {"空の海", {{"空", "そら"}, {"の", "の"}, {"海", "うみ"}}},
  };
}

// What a run leaves: its end, the document, and everything it reported, in order.
struct Observed {
  std::string outcome;
  std::string document;
  std::vector<std::string> problems;
  std::vector<std::string> progress;
  std::vector<std::string> handed_over;
  std::string lists;
  std::vector<std::string> lookups;
  int steps = 0;
};

std::string OutcomeName(const Result<RubyOutcome>& run) {
  if (!run) return "failure: " + run.description();
  return std::to_string(static_cast<int>(*run));
}

// One run over kDocument: whole (no `step_bytes`) or in steps of `step_bytes`.
Observed RunOnce(const std::deque<RequestStatus>& statuses, DocumentRunSettings settings,
                 const RubyOptions& options, std::optional<size_t> step_bytes) {
  RubyDocument document(kDocument);
  FakeLookup lookup;
  AddAnswers(lookup);
  lookup.statuses = statuses;
  NoHelpLine help_line;
  DocumentRun run(document, lookup, help_line, RubyGates{nullptr, false}, kHostApplicationTexts,
                  settings);
  Observed seen;
  run.set_problem_report([&](const LookupProblem& problem) {
    seen.problems.push_back(std::to_string(problem.item) + " " + problem.failure.problem);
  });
  run.set_progress([&](int32_t item, int32_t count) {
    seen.progress.push_back(std::to_string(item) + "/" + std::to_string(count));
  });
  run.set_hand_over([&](const HandedOver& item) {
    seen.handed_over.push_back(std::to_string(item.item) + " " + std::string(item.text) + " " +
                               std::to_string(item.rubies.size()));
  });
  if (!step_bytes) {
    seen.outcome = OutcomeName(run.Run(options));
    seen.steps = 1;
  } else {
    while (true) {
      const Result<std::optional<RubyOutcome>> step = run.Step(options, *step_bytes);
      ++seen.steps;
      if (!step) {
        seen.outcome = "failure: " + step.description();
        break;
      }
      if (*step) {
        seen.outcome = OutcomeName(**step);
        break;
      }
      EXPECT_FALSE(run.ended());
      EXPECT_LT(seen.steps, 100);
    }
    EXPECT_TRUE(run.ended());
    EXPECT_FALSE(run.Step(options, *step_bytes));  // nothing after the end
  }
  EXPECT_EQ(run.problems().size(), seen.problems.size());
  seen.document = Aozora(*document.text());
  seen.lists = run.lists();
  seen.lookups = lookup.calls;
  return seen;
}

// The run in steps against the run whole, for every size of step, over the runs that matter:
// every lookup answering, unfinished answers midway and at the end, a stop midway, ruby on
// first occurrence, mono ruby, the record of hand-overs, a lookup that throws.
TEST(DocumentRunTest, StepsGiveWhatTheWholeRunGives) {
  using S = RequestStatus;
  struct Case {
    const char* name;
    std::deque<RequestStatus> statuses;
    DocumentRunSettings settings;
    RubyOptions options;
  };
  RubyOptions overwrite;
  overwrite.overwrite = true;
  RubyOptions mono;
  mono.mono = true;
  const std::vector<Case> cases = {
      {"every lookup answers", {}, {}, {}},
      {"unfinished midway and at the end",
       {S::kOK, S::kUnfinished, S::kOK, S::kOK, S::kOK, S::kOK, S::kOK, S::kOK, S::kOK, S::kOK,
        S::kOK, S::kUnfinished},
       {},
       {}},
      {"an error at item 6", {S::kOK, S::kOK, S::kOK, S::kOK, S::kOK, S::kError}, {}, {}},
      {"forbidden at the first", {S::kForbidden}, {}, {}},
      {"first occurrence, lists", {}, {.first = true, .lists = true}, {}},
      {"first occurrence with overwrite", {}, {.first = true}, overwrite},
      {"mono, the per-kanji request of item 4 fails",
       {S::kOK, S::kOK, S::kOK, S::kOK, S::kOK, S::kOK, S::kError},
       {.lists = true},
       mono},
  };
  for (const Case& c : cases) {
    const Observed whole = RunOnce(c.statuses, c.settings, c.options, std::nullopt);
    for (const size_t bytes : {size_t{0}, size_t{1}, size_t{10}, size_t{40}, size_t{1} << 20}) {
      const Observed stepped = RunOnce(c.statuses, c.settings, c.options, bytes);
      SCOPED_TRACE(std::string(c.name) + ", steps of " + std::to_string(bytes) + " bytes");
      EXPECT_EQ(stepped.outcome, whole.outcome);
      EXPECT_EQ(stepped.document, whole.document);
      EXPECT_EQ(stepped.problems, whole.problems);
      EXPECT_EQ(stepped.progress, whole.progress);
      EXPECT_EQ(stepped.handed_over, whole.handed_over);
      EXPECT_EQ(stepped.lists, whole.lists);
      EXPECT_EQ(stepped.lookups, whole.lookups);
    }
    // A step of no bytes takes one item: twelve steps for a run that goes through.
    if (whole.outcome == OutcomeName(RubyOutcome::kDone)) {
      EXPECT_EQ(RunOnce(c.statuses, c.settings, c.options, 0).steps, 12) << c.name;
      EXPECT_EQ(RunOnce(c.statuses, c.settings, c.options, size_t{1} << 20).steps, 1) << c.name;
    }
  }
}

TEST(DocumentRunTest, AFaultEndsTheRunAsAFailure) {
  RubyDocument document(kDocument);
  FakeLookup lookup;
  lookup.throws = true;
  NoHelpLine help_line;
  DocumentRun run(document, lookup, help_line, RubyGates{nullptr, false}, kHostApplicationTexts,
                  {});
  const Result<std::optional<RubyOutcome>> step = run.Step({}, 0);
  ASSERT_FALSE(step);
  EXPECT_EQ(step.description(), "internal error: lookup fault");
  EXPECT_TRUE(run.ended());
}

TEST(DocumentRunTest, AnEmptyDocumentHasNoSelection) {
  for (const char* bytes : {"", "\n\n"}) {
    RubyDocument document(bytes);
    FakeLookup lookup;
    NoHelpLine help_line;
    DocumentRun run(document, lookup, help_line, RubyGates{nullptr, false}, kHostApplicationTexts,
                    {});
    const Result<std::optional<RubyOutcome>> step = run.Step({}, 100);
    ASSERT_TRUE(step);
    EXPECT_EQ(*step, RubyOutcome::kNoSelection);
    EXPECT_TRUE(lookup.calls.empty());
  }
}

}  // namespace
}  // namespace sorane
