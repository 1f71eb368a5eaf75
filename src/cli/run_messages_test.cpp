#include "cli/run_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorane {
namespace {

RunStop Stop(RubyOutcome outcome) {
  RunStop stop;
  stop.outcome = outcome;
  stop.document = "story.txt";
  return stop;
}

// Each message says what happened, with the facts the user needs, and what to do; none speaks
// of the host application or of a particular service, and none is said for a run that went
// through.
TEST(StopMessageTest, SaysWhatHappenedAndWhatToDo) {
  struct Case {
    const char* name;
    RunStop stop;
    std::vector<const char*> parts;
  };
  RunStop quota = Stop(RubyOutcome::kQuotaGate);
  quota.count = 101;
  quota.limit = 100;
  RunStop too_long = Stop(RubyOutcome::kTooLong);
  too_long.item = 3;
  too_long.line = 5;
  too_long.length = 1200;
  RunStop error = Stop(RubyOutcome::kError);
  error.item = 2;
  error.line = 4;
  error.remote = true;
  RunStop engine_error = error;
  engine_error.remote = false;
  RunStop forbidden = Stop(RubyOutcome::kForbidden);
  forbidden.item = 7;
  RunStop empty_package = Stop(RubyOutcome::kNoSelection);
  empty_package.package = true;
  const Case cases[] = {
      {"no text",
       Stop(RubyOutcome::kNoSelection),
       {"story.txt has no text to ruby: every line is empty", "nothing was written"}},
      {"no text in a package", empty_package, {"story.txt has no text to ruby: no paragraph"}},
      {"the daily count",
       quota,
       {"today's 100 requests", "(101 counted)", "starts again at midnight", "--service local",
        "nothing was written"}},
      {"an item over the limit",
       too_long,
       {"item 3 (line 5) has 1200 characters", "more than the 1000", "break it up",
        "--service local", "nothing was written"}},
      {"a lookup that failed",
       error,
       {"stopped at item 2 (line 4): its lookup failed, as said above",
        "check that the service (--service) answers, and run again", "nothing was written"}},
      {"a lookup of the built-in engine that failed",
       engine_error,
       {"stopped at item 2 (line 4): its lookup failed, as said above; nothing was written"}},
      {"over the service's limit",
       forbidden,
       {"stopped at item 7:", "(Forbidden)", "tomorrow", "--service local"}},
      {"items without an answer",
       Stop(RubyOutcome::kIncomplete),
       {"not every lookup answered OK; nothing was written"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = StopMessage(c.stop);
    for (const char* part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    EXPECT_EQ(message.find("InDesign"), std::string::npos) << message;
    EXPECT_EQ(message.find("Yahoo"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  EXPECT_EQ(StopMessage(Stop(RubyOutcome::kDone)), "");
}

}  // namespace
}  // namespace sorane
