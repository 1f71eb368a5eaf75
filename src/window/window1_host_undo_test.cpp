// 編集 > 元に戻す with the host application: the window undoes there, through the script
// bridge, the steps of the last command, and says what it did or why it could not.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <deque>
#include <map>
#include <optional>

#include "bridge/bridge_testing.h"
#include "bridge/script_bridge.h"
#include "lookup/lookup_testing.h"
#include "store/clock_testing.h"
#include "store/temp_folder_testing.h"
#include "window/application_testing.h"
#include "window/document_chooser_testing.h"
#include "window/file_opener_testing.h"
#include "window/help_texts.h"
#include "window/message_box_testing.h"
#include "window/window1.h"
#include "window/window1_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using sorane::testing::EnsureApplication;
using sorane::testing::FakeLookup;
using sorane::testing::FixedClock;
using sorane::testing::LocalNoon;
using sorane::testing::Of;
using sorane::testing::PickingChooser;
using sorane::testing::RecordingFileOpener;
using sorane::testing::RecordingMessageBox;
using sorane::testing::TempFolder;

std::string S(const QString& text) { return text.toStdString(); }

// The host as its scripts answer: the host in front, two selection items of 漢字, each
// hand-over one step in document 7, story.indd; the undo script's answers are the test's.
// Records every run, by script file name.
class ScriptedHost : public ScriptRunner {
 public:
  std::string Run(const fs::path& script, const std::vector<std::string>& parameters) override {
    const std::string name = script.filename().string();
    if (name != kFrontAppliScript) runs.push_back({name, parameters});
    if (name == kUndoRubyScript && undo_fails) throw BridgeError("osascript cannot be run");
    std::deque<std::string>& queue = answers[name];
    if (!queue.empty()) {
      std::string next = std::move(queue.front());
      queue.pop_front();
      return next;
    }
    if (name == kFrontAppliScript) return "1\tcom.adobe.InDesign\tAdobe InDesign";
    if (name == kGetSelectClassScript) return "2";
    if (name == kGetSelectContentsScript) return "漢字";
    if (name == kSetRubyScript) return "1\t7\tstory.indd";
    return "";
  }
  // The runs of `script`, in order.
  std::vector<std::vector<std::string>> RunsOf(const char* script) const {
    std::vector<std::vector<std::string>> found;
    for (const auto& [name, parameters] : runs) {
      if (name == script) found.push_back(parameters);
    }
    return found;
  }

  std::map<std::string, std::deque<std::string>> answers;
  bool undo_fails = false;
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
};

class Window1HostUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    clock_.now = LocalNoon();
    quota_.emplace(prefs_ / DailyQuota::kFileName, clock_);
    lookup_.answers["漢字"] = {{"漢字", "かんじ"}};
  }
  void TearDown() override { window_.reset(); }

  // A window over `application`, with a menu bar holding the 元に戻す item.
  Window1& MakeWindow(Bridge& application) {
    auto* menu_bar = new QMenuBar;  // the window takes it over
    undo_item_ = menu_bar->addAction("元に戻す");
    undo_item_->setObjectName("EditUndo");
    window_ = std::make_unique<Window1>(Window1Deps{
        .lookup = lookup_,
        .quota = *quota_,
        .message_box = message_box_,
        .file_opener = file_opener_,
        .chooser = chooser_,
        .prefs_folder = prefs_,
        .undo_folder = prefs_ / "undo",
        .application = &application,
        .menu_bar = menu_bar,
        .quit = [] {},
    });
    return *window_;
  }
  std::string HelpLine() const { return S(Of(*window_).ST1()->text()); }
  std::string Details() const { return S(Of(*window_).ST1()->toolTip()); }
  bool HelpLineIsRed() const {
    return Of(*window_).ST1()->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
  }

  ScriptedHost host_;
  ScriptBridge bridge_{host_, "/scripts", 1};
  FakeLookup lookup_;
  RecordingMessageBox message_box_;
  RecordingFileOpener file_opener_;
  PickingChooser chooser_;
  FixedClock clock_;
  TempFolder folder_{"sorane-window-host-undo"};
  const fs::path prefs_ = folder_.path();
  std::optional<DailyQuota> quota_;
  std::unique_ptr<Window1> window_;
  QAction* undo_item_ = nullptr;
};

// The way a user goes on macOS: the button, then 編集 > 元に戻す (Ctrl+Z): the two
// hand-overs' steps are undone in the host, by the name the command gave them, and the help
// line says so.
TEST_F(Window1HostUndoTest, UndoTakesTheCommandsStepsBackInTheHost) {
  MakeWindow(bridge_);
  EXPECT_FALSE(undo_item_->isEnabled());
  Of(*window_).Click();
  const auto handed = host_.RunsOf(kSetRubyScript);
  ASSERT_EQ(handed.size(), 2u);
  const std::string step_name = handed[0].at(6);
  EXPECT_EQ(step_name.rfind("ルビ ", 0), 0u) << step_name;
  EXPECT_EQ(handed[1].at(6), step_name);
  EXPECT_TRUE(undo_item_->isEnabled());

  host_.answers[kUndoRubyScript] = {"done\t2"};
  undo_item_->trigger();
  EXPECT_EQ(host_.RunsOf(kUndoRubyScript),
            (std::vector<std::vector<std::string>>{{step_name, "2", "7"}}));
  EXPECT_EQ(HelpLine(), HostUndoneText(2));
  EXPECT_FALSE(HelpLineIsRed());
  EXPECT_FALSE(undo_item_->isEnabled());
  EXPECT_TRUE(message_box_.texts.empty());
}

// A command that changes nothing makes no step: the undo still takes back the one before.
TEST_F(Window1HostUndoTest, ACommandThatChangesNothingKeepsTheUndoOfTheOneBefore) {
  MakeWindow(bridge_);
  Of(*window_).Click();
  const std::string first = host_.RunsOf(kSetRubyScript).at(0).at(6);
  host_.answers[kSetRubyScript] = {"0\t7\tstory.indd", "0\t7\tstory.indd"};
  Of(*window_).Click();
  const std::string second = host_.RunsOf(kSetRubyScript).at(2).at(6);
  EXPECT_NE(second, first);
  EXPECT_TRUE(undo_item_->isEnabled());
  host_.answers[kUndoRubyScript] = {"done\t2"};
  undo_item_->trigger();
  EXPECT_EQ(host_.RunsOf(kUndoRubyScript).at(0).at(0), first);
}

// Why the undo could not be done, or not all of it: the help line says it, the tooltip the
// names, and 元に戻す stays on while the steps can still be undone.
TEST_F(Window1HostUndoTest, WhatStoppedTheUndo) {
  struct Case {
    const char* name;
    std::string answer;
    std::string help_line;
    bool undo_left;
    std::vector<std::string> details;  // each found in the tooltip
  };
  const Case cases[] = {
      {"a change after the command", "stopped\t0\tTyping", kHostChangedSinceMessage, true,
       {"「Typing」"}},
      {"a change between its steps", "stopped\t1\tTyping", HostUndoStoppedText(1, 1), true,
       {"間に", "「Typing」"}},
      {"another document in front", "not-front\t0\tother.indd", kHostNotInFrontMessage, true,
       {"story.indd", "other.indd"}},
      {"no document open", "no-document\t0", kHostNoDocumentMessage, false, {}},
      {"the document closed", "closed\t0", kHostClosedMessage, false, {"story.indd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    ScriptBridge bridge(host, "/scripts", 1);
    MakeWindow(bridge);
    Of(*window_).Click();
    host.answers[kUndoRubyScript] = {c.answer};
    undo_item_->trigger();
    EXPECT_EQ(HelpLine(), c.help_line);
    EXPECT_TRUE(HelpLineIsRed());
    for (const std::string& detail : c.details) {
      EXPECT_NE(Details().find(detail), std::string::npos) << Details();
    }
    EXPECT_EQ(undo_item_->isEnabled(), c.undo_left);
    EXPECT_TRUE(message_box_.texts.empty());
    window_.reset();
  }
}

// A host that cannot be reached, or refuses an undo: said in the help line and, with the
// reason, in the message box; the steps not undone can be tried again.
TEST_F(Window1HostUndoTest, AFailedUndoSaysWhy) {
  MakeWindow(bridge_);
  Of(*window_).Click();
  host_.undo_fails = true;
  undo_item_->trigger();
  EXPECT_EQ(HelpLine(), kCannotUndoMessage);
  ASSERT_EQ(message_box_.texts.size(), 1u);
  EXPECT_NE(message_box_.texts[0].find("osascript cannot be run"), std::string::npos);
  EXPECT_TRUE(undo_item_->isEnabled());

  host_.undo_fails = false;
  host_.answers[kUndoRubyScript] = {"failed\t1\tthe document is busy"};
  undo_item_->trigger();
  ASSERT_EQ(message_box_.texts.size(), 2u);
  EXPECT_NE(message_box_.texts[1].find("the document is busy"), std::string::npos);
  // One step of the two was undone before the refusal: the next try asks for one.
  host_.answers[kUndoRubyScript] = {"done\t1"};
  undo_item_->trigger();
  EXPECT_EQ(host_.RunsOf(kUndoRubyScript).back().at(1), "1");
  EXPECT_EQ(HelpLine(), HostUndoneText(1));
}

// An application bridge without an undo of its own leaves 元に戻す off.
TEST_F(Window1HostUndoTest, ABridgeWithoutAnUndoLeavesTheItemOff) {
  testing::FakeBridge bridge;
  MakeWindow(bridge);
  Of(*window_).Click();
  ASSERT_EQ(bridge.setruby_calls.size(), 1u);
  EXPECT_FALSE(undo_item_->isEnabled());
}

}  // namespace
}  // namespace sorane
