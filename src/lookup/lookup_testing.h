// For tests: a reading source the test scripts, which records what it is asked.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lookup/furigana_lookup.h"
#include "reading/text.h"

namespace sorane::testing {

// Answers each request with the next scripted status (kOK once the script runs out): with mono
// the per-kanji request takes one, then, unless it ended the lookup, the readings request
// another. With kOK and kUnfinished the words are the pairs `answers` holds for the text, else
// the whole text read as "よみ"; with mono each character is its own key. A failed request's
// problem is "bad" ("the answer is not a word list" for kUnfinished). Every request counts
// through `count`, as a real source does, and every lookup goes into `calls` (and `log`, when
// set) as one line: "Lookup 山 [8]", "Lookup 山 [] mono readings review".
class FakeLookup : public FuriganaLookup {
 public:
  explicit FakeLookup(std::function<void()> count = {}) : count_(std::move(count)) {}

  LookupResult Lookup(const LookupRequest& request) override {
    std::string line = "Lookup " + std::string(request.text) + " [" + request.grade.FormField() +
                       "]" + (request.mono ? " mono" : "") + (request.readings ? " readings" : "") +
                       (request.review ? " review" : "");
    if (log) log->push_back(line);
    calls.push_back(std::move(line));
    if (throws) throw std::logic_error("lookup fault");
    LookupResult result;
    if (request.mono) {
      if (!Ask(true, result)) return result;
      for (const char32_t c : ToU32(request.text)) result.keys.push_back({{c}, {c}});
    }
    if (!Ask(false, result)) return result;
    const auto pairs = answers.find(std::string(request.text));
    if (pairs == answers.end()) {
      result.words.push_back({ToU32(request.text), U"よみ"});
    } else {
      for (const auto& [s, r] : pairs->second) result.words.push_back({ToU32(s), ToU32(r)});
    }
    if (request.review) result.review = review;
    return result;
  }

  std::deque<RequestStatus> statuses;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> answers;
  // The notes every lookup that asks for a review gets.
  std::vector<ReviewNote> review;
  // Lookup throws std::logic_error("lookup fault"), as a fault of the program would.
  bool throws = false;
  std::vector<std::string> calls;
  std::vector<std::string>* log = nullptr;

 private:
  // Makes one request: counts it and takes the next status; false when it ends the lookup.
  bool Ask(bool per_kanji, LookupResult& result) {
    if (count_) count_();
    RequestStatus status = RequestStatus::kOK;
    if (!statuses.empty()) {
      status = statuses.front();
      statuses.pop_front();
    }
    result.status = status;
    if (status != RequestStatus::kOK) {
      const std::string problem = status == RequestStatus::kUnfinished
                                      ? "the answer is not a word list"
                                      : ErrorAnswerProblem(status, "bad");
      result.failures.push_back({per_kanji, status, problem});
    }
    return status == RequestStatus::kOK || status == RequestStatus::kUnfinished;
  }

  std::function<void()> count_;
};

}  // namespace sorane::testing
