#include "command/ruby_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/bridge_testing.h"
#include "lookup/lookup_testing.h"
#include "reading/text.h"

namespace sorane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every fake writes what it was asked into one shared log, so tests can check the order.
using Log = std::vector<std::string>;

using sorane::testing::FakeBridge;
using sorane::testing::FakeLookup;

// Keeps each text with its emphasis flag, so an empty `shown` proves that a run left the help line
// alone, and a single element that it set the line once.
class FakeHelpLine : public HelpLine {
 public:
  void SetST1(const std::string& text, bool emphasis) override {
    shown.emplace_back(text, emphasis);
  }
  std::vector<std::pair<std::string, bool>> shown;
};

// Holds the request count by reference: a lookup counted during a run is seen by the save at its
// end and by the gate of the next run.
class FakeQuota : public RequestQuota {
 public:
  FakeQuota(Log& log, int32_t& requests) : log_(log), requests_(requests) {}
  int32_t gMyCounter_num() const override { return requests_; }
  int32_t gMyCounter_limit() const override { return 100; }
  // The entry carries the count at the moment of saving, so `Save_counter 3` as the last entry
  // shows that the save came after all three lookups.
  void Save_counter() override { log_.push_back("Save_counter " + std::to_string(requests_)); }

 private:
  Log& log_;
  int32_t& requests_;
};

class RubyCommandTest : public ::testing::Test {
 protected:
  RubyCommandTest() {
    bridge.log = &log;
    lookup.log = &log;
  }

  RubyOutcome Run(int32_t count, std::vector<std::string> items, RubyOptions options = {},
                  bool gates = true) {
    bridge.select_class = count;
    bridge.contents = std::move(items);
    RubyGates ruby_gates{gates ? &quota : nullptr, gates};
    RubyCommand command(bridge, lookup, help, ruby_gates, texts);
    command.set_problem_report([this](const LookupProblem& problem) {
      problems.push_back(
          std::to_string(problem.item) + (problem.failure.per_kanji ? " per-kanji" : "") + " [" +
          RequestStatusText(problem.failure.status) + "] " + problem.failure.problem);
    });
    command.set_hand_over([this](const HandedOver& item) {
      handed_over.push_back(std::to_string(item.item) + " " + std::string(item.text) + " " +
                            std::to_string(item.rubies.size()) + " rubies, " +
                            std::to_string(item.review.size()) + " notes");
    });
    return command.ruby_Action(options);
  }

  RubyTexts texts = kHostApplicationTexts;
  Log log;
  // The lookups that did not answer "OK", as the command reported them.
  std::vector<std::string> problems;
  // The items handed over, as the hand-over report gave them.
  std::vector<std::string> handed_over;
  int32_t requests = 0;
  FakeBridge bridge;
  FakeLookup lookup{[this] { ++requests; }};
  FakeHelpLine help;
  FakeQuota quota{log, requests};
};

TEST_F(RubyCommandTest, NothingSelected) {
  for (const int32_t count : {0, -1}) {
    SCOPED_TRACE(count);
    log.clear();
    help.shown.clear();
    EXPECT_EQ(Run(count, {}), RubyOutcome::kNoSelection);
    EXPECT_THAT(log, ElementsAre("getselectclass"));
    EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kSelectTextMessage, false)));
  }
}

TEST_F(RubyCommandTest, QuotaGateRefusesOnlyAboveTheLimit) {
  requests = 100;
  EXPECT_EQ(Run(1, {"漢"}), RubyOutcome::kDone);
  EXPECT_EQ(requests, 101);

  log.clear();
  help.shown.clear();
  EXPECT_EQ(Run(1, {"漢"}), RubyOutcome::kQuotaGate);
  EXPECT_THAT(log, ElementsAre("getselectclass"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kQuotaMessage, true)));
  EXPECT_EQ(requests, 101);
}

// With a remote service a long run stops where an item's requests would begin over the limit,
// as the gate at the start does: the items before it are handed over, nothing is saved.
TEST_F(RubyCommandTest, QuotaGateHoldsWithinTheRun) {
  struct Case {
    const char* name;
    int32_t today;
    bool mono;
    int handed_over;
    int32_t requests_after;
  } cases[] = {
      {"one request an item", 98, false, 3, 101},
      {"two requests an item", 97, true, 2, 101},
      {"the limit reached by the last item", 96, false, 5, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    help.shown.clear();
    handed_over.clear();
    requests = c.today;
    RubyOptions options;
    options.mono = c.mono;
    const RubyOutcome outcome = Run(5, {"一", "二", "三", "四", "五"}, options);
    EXPECT_EQ(handed_over.size(), static_cast<size_t>(c.handed_over));
    EXPECT_EQ(requests, c.requests_after);
    if (c.handed_over == 5) {
      EXPECT_EQ(outcome, RubyOutcome::kDone);
      continue;
    }
    EXPECT_EQ(outcome, RubyOutcome::kQuotaGate);
    EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kQuotaMessage, true)));
    EXPECT_EQ(log.back(), "setruby " + std::to_string(c.handed_over) + " 1, 1, よみ, " +
                              (c.mono ? "m" : "g") + ", 0");
  }
}

// The review asked for goes with each item's lookup and comes back with its hand-over.
TEST_F(RubyCommandTest, ReviewNotesComeWithTheirItemsRuby) {
  lookup.review = {{0, 1, ReviewReason::kVariant, {}}};
  lookup.answers["かな"] = {{"かな", "かな"}};
  RubyOptions options;
  options.review = true;
  EXPECT_EQ(Run(3, {"髙", "かな", "蕈"}, options), RubyOutcome::kDone);
  EXPECT_THAT(lookup.calls,
              ElementsAre("Lookup 髙 [] review", "Lookup かな [] review", "Lookup 蕈 [] review"));
  // An item without ruby has nothing to review.
  EXPECT_THAT(handed_over, ElementsAre("1 髙 1 rubies, 1 notes", "3 蕈 1 rubies, 1 notes"));
}

TEST_F(RubyCommandTest, HandlesItemsInOrderAndSavesOnceAtTheEnd) {
  const UserReadings readings = UserReadings::Parse("葉蔵\tようぞう\n");
  RubyOptions options;
  options.grade = *Grade::FromIndex(8);
  options.overwrite = true;
  options.readings = &readings;  // goes with every request
  EXPECT_EQ(Run(3, {"山", "川", "空"}, options), RubyOutcome::kDone);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "Lookup 山 [8] readings",
                               "setruby 1 1, 1, よみ, g, 1", "getselectcontents 2",
                               "Lookup 川 [8] readings", "setruby 2 1, 1, よみ, g, 1",
                               "getselectcontents 3", "Lookup 空 [8] readings",
                               "setruby 3 1, 1, よみ, g, 1", "Save_counter 3"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kStartText, false)));
}

TEST_F(RubyCommandTest, MonoLooksUpSingleKanjiFirstAndSendsGradeZeroAsEmpty) {
  RubyOptions options;
  options.mono = true;
  lookup.statuses = {RequestStatus::kOK, RequestStatus::kOK, RequestStatus::kError};
  EXPECT_EQ(Run(2, {"山", "川"}, options), RubyOutcome::kError);
  EXPECT_THAT(
      log, ElementsAre("getselectclass", "getselectcontents 1", "Lookup 山 [] mono",
                       "setruby 1 1, 1, よみ, m, 0", "getselectcontents 2", "Lookup 川 [] mono"));
  EXPECT_THAT(problems, ElementsAre("2 per-kanji [error] error answer: bad"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kDownloadErrorMessage, true)));
  EXPECT_EQ(requests, 3);
}

TEST_F(RubyCommandTest, ForbiddenStopsAtTheRefusedItem) {
  lookup.statuses = {RequestStatus::kOK, RequestStatus::kForbidden};
  EXPECT_EQ(Run(3, {"山", "川", "空"}), RubyOutcome::kForbidden);
  EXPECT_THAT(log,
              ElementsAre("getselectclass", "getselectcontents 1", "Lookup 山 []",
                          "setruby 1 1, 1, よみ, g, 0", "getselectcontents 2", "Lookup 川 []"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kForbiddenMessage, true)));
  EXPECT_EQ(requests, 2);
}

TEST_F(RubyCommandTest, LengthGateCountsCharactersNotBytes) {
  std::string exactly;  // 1000 characters, 4000 bytes
  for (int i = 0; i < 1000; ++i) exactly += "𠮟";
  lookup.answers[exactly] = {{"𠮟", "しか"}};
  const std::string longer = exactly + "a";
  EXPECT_EQ(Run(3, {exactly, longer, "山"}), RubyOutcome::kTooLong);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "setruby 1 1, 1, しか, g, 0");
  EXPECT_EQ(log[4], "getselectcontents 2");
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kTooLongMessage, true)));
  EXPECT_EQ(requests, 1);
}

TEST_F(RubyCommandTest, NoRubyMeansNoHandOverButTheRunStillEndsWell) {
  lookup.answers["かな"] = {{"かな", "かな"}};
  EXPECT_EQ(Run(1, {"かな"}), RubyOutcome::kDone);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "Lookup かな []",
                               "Save_counter 1"));
  EXPECT_THAT(handed_over, IsEmpty());
}

TEST_F(RubyCommandTest, EmptyStatusGoesOnButEndsWithoutResetOrSave) {
  lookup.statuses = {RequestStatus::kOK, RequestStatus::kUnfinished};
  EXPECT_EQ(Run(2, {"山", "川"}), RubyOutcome::kIncomplete);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "Lookup 山 []",
                               "setruby 1 1, 1, よみ, g, 0", "getselectcontents 2", "Lookup 川 []",
                               "setruby 2 1, 1, よみ, g, 0"));
  EXPECT_THAT(help.shown, IsEmpty());

  // An empty status from the single-kanji lookup does not stop the item's word lookup.
  log.clear();
  RubyOptions mono;
  mono.mono = true;
  lookup.statuses = {RequestStatus::kUnfinished};
  EXPECT_EQ(Run(1, {"山"}, mono), RubyOutcome::kDone);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "Lookup 山 [] mono",
                               "setruby 1 1, 1, よみ, m, 0", "Save_counter 4"));
}

TEST_F(RubyCommandTest, EveryLookupWithoutOKIsReportedWithItsItem) {
  lookup.statuses = {RequestStatus::kUnfinished, RequestStatus::kOK, RequestStatus::kError};
  EXPECT_EQ(Run(3, {"一", "二", "三"}), RubyOutcome::kError);
  EXPECT_THAT(problems,
              ElementsAre("1 [] the answer is not a word list", "3 [error] error answer: bad"));

  problems.clear();
  lookup.statuses = {RequestStatus::kUnfinished, RequestStatus::kOK, RequestStatus::kOK,
                     RequestStatus::kUnfinished, RequestStatus::kForbidden};
  RubyOptions mono;
  mono.mono = true;
  EXPECT_EQ(Run(3, {"一", "二", "三"}, mono), RubyOutcome::kForbidden);
  EXPECT_THAT(problems, ElementsAre("1 per-kanji [] the answer is not a word list",
                                    "2 [] the answer is not a word list",
                                    "3 per-kanji [Forbidden] refused: bad"));
  // Reports change nothing of the flow: all OK, nothing reported.
  problems.clear();
  EXPECT_EQ(Run(2, {"一", "二"}), RubyOutcome::kDone);
  EXPECT_THAT(problems, IsEmpty());
}

TEST_F(RubyCommandTest, BridgeFailureEndsTheRunWithoutSaving) {
  bridge.fail_on_item = 2;
  EXPECT_THROW(Run(2, {"山", "川"}), BridgeError);
  EXPECT_EQ(log.back(), "getselectcontents 2");
  for (const std::string& entry : log) EXPECT_NE(entry.rfind("Save_counter", 0), 0u);
}

TEST_F(RubyCommandTest, RunRubyActionReportsWhatStopsTheRun) {
  bridge.select_class = 2;
  bridge.contents = {"山", "川"};
  RubyCommand command(bridge, lookup, help, RubyGates{&quota, true}, kHostApplicationTexts);
  const Result<RubyOutcome> done = RunRubyAction(command, {});
  ASSERT_TRUE(done) << done.description();
  EXPECT_EQ(*done, RubyOutcome::kDone);

  bridge.fail_on_item = 2;
  const Result<RubyOutcome> bridge_failed = RunRubyAction(command, {});
  EXPECT_FALSE(bridge_failed);
  EXPECT_EQ(bridge_failed.description(), "the script cannot be run");

  // A fault below the command (here a lookup that throws) is reported the same way.
  bridge.fail_on_item = 0;
  lookup.throws = true;
  const Result<RubyOutcome> faulted = RunRubyAction(command, {});
  EXPECT_FALSE(faulted);
  EXPECT_EQ(faulted.description(), "internal error: lookup fault");
}

// The front end chooses the texts: each gate and outcome shows the one handed in for it.
TEST_F(RubyCommandTest, TextsComeFromTheCaller) {
  texts = RubyTexts{.done = "done",
                    .select_text = "select",
                    .quota = "quota",
                    .too_long = "too long",
                    .download_error = "error",
                    .forbidden = "forbidden"};
  struct Case {
    const char* name;
    int32_t count;
    std::vector<std::string> items;
    std::deque<RequestStatus> statuses;
    int32_t requests_today;
    RubyOutcome outcome;
    std::pair<std::string, bool> shown;
  };
  const Case cases[] = {
      {"done", 1, {"山"}, {}, 0, RubyOutcome::kDone, {"done", false}},
      {"nothing selected", 0, {}, {}, 0, RubyOutcome::kNoSelection, {"select", false}},
      {"over the quota", 1, {"山"}, {}, 101, RubyOutcome::kQuotaGate, {"quota", true}},
      {"too long", 1, {std::string(1001, 'a')}, {}, 0, RubyOutcome::kTooLong, {"too long", true}},
      {"error", 1, {"山"}, {RequestStatus::kError}, 0, RubyOutcome::kError, {"error", true}},
      {"Forbidden",
       1,
       {"山"},
       {RequestStatus::kForbidden},
       0,
       RubyOutcome::kForbidden,
       {"forbidden", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    help.shown.clear();
    requests = c.requests_today;
    lookup.statuses = c.statuses;
    EXPECT_EQ(Run(c.count, c.items), c.outcome);
    EXPECT_THAT(help.shown, ElementsAre(c.shown));
  }
}

// A stop asked for while the run goes on ends it before the next item: what was handed over
// stays, nothing more is looked up or handed over, the help line and the count are left alone.
TEST_F(RubyCommandTest, StopAskedEndsTheRunAfterTheCurrentItem) {
  bridge.select_class = 4;
  bridge.contents = {"一", "二", "三", "四"};
  RubyCommand command(bridge, lookup, help, RubyGates{&quota, true}, texts);
  command.set_stop([this] { return bridge.setruby_calls.size() == 2; });
  EXPECT_EQ(command.ruby_Action({}), RubyOutcome::kStopped);
  EXPECT_THAT(lookup.calls, ElementsAre("Lookup 一 []", "Lookup 二 []"));
  EXPECT_EQ(bridge.setruby_calls.size(), 2u);
  EXPECT_THAT(help.shown, IsEmpty());
  for (const std::string& entry : log) EXPECT_NE(entry.rfind("Save_counter", 0), 0u);
}

TEST_F(RubyCommandTest, WithoutGatesNothingIsRationedOrSaved) {
  requests = 500;
  std::string longer(1001, 'a');
  lookup.answers[longer] = {{longer, longer}};
  EXPECT_EQ(Run(1, {longer}, {}, /*gates=*/false), RubyOutcome::kDone);
  EXPECT_EQ(log.back(), "Lookup " + longer + " []");
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kStartText, false)));
}

// A source for runs side by side: each worker has its own, and what it answers depends on the
// text alone ("error", "forbidden", "empty" in it: that status for the readings; "keyerror":
// "error" for the per-kanji keys), so that any worker gives any item the same answer. Each
// request sleeps a little, longer for some texts, so that items finish out of order.
class TextLookup : public FuriganaLookup {
 public:
  explicit TextLookup(std::atomic<int>& requests) : requests_(requests) {}

  LookupResult Lookup(const LookupRequest& request) override {
    const std::string text(request.text);
    LookupResult result;
    if (request.mono) {
      Wait(text);
      if (Has(text, "keyerror")) {
        result.status = RequestStatus::kError;
        result.failures.push_back({true, result.status, "bad keys"});
        return result;
      }
      // Each character its own key: no word of these texts splits.
      for (const char32_t c : ToU32(text)) result.keys.push_back({{c}, {c}});
    }
    Wait(text);
    if (Has(text, "fault")) throw std::logic_error("lookup fault");
    result.status = Has(text, "error") && !Has(text, "keyerror") ? RequestStatus::kError
                    : Has(text, "forbidden")                     ? RequestStatus::kForbidden
                    : Has(text, "empty")                         ? RequestStatus::kUnfinished
                                                                 : RequestStatus::kOK;
    if (result.status != RequestStatus::kOK) {
      result.failures.push_back({false, result.status, "bad words"});
    }
    const std::u32string whole = ToU32(text);
    // The first character as its own word, so that mono ruby changes the kind of its ruby.
    result.words.push_back({whole.substr(0, 1), U"よ"});
    if (whole.size() > 1) result.words.push_back({whole.substr(1), U"み" + whole.substr(1)});
    if (request.review) result.review.push_back({0, 1, ReviewReason::kUnknown, {}});
    return result;
  }

 private:
  static bool Has(const std::string& text, const char* mark) {
    return text.find(mark) != std::string::npos;
  }
  // Counts before it sleeps, and DownRuby calls it before it throws, so a failing lookup is
  // counted too. The pause runs from 0 to 900 microseconds in steps of 150 (remainder 4 gives 600)
  // and depends on the text alone, not on the worker.
  void Wait(const std::string& text) {
    ++requests_;
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::hash<std::string>{}(text) % 7 * 150));
  }

  std::atomic<int>& requests_;
};

// What a run did, as a text to compare runs by: the outcome or the failure, every hand-over, the
// help line and the problems reported, in order.
std::string RunRecord(const std::vector<std::string>& items, RubyOptions options, int jobs,
                      size_t run_bytes, int32_t fail_on_item, int& requests_made,
                      int32_t requests_today = 0, size_t stop_after = 0) {
  Log log;
  int32_t saved_requests = requests_today;
  FakeBridge bridge;
  bridge.select_class = static_cast<int32_t>(items.size());
  bridge.contents = items;
  bridge.fail_on_item = fail_on_item;
  bridge.log = &log;
  FakeHelpLine help;
  FakeQuota quota(log, saved_requests);
  std::atomic<int> requests{0};
  std::deque<TextLookup> lookups;
  for (int w = 0; w <= jobs; ++w) lookups.emplace_back(requests);
  RubyCommand command(bridge, lookups[0], help, RubyGates{&quota, true}, kHostApplicationTexts);
  std::vector<FuriganaLookup*> workers;
  for (int w = 1; w <= jobs && jobs > 1; ++w) workers.push_back(&lookups[w]);
  command.set_workers(std::move(workers), run_bytes);
  // A stop asked for once `stop_after` items were handed over.
  command.set_stop([&bridge, stop_after] {
    return stop_after > 0 && bridge.setruby_calls.size() == stop_after;
  });
  std::string record;
  command.set_problem_report([&record](const LookupProblem& problem) {
    record += "problem " + std::to_string(problem.item) +
              (problem.failure.per_kanji ? " per-kanji " : " ") +
              RequestStatusText(problem.failure.status) + " " + problem.failure.problem + "\n";
  });
  command.set_hand_over([&record](const HandedOver& item) {
    record += "handed over " + std::to_string(item.item) + " " + std::string(item.text) + " " +
              std::to_string(item.review.size()) + " notes\n";
  });
  const Result<RubyOutcome> run = RunRubyAction(command, options);
  requests_made = requests;
  record +=
      run ? "outcome " + std::to_string(static_cast<int>(*run)) : "failure " + run.description();
  record += "\n";
  for (const std::string& line : log) {
    if (line.rfind("getselectcontents", 0) != 0) record += line + "\n";  // fetched ahead
  }
  for (const auto& [text, emphasis] : help.shown) record += "help " + text + "\n";
  return record;
}

TEST(RubyCommandSideBySideTest, RunsAsOneItemAtATimeDoes) {
  const std::string too_long = "長" + std::string(1000, 'a');
  auto items = [](int count, std::vector<std::pair<int, std::string>> special) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back("山" + std::to_string(i) + "川");
    for (auto& [item, text] : special) out[static_cast<size_t>(item - 1)] = text;
    return out;
  };
  RubyOptions plain;
  RubyOptions mono;
  mono.mono = true;
  mono.overwrite = true;
  struct Case {
    const char* name;
    std::vector<std::string> items;
    RubyOptions options;
    int32_t fail_on_item;
    RubyOutcome outcome;  // of the run one item at a time
    int handed_over;      // items handed over
    int32_t requests_today = 0;
    size_t stop_after = 0;  // a stop asked for once this many items were handed over
  };
  RubyOptions reviewed;
  reviewed.review = true;
  const Case cases[] = {
      {"all answered", items(40, {}), plain, 0, RubyOutcome::kDone, 40},
      {"stopped after item 5", items(40, {}), plain, 0, RubyOutcome::kStopped, 5, 0, 5},
      {"mono, all answered", items(40, {}), mono, 0, RubyOutcome::kDone, 40},
      {"error at item 7", items(40, {{7, "川error"}}), plain, 0, RubyOutcome::kError, 6},
      {"Forbidden at item 3", items(40, {{3, "川forbidden"}}), plain, 0, RubyOutcome::kForbidden,
       2},
      {"per-kanji error at item 5", items(40, {{5, "川keyerror"}}), mono, 0, RubyOutcome::kError,
       4},
      {"empty statuses go on", items(30, {{4, "川empty"}, {30, "川empty"}}), mono, 0,
       RubyOutcome::kIncomplete, 30},
      {"too long at item 6", items(40, {{6, too_long}}), plain, 0, RubyOutcome::kTooLong, 5},
      {"an error before the too-long item", items(40, {{4, "川error"}, {6, too_long}}), plain, 0,
       RubyOutcome::kError, 3},
      {"an error after the too-long item", items(40, {{9, "川error"}, {6, too_long}}), plain, 0,
       RubyOutcome::kTooLong, 5},
      {"the bridge fails at item 5", items(40, {}), plain, 5, RubyOutcome::kDone, 4},
      {"the bridge fails after an error", items(40, {{3, "川error"}}), plain, 5,
       RubyOutcome::kError, 2},
      {"a lookup throws at item 6", items(40, {{6, "川fault"}}), plain, 0, RubyOutcome::kDone, 5},
      {"one item", items(1, {}), plain, 0, RubyOutcome::kDone, 1},
      {"reviewed", items(40, {}), reviewed, 0, RubyOutcome::kDone, 40},
      {"the quota reached at item 8", items(40, {}), plain, 0, RubyOutcome::kQuotaGate, 7, 94},
      {"mono, the quota reached at item 4", items(40, {}), mono, 0, RubyOutcome::kQuotaGate, 3, 95},
      {"the quota reached at the first item", items(40, {}), plain, 0, RubyOutcome::kQuotaGate, 0,
       101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sequential_requests = 0;
    const std::string expected = RunRecord(c.items, c.options, 1, 0, c.fail_on_item,
                                           sequential_requests, c.requests_today, c.stop_after);
    // The run one item at a time is what the rows say it is.
    if (c.fail_on_item > 0 && c.handed_over == c.fail_on_item - 1) {
      EXPECT_NE(expected.find("failure the script cannot be run"), std::string::npos) << expected;
    } else if (static_cast<size_t>(c.handed_over) < c.items.size() &&
               c.items[static_cast<size_t>(c.handed_over)].find("fault") != std::string::npos) {
      EXPECT_NE(expected.find("failure internal error: lookup fault"), std::string::npos)
          << expected;
    } else {
      EXPECT_NE(expected.find("outcome " + std::to_string(static_cast<int>(c.outcome)) + "\n"),
                std::string::npos)
          << expected;
    }
    if (c.handed_over > 0) {
      EXPECT_NE(expected.find("setruby " + std::to_string(c.handed_over) + " "), std::string::npos)
          << expected;
    }
    EXPECT_EQ(expected.find("setruby " + std::to_string(c.handed_over + 1) + " "),
              std::string::npos)
        << expected;
    for (const int jobs : {2, 8}) {
      for (const size_t run_bytes : {0, 20}) {  // one item a worker at a time, or runs of 2-3
        SCOPED_TRACE(::testing::Message() << jobs << " jobs, runs of " << run_bytes << " bytes");
        int requests = 0;
        EXPECT_EQ(RunRecord(c.items, c.options, jobs, run_bytes, c.fail_on_item, requests,
                            c.requests_today, c.stop_after),
                  expected);
        EXPECT_GE(requests, sequential_requests);  // lookups ahead of a stop may have been made
        // but never past the quota gate
        if (c.outcome == RubyOutcome::kQuotaGate) {
          EXPECT_EQ(requests, sequential_requests);
        }
      }
    }
  }
}

// A result's ruby: its words rewritten by the user's dictionary, split by its keys with mono.
TEST(RubyOfResultTest, UsersWordsAndTheMonoSplit) {
  const UserReadings readings =
      UserReadings::Parse("葉蔵\tようぞう\n日本\tにほん\tに+ほん\n大和\tやまと\n");
  auto pairs = [](std::vector<std::pair<std::u32string, std::u32string>> list) {
    std::vector<ReadingPair> out;
    for (auto& [s, r] : list) out.push_back({s, r});
    return out;
  };
  struct Case {
    const char* name;
    std::vector<ReadingPair> keys;
    std::vector<ReadingPair> words;
    RequestStatus status;
    bool mono;
    const char* lists;  // start, end, reading and kind lists, " | " between
  } cases[] = {
      {"a match on word boundaries becomes one word",
       {},
       pairs({{U"葉", U"は"}, {U"蔵", U"くら"}, {U"は", U"は"}}),
       RequestStatus::kOK,
       false,
       "1, | 2, | ようぞう, | g,"},
      {"a match cutting a word leaves it as the service read it",
       {},
       pairs({{U"日本人", U"にっぽんじん"}}),
       RequestStatus::kOK,
       false,
       "1, | 3, | にっぽんじん, | g,"},
      {"mono: the split column gives each kanji its piece",
       {},
       pairs({{U"日本", U"にっぽん"}}),
       RequestStatus::kOK,
       true,
       "1,2, | 1,2, | に,ほん, | m,m,"},
      {"a word the grade leaves bare stays bare",
       {},
       pairs({{U"日本", U"日本"}}),
       RequestStatus::kOK,
       false,
       " |  |  | "},
      {"an unfinished answer keeps what it got, rewritten",
       {},
       pairs({{U"葉", U"は"}, {U"蔵", U"くら"}}),
       RequestStatus::kUnfinished,
       false,
       "1, | 2, | ようぞう, | g,"},
      {"a user's word without split goes to the split check",
       pairs({{U"葉", U"よう"}, {U"蔵", U"ぞう"}, {U"大", U"だい"}, {U"和", U"わ"}}),
       pairs({{U"葉", U"は"}, {U"蔵", U"くら"}, {U"と", U"と"}, {U"大和", U"だいわ"}}),
       RequestStatus::kOK, true, "1,2,4, | 1,2,5, | よう,ぞう,やまと, | m,m,g,"},
      // With mono, a word the key table cannot cover stays whole, and the words after it are
      // split as usual: a word that begins with kana finds no key of its own.
      {"a word the key table cannot cover stays whole",
       pairs({{U"ッ", U"っ"}, {U"話", U"はなし"}, {U"東", U"とう"}, {U"京", U"きょう"}}),
       pairs({{U"こッぱずかしい", U"こっぱずかしい"}, {U"話", U"はなし"}, {U"の", U"の"},
              {U"東京", U"とうきょう"}}),
       RequestStatus::kOK,
       true,
       "1,8,10,11, | 7,8,10,11, | こっぱずかしい,はなし,とう,きょう, | g,m,m,m,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LookupResult result;
    result.status = c.status;
    result.keys = c.keys;
    result.words = c.words;
    RubyOptions options;
    options.mono = c.mono;
    options.readings = &readings;
    const RubyListTexts lists = FormatRubyLists(RubyOfResult(result, options));
    EXPECT_EQ(lists.start + " | " + lists.end + " | " + lists.reading + " | " + lists.kind,
              c.lists);
  }
}

}  // namespace
}  // namespace sorane
