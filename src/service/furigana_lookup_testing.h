// For tests: a reading service the test scripts, which records what it is asked.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reading/reading_table.h"
#include "reading/text.h"
#include "service/furigana_lookup.h"

namespace sorane::testing {

// Answers with the scripted statuses in turn ("OK" once the script runs out). On "OK" and ""
// DownRuby refills the reading table with the pairs `answers` holds for the text, else with
// the whole text read as "よみ". Every call counts one request through `count`, as the real
// client does, and goes into `calls` (and `log`, when set) as one line: "DownRuby 山 [8]",
// "DownRuby 山 [] mono", "DownRubyMonoKey 山 []".
class FakeLookup : public FuriganaLookup {
 public:
  explicit FakeLookup(ReadingTable& table, std::function<void()> count = {})
      : table_(table), count_(std::move(count)) {}

  std::string DownRuby(const std::string& text, Grade grade, bool mono,
                       const UserReadings* readings) override {
    Record("DownRuby " + text + " [" + grade.FormField() + "]" + (mono ? " mono" : "") +
           (readings ? " readings" : ""));
    if (throws) throw std::logic_error("lookup fault");
    const std::string status = Next();
    if (status == kStatusOK || status.empty()) {
      table_.ClearReadings();
      const auto pairs = answers.find(text);
      if (pairs != answers.end()) {
        for (const auto& [s, r] : pairs->second) table_.SetKanjiAry(ToU32(s), ToU32(r), false);
      } else {
        table_.SetKanjiAry(ToU32(text), U"よみ", false);
      }
    }
    return status;
  }
  std::string DownRubyMonoKey(const std::string& text, Grade grade,
                              const UserReadings* /*readings*/) override {
    Record("DownRubyMonoKey " + text + " [" + grade.FormField() + "]");
    return Next();
  }
  // As the real client words it: "" is no word list, "error" and "Forbidden" say "bad".
  std::string last_problem() const override {
    if (last_ == kStatusOK) return "";
    if (last_.empty()) return "the answer is not a word list";
    return (last_ == kStatusForbidden ? "refused: " : "error answer: ") + std::string("bad");
  }

  std::deque<std::string> statuses;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> answers;
  // DownRuby throws std::logic_error("lookup fault"), as a fault of the program would.
  bool throws = false;
  std::vector<std::string> calls;
  std::vector<std::string>* log = nullptr;

 private:
  void Record(std::string line) {
    if (count_) count_();
    if (log) log->push_back(line);
    calls.push_back(std::move(line));
  }
  std::string Next() {
    last_ = kStatusOK;
    if (!statuses.empty()) {
      last_ = statuses.front();
      statuses.pop_front();
    }
    return last_;
  }

  ReadingTable& table_;
  std::function<void()> count_;
  std::string last_ = kStatusOK;
};

}  // namespace sorane::testing
