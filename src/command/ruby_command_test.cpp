#include "command/ruby_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bridge/bridge_testing.h"
#include "service/furigana_lookup_testing.h"

namespace sorane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every fake writes what it was asked into one shared log, so tests can check the order.
using Log = std::vector<std::string>;

using sorane::testing::FakeBridge;
using sorane::testing::FakeLookup;

class FakeHelpLine : public HelpLine {
 public:
  void SetST1(const std::string& text, bool emphasis) override {
    shown.emplace_back(text, emphasis);
  }
  std::vector<std::pair<std::string, bool>> shown;
};

class FakeQuota : public RequestQuota {
 public:
  FakeQuota(Log& log, int32_t& requests) : log_(log), requests_(requests) {}
  int32_t gMyCounter_num() const override { return requests_; }
  int32_t gMyCounter_limit() const override { return 100; }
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

  RubyOutcome Run(std::string count, std::vector<std::string> items, RubyOptions options = {},
                  bool gates = true) {
    bridge.select_class = std::move(count);
    bridge.contents = std::move(items);
    RubyGates ruby_gates{gates ? &quota : nullptr, gates};
    RubyCommand command(bridge, lookup, table, help, ruby_gates);
    command.set_problem_report([this](const LookupProblem& problem) {
      problems.push_back(std::to_string(problem.item) + (problem.per_kanji ? " per-kanji" : "") +
                         " [" + problem.status + "] " + problem.problem);
    });
    return command.ruby_Action(options);
  }

  Log log;
  // The lookups that did not answer "OK", as the command reported them.
  std::vector<std::string> problems;
  int32_t requests = 0;
  ReadingTable table;
  FakeBridge bridge;
  FakeLookup lookup{table, [this] { ++requests; }};
  FakeHelpLine help;
  FakeQuota quota{log, requests};
};

TEST_F(RubyCommandTest, NothingSelected) {
  for (const char* count : {"0", "", "abc", "-1", " 2"}) {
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
  EXPECT_EQ(Run("1", {"漢"}), RubyOutcome::kDone);
  EXPECT_EQ(requests, 101);

  log.clear();
  help.shown.clear();
  EXPECT_EQ(Run("1", {"漢"}), RubyOutcome::kQuotaGate);
  EXPECT_THAT(log, ElementsAre("getselectclass"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kQuotaMessage, true)));
  EXPECT_EQ(requests, 101);
}

TEST_F(RubyCommandTest, HandlesItemsInOrderAndSavesOnceAtTheEnd) {
  const UserReadings readings = UserReadings::Parse("葉蔵\tようぞう\n");
  RubyOptions options;
  options.grade = *Grade::FromIndex(8);
  options.overwrite = true;
  options.readings = &readings;  // goes with every request
  EXPECT_EQ(Run("3", {"山", "川", "空"}, options), RubyOutcome::kDone);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "DownRuby 山 [8] readings",
                               "setruby 1 1, 1, よみ, g, 1", "getselectcontents 2",
                               "DownRuby 川 [8] readings", "setruby 2 1, 1, よみ, g, 1",
                               "getselectcontents 3", "DownRuby 空 [8] readings",
                               "setruby 3 1, 1, よみ, g, 1", "Save_counter 3"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kStartText, false)));
}

TEST_F(RubyCommandTest, MonoLooksUpSingleKanjiFirstAndSendsGradeZeroAsEmpty) {
  RubyOptions options;
  options.mono = true;
  lookup.statuses = {"OK", "OK", "error"};
  EXPECT_EQ(Run("2", {"山", "川"}, options), RubyOutcome::kError);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "DownRubyMonoKey 山 []",
                               "DownRuby 山 [] mono", "setruby 1 1, 1, よみ, m, 0",
                               "getselectcontents 2", "DownRubyMonoKey 川 []"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kDownloadErrorMessage, true)));
  EXPECT_EQ(requests, 3);
}

TEST_F(RubyCommandTest, ForbiddenStopsAtTheRefusedItem) {
  lookup.statuses = {"OK", "Forbidden"};
  EXPECT_EQ(Run("3", {"山", "川", "空"}), RubyOutcome::kForbidden);
  EXPECT_THAT(log,
              ElementsAre("getselectclass", "getselectcontents 1", "DownRuby 山 []",
                          "setruby 1 1, 1, よみ, g, 0", "getselectcontents 2", "DownRuby 川 []"));
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kForbiddenMessage, true)));
  EXPECT_EQ(requests, 2);
}

TEST_F(RubyCommandTest, LengthGateCountsCharactersNotBytes) {
  std::string exactly;  // 1000 characters, 4000 bytes
  for (int i = 0; i < 1000; ++i) exactly += "𠮟";
  lookup.answers[exactly] = {{"𠮟", "しか"}};
  const std::string longer = exactly + "a";
  EXPECT_EQ(Run("3", {exactly, longer, "山"}), RubyOutcome::kTooLong);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "setruby 1 1, 1, しか, g, 0");
  EXPECT_EQ(log[4], "getselectcontents 2");
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kTooLongMessage, true)));
  EXPECT_EQ(requests, 1);
}

TEST_F(RubyCommandTest, NoRubyMeansNoHandOverButTheRunStillEndsWell) {
  lookup.answers["かな"] = {{"かな", "かな"}};
  EXPECT_EQ(Run("1", {"かな"}), RubyOutcome::kDone);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "DownRuby かな []",
                               "Save_counter 1"));
}

TEST_F(RubyCommandTest, EmptyStatusGoesOnButEndsWithoutResetOrSave) {
  lookup.statuses = {"OK", ""};
  EXPECT_EQ(Run("2", {"山", "川"}), RubyOutcome::kIncomplete);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "DownRuby 山 []",
                               "setruby 1 1, 1, よみ, g, 0", "getselectcontents 2",
                               "DownRuby 川 []", "setruby 2 1, 1, よみ, g, 0"));
  EXPECT_THAT(help.shown, IsEmpty());

  // An empty status from the single-kanji lookup does not stop the item's word lookup.
  log.clear();
  RubyOptions mono;
  mono.mono = true;
  lookup.statuses = {""};
  EXPECT_EQ(Run("1", {"山"}, mono), RubyOutcome::kDone);
  EXPECT_THAT(log,
              ElementsAre("getselectclass", "getselectcontents 1", "DownRubyMonoKey 山 []",
                          "DownRuby 山 [] mono", "setruby 1 1, 1, よみ, m, 0", "Save_counter 4"));
}

TEST_F(RubyCommandTest, EveryLookupWithoutOKIsReportedWithItsItem) {
  lookup.statuses = {"", kStatusOK, kStatusError};
  EXPECT_EQ(Run("3", {"一", "二", "三"}), RubyOutcome::kError);
  EXPECT_THAT(problems,
              ElementsAre("1 [] the answer is not a word list", "3 [error] error answer: bad"));

  problems.clear();
  lookup.statuses = {"", kStatusOK, kStatusOK, "", kStatusForbidden};
  RubyOptions mono;
  mono.mono = true;
  EXPECT_EQ(Run("3", {"一", "二", "三"}, mono), RubyOutcome::kForbidden);
  EXPECT_THAT(problems, ElementsAre("1 per-kanji [] the answer is not a word list",
                                    "2 [] the answer is not a word list",
                                    "3 per-kanji [Forbidden] refused: bad"));
  // Reports change nothing of the flow: all OK, nothing reported.
  problems.clear();
  EXPECT_EQ(Run("2", {"一", "二"}), RubyOutcome::kDone);
  EXPECT_THAT(problems, IsEmpty());
}

TEST_F(RubyCommandTest, BridgeFailureEndsTheRunWithoutSaving) {
  bridge.fail_on_item = 2;
  EXPECT_THROW(Run("2", {"山", "川"}), BridgeError);
  EXPECT_EQ(log.back(), "getselectcontents 2");
  for (const std::string& entry : log) EXPECT_NE(entry.rfind("Save_counter", 0), 0u);
}

TEST_F(RubyCommandTest, RunRubyActionReportsWhatStopsTheRun) {
  bridge.select_class = "2";
  bridge.contents = {"山", "川"};
  RubyCommand command(bridge, lookup, table, help, RubyGates{&quota, true});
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
  EXPECT_EQ(faulted.description(), "lookup fault");
}

TEST_F(RubyCommandTest, WithoutGatesNothingIsRationedOrSaved) {
  requests = 500;
  std::string longer(1001, 'a');
  lookup.answers[longer] = {{longer, longer}};
  EXPECT_EQ(Run("1", {longer}, {}, /*gates=*/false), RubyOutcome::kDone);
  EXPECT_EQ(log.back(), "DownRuby " + longer + " []");
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kStartText, false)));
}

TEST(RubyCommandValuesTest, ItemCount) {
  EXPECT_EQ(ParseItemCount("3"), 3);
  EXPECT_EQ(ParseItemCount("12 items"), 12);
  EXPECT_EQ(ParseItemCount(""), 0);
  EXPECT_EQ(ParseItemCount("x3"), 0);
  EXPECT_EQ(ParseItemCount("99999999999"), 0);
}

}  // namespace
}  // namespace sorane
