/*
 * Runs the ruby command against fakes of the bridge, the lookup, the help line and the quota, and
 * compares what they recorded with what the run should have done. The fixture's tests take one
 * item at a time: they set the selection and the scripted statuses, call Run, then read the log,
 * the help line, the reported problems and the request count. The side-by-side test needs answers
 * that do not depend on the order of calls, so it has its own lookup; it turns whole runs into
 * text and takes the run one item at a time as the yardstick.
 */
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
#include "service/furigana_lookup_testing.h"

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

// The fakes are members, so the log, the shown texts and the request count carry over from one Run
// to the next within a test. A test that runs twice clears what it compares or expects the sum;
// googletest builds a new fixture for each test.
class RubyCommandTest : public ::testing::Test {
 protected:
  RubyCommandTest() {
    bridge.log = &log;
    lookup.log = &log;
  }

  // Builds a new command per call, so only the fakes carry state over. `count` is the raw text the
  // bridge reports, which need not match the size of `items`. `gates` switches both gates
  // together: a null quota drops the quota gate and the save, and the same flag is the length
  // gate.
  RubyOutcome Run(std::string count, std::vector<std::string> items, RubyOptions options = {},
                  bool gates = true) {
    bridge.select_class = std::move(count);
    bridge.contents = std::move(items);
    RubyGates ruby_gates{gates ? &quota : nullptr, gates};
    RubyCommand command(bridge, lookup, table, help, ruby_gates);
    // Flattens a report to one string, such as `3 per-kanji [Forbidden] refused: bad`. The
    // brackets keep an empty status visible, as in `2 [] the answer is not a word list`.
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
  // The callback raises the very count that `quota` reads, once per lookup, so an item in mono
  // mode costs two.
  FakeLookup lookup{table, [this] { ++requests; }};
  FakeHelpLine help;
  FakeQuota quota{log, requests};
};

TEST_F(RubyCommandTest, NothingSelected) {
  // None of these texts gives a positive count. `abc` and the empty text do not begin with a
  // number, and ` 2` is refused too, so a leading blank is not skipped. The log's single entry
  // shows that no item was fetched.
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
  // The gate stops a run only above the limit: at 100 of 100 the run goes through and its one
  // lookup makes the count 101, and then 101 > 100 stops the next run before it fetches anything.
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
  // Each item is fetched, looked up and handed over before the next one is fetched. `[8]` is the
  // grade as the lookup received it, and the closing 1 of each `setruby` is the overwrite option.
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
  // Each lookup uses up one status and item 1 takes two, so the error falls on the per-kanji
  // lookup of item 2. That ends the run before the word lookup of 川: three requests, no second
  // `setruby` and no save.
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
  // The refused lookup counts as a request as well, hence two. 空 is not fetched, and the ruby
  // already handed over for item 1 is not taken back.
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
  // The answer covers only the first character of the text, which keeps the expected hand-over
  // down to one ruby from 1 to 1.
  lookup.answers[exactly] = {{"𠮟", "しか"}};
  const std::string longer = exactly + "a";
  EXPECT_EQ(Run("3", {exactly, longer, "山"}), RubyOutcome::kTooLong);
  // The five entries are the selection, then fetch, lookup and `setruby` of item 1, then the fetch
  // of item 2. The 1001-character text is stopped between its fetch and its lookup, so only one
  // request is counted.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "setruby 1 1, 1, しか, g, 0");
  EXPECT_EQ(log[4], "getselectcontents 2");
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kTooLongMessage, true)));
  EXPECT_EQ(requests, 1);
}

TEST_F(RubyCommandTest, NoRubyMeansNoHandOverButTheRunStillEndsWell) {
  // Surface and reading are equal, so the ruby list comes out empty and there is nothing to hand
  // over; the lookup was still made and is still saved.
  lookup.answers["かな"] = {{"かな", "かな"}};
  EXPECT_EQ(Run("1", {"かな"}), RubyOutcome::kDone);
  EXPECT_THAT(log, ElementsAre("getselectclass", "getselectcontents 1", "DownRuby かな []",
                               "Save_counter 1"));
}

TEST_F(RubyCommandTest, EmptyStatusGoesOnButEndsWithoutResetOrSave) {
  // The empty status falls on the last item, and the last lookup decides how the run ends. 川 still
  // gets its ruby, but the start text is not shown again and the count is not saved.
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
  // The per-kanji lookup takes the only status; the word lookup after it finds none left and
  // answers "OK", which is what the end of the run goes by. These two lookups add to the two of
  // the first run, hence `Save_counter 4`.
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
  // Two statuses per item: item 1 gets "" and OK, item 2 gets OK and "", and item 3 gets Forbidden
  // on its per-kanji lookup, so its word lookup is not made. All five are used up, which leaves
  // the run after this one with nothing but OK.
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
  // The fetch is logged before it fails, so it is the last entry: nothing was looked up, handed
  // over or saved after it.
  EXPECT_EQ(log.back(), "getselectcontents 2");
  for (const std::string& entry : log) EXPECT_NE(entry.rfind("Save_counter", 0), 0u);
}

TEST_F(RubyCommandTest, RunRubyActionReportsWhatStopsTheRun) {
  // Builds its own command, since Run calls ruby_Action directly and would let the exceptions
  // through instead of turning them into a Result.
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
  // Both limits are passed at once: 500 requests against 100, and 1001 characters against 1000.
  // The text is its own reading and letter ruby is off, so the lookup stays the last log entry,
  // with no hand-over and no save behind it.
  requests = 500;
  std::string longer(1001, 'a');
  lookup.answers[longer] = {{longer, longer}};
  EXPECT_EQ(Run("1", {longer}, {}, /*gates=*/false), RubyOutcome::kDone);
  EXPECT_EQ(log.back(), "DownRuby " + longer + " []");
  EXPECT_THAT(help.shown, ElementsAre(std::pair<std::string, bool>(kStartText, false)));
}

// A lookup for runs side by side: each worker has its own, and what it answers depends on the
// text alone ("error", "forbidden", "empty" in it: that status from DownRuby; "keyerror": "error"
// from DownRubyMonoKey), so that any worker gives any item the same answer. Each lookup sleeps a
// little, longer for some texts, so that items finish out of order.
class TextLookup : public FuriganaLookup {
 public:
  TextLookup(ReadingTable& table, std::atomic<int>& requests)
      : table_(table), requests_(requests) {}

  std::string DownRuby(const std::string& text, Grade, bool, const UserReadings*) override {
    Wait(text);
    if (Has(text, "fault")) throw std::logic_error("lookup fault");
    // `keyerror` contains `error`, so it has to be ruled out here: 川keyerror must pass this lookup
    // and fail only in DownRubyMonoKey.
    last_ = Has(text, "error") && !Has(text, "keyerror") ? kStatusError
            : Has(text, "forbidden")                     ? kStatusForbidden
            : Has(text, "empty")                         ? ""
                                                         : kStatusOK;
    // An empty status fills the table too, because the command goes on with such an item and hands
    // its ruby over. After "error" or "Forbidden" the table keeps what an earlier lookup left in
    // it.
    if (last_ == kStatusOK || last_.empty()) {
      table_.ClearReadings();
      const std::u32string whole = ToU32(text);
      // The first character as its own word, so that mono ruby changes the kind of its ruby.
      table_.SetKanjiAry(whole.substr(0, 1), U"よ", false);
      if (whole.size() > 1) table_.SetKanjiAry(whole.substr(1), U"み" + whole.substr(1), false);
    }
    return last_;
  }
  std::string DownRubyMonoKey(const std::string& text, Grade, const UserReadings*) override {
    Wait(text);
    last_ = Has(text, "keyerror") ? kStatusError : kStatusOK;
    return last_;
  }
  std::string last_problem() const override { return last_ == kStatusOK ? "" : "bad " + last_; }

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

  ReadingTable& table_;
  std::atomic<int>& requests_;
  std::string last_ = kStatusOK;
};

// What a run did, as a text to compare runs by: the outcome or the failure, every hand-over, the
// help line and the problems reported, in order.
std::string RunRecord(const std::vector<std::string>& items, RubyOptions options, int jobs,
                      size_t run_bytes, int32_t fail_on_item, int& requests_made) {
  Log log;
  // Stays 0, as the lookups count in `requests` instead. So the quota gate stops no run here, and
  // the save reads `Save_counter 0` however many lookups were made ahead; otherwise equal runs
  // would give different records.
  int32_t saved_requests = 0;
  FakeBridge bridge;
  bridge.select_class = std::to_string(items.size());
  bridge.contents = items;
  bridge.fail_on_item = fail_on_item;
  bridge.log = &log;
  FakeHelpLine help;
  FakeQuota quota(log, saved_requests);
  std::atomic<int> requests{0};
  // Element 0 belongs to the command itself and 1 to `jobs` to the workers. The lookups keep
  // references to the tables, and the workers to both; emplace_back on a deque leaves references
  // to its elements valid, which a growing vector would not.
  std::deque<ReadingTable> tables(static_cast<size_t>(jobs) + 1);
  std::deque<TextLookup> lookups;
  for (ReadingTable& table : tables) lookups.emplace_back(table, requests);
  RubyCommand command(bridge, lookups[0], tables[0], help, RubyGates{&quota, true});
  std::vector<ItemLookup> workers;
  // With one job the list stays empty, and the command takes the items one at a time on its own
  // lookup.
  for (int w = 1; w <= jobs && jobs > 1; ++w) workers.push_back({lookups[w], tables[w]});
  command.set_workers(std::move(workers), run_bytes);
  std::string record;
  command.set_problem_report([&record](const LookupProblem& problem) {
    record += "problem " + std::to_string(problem.item) +
              (problem.per_kanji ? " per-kanji " : " ") + problem.status + " " + problem.problem +
              "\n";
  });
  const Result<RubyOutcome> run = RunRubyAction(command, options);
  requests_made = requests;
  record +=
      run ? "outcome " + std::to_string(static_cast<int>(*run)) : "failure " + run.description();
  record += "\n";
  for (const std::string& line : log) {
    // How far a side-by-side run has fetched when it stops can vary, so the fetches are left out
    // of the comparison.
    if (line.rfind("getselectcontents", 0) != 0) record += line + "\n";  // fetched ahead
  }
  for (const auto& [text, emphasis] : help.shown) record += "help " + text + "\n";
  return record;
}

TEST(RubyCommandSideBySideTest, RunsAsOneItemAtATimeDoes) {
  // 1001 characters, one more than kMaxItemLength.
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
  // `outcome` is not checked in rows whose run ends in an exception; there the failure's
  // description is looked for instead.
  struct Case {
    const char* name;
    std::vector<std::string> items;
    RubyOptions options;
    int32_t fail_on_item;
    RubyOutcome outcome;  // of the run one item at a time
    int handed_over;      // items handed over
  };
  // Rows with two stops check that the earlier item wins, even when a worker or the fetching meets
  // the later one first: an error at item 4 beats the too-long item 6, item 6 beats an error at
  // item 9, and an error at item 3 beats a bridge failure at item 5.
  const Case cases[] = {
      {"all answered", items(40, {}), plain, 0, RubyOutcome::kDone, 40},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sequential_requests = 0;
    const std::string expected =
        RunRecord(c.items, c.options, 1, 0, c.fail_on_item, sequential_requests);
    // The run one item at a time is what the rows say it is.
    if (c.fail_on_item > 0 && c.handed_over == c.fail_on_item - 1) {
      // Only a run that got as far as the failing fetch ends this way: failing at item 5 after 4
      // hand-overs matches 5 - 1, whereas the row with an error at item 3 has 2 hand-overs and is
      // checked by its outcome.
      EXPECT_NE(expected.find("failure the script cannot be run"), std::string::npos) << expected;
    } else if (static_cast<size_t>(c.handed_over) < c.items.size() &&
               c.items[static_cast<size_t>(c.handed_over)].find("fault") != std::string::npos) {
      EXPECT_NE(expected.find("failure lookup fault"), std::string::npos) << expected;
    } else {
      EXPECT_NE(expected.find("outcome " + std::to_string(static_cast<int>(c.outcome)) + "\n"),
                std::string::npos)
          << expected;
    }
    // The blank after the number keeps `setruby 4 ` from matching `setruby 40 `. Finding this
    // entry and not the next one pins down where the hand-overs ended.
    EXPECT_NE(expected.find("setruby " + std::to_string(c.handed_over) + " "), std::string::npos)
        << expected;
    EXPECT_EQ(expected.find("setruby " + std::to_string(c.handed_over + 1) + " "),
              std::string::npos)
        << expected;
    for (const int jobs : {2, 8}) {
      // 山1川 takes 3 + 1 + 3 = 7 bytes in UTF-8, so two items hold 14 bytes and a third brings the
      // run to 21, past the 20 asked for.
      for (const size_t run_bytes : {0, 20}) {  // one item a worker at a time, or runs of 2-3
        SCOPED_TRACE(::testing::Message() << jobs << " jobs, runs of " << run_bytes << " bytes");
        int requests = 0;
        EXPECT_EQ(RunRecord(c.items, c.options, jobs, run_bytes, c.fail_on_item, requests),
                  expected);
        EXPECT_GE(requests, sequential_requests);  // lookups ahead of a stop may have been made
      }
    }
  }
}

TEST(RubyCommandValuesTest, ItemCount) {
  // Text after the number is ignored, while a number too large for int32_t counts as 0, which the
  // command treats as nothing selected.
  EXPECT_EQ(ParseItemCount("3"), 3);
  EXPECT_EQ(ParseItemCount("12 items"), 12);
  EXPECT_EQ(ParseItemCount(""), 0);
  EXPECT_EQ(ParseItemCount("x3"), 0);
  EXPECT_EQ(ParseItemCount("99999999999"), 0);
}

}  // namespace
}  // namespace sorane
