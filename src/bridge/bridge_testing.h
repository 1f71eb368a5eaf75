// For tests: a host application the test scripts, which records what it is asked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bridge/bridge.h"

namespace sorane::testing {

// Answers from its fields, which the test may change at any time, and records every hand-over.
// With `log` set, each call but frontAppli and Activate also goes there as one line
// ("getselectclass", "getselectcontents 2", "setruby 1 1, 2, かんじ, g, 0"), so that a test can
// check its order against other fakes writing to the same log.
class FakeBridge : public Bridge {
 public:
  std::string front = "InDesign";
  bool front_fails = false;
  int32_t select_class = 1;
  bool select_class_fails = false;
  std::vector<std::string> contents = {"漢字"};
  // getselectcontents throws for this item (0: for none).
  int32_t fail_on_item = 0;
  bool activate_result = true;
  bool activate_fails = false;
  std::function<void()> on_activate;
  int activate_calls = 0;
  struct SetRuby {
    int32_t item;
    std::string start, end, reading, kind, overwrite;
  };
  std::vector<SetRuby> setruby_calls;
  std::vector<std::string>* log = nullptr;

  std::string frontAppli() override {
    if (front_fails) throw BridgeError("osascript cannot be run");
    return front;
  }
  int32_t getselectclass() override {
    Log("getselectclass");
    if (select_class_fails) throw BridgeError("the document cannot be read");
    return select_class;
  }
  std::string getselectcontents(int32_t item) override {
    Log("getselectcontents " + std::to_string(item));
    if (item == fail_on_item) throw BridgeError("the script cannot be run");
    return contents.at(static_cast<size_t>(item - 1));
  }
  // Records the hand-over in the script's form, the four lists and the flag.
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override {
    RubyListTexts lists = FormatRubyLists(rubies);
    const std::string flag = overwrite ? "1" : "0";
    Log("setruby " + std::to_string(item) + " " + lists.start + " " + lists.end + " " +
        lists.reading + " " + lists.kind + " " + flag);
    setruby_calls.push_back({item, std::move(lists.start), std::move(lists.end),
                             std::move(lists.reading), std::move(lists.kind), flag});
  }
  bool Activate() override {
    ++activate_calls;
    if (on_activate) on_activate();
    if (activate_fails) throw BridgeError("no host");
    return activate_result;
  }

 private:
  void Log(std::string line) {
    if (log) log->push_back(std::move(line));
  }
};

}  // namespace sorane::testing
