// The ruby command as the window runs it: on a thread of its own, with progress and a stop; the
// built-in engine unrationed and side by side; a document as the host.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "bridge/bridge_testing.h"
#include "bridge/document_file_bridge.h"
#include "lookup/lookup_testing.h"
#include "reading/text.h"
#include "store/clock_testing.h"
#include "store/temp_folder_testing.h"
#include "window/application_testing.h"
#include "window/document_chooser_testing.h"
#include "window/file_opener_testing.h"
#include "window/message_box_testing.h"
#include "window/window1.h"
#include "window/window1_testing.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;
using sorane::testing::EnsureApplication;
using sorane::testing::FakeBridge;
using sorane::testing::FakeLookup;
using sorane::testing::FixedClock;
using sorane::testing::LocalNoon;
using sorane::testing::Of;
using sorane::testing::PickingChooser;
using sorane::testing::RecordingFileOpener;
using sorane::testing::RecordingMessageBox;
using sorane::testing::TempFolder;

std::string S(const QString& text) { return text.toStdString(); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

// Holds each lookup until the test lets one more go, so that a command can be caught running.
// Nothing waits for ever: a window that ran the command on its own thread fails the test
// rather than hanging it.
class HeldLookup : public FuriganaLookup {
 public:
  static constexpr auto kPatience = std::chrono::seconds(10);

  LookupResult Lookup(const LookupRequest& request) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    if (changed_.wait_for(lock, kPatience, [this] { return let_go_ > 0; })) --let_go_;
    --waiting_;
    calls.push_back(std::string(request.text));
    LookupResult result;
    result.words.push_back({ToU32(request.text), U"よみ"});
    return result;
  }
  // Lets `count` more lookups through.
  void LetGo(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    let_go_ += count;
    changed_.notify_all();
  }
  // Waits until a lookup is held; false when none comes.
  [[nodiscard]] bool WaitForOne() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [this] { return waiting_ > 0; });
  }
  std::vector<std::string> calls;  // read once the command has ended

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int let_go_ = 0;
  int waiting_ = 0;
};

// Answers every text the same way on any thread, a little slower for some texts so that items
// finish out of order, and records the threads it ran on.
class ThreadLookup : public FuriganaLookup {
 public:
  LookupResult Lookup(const LookupRequest& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::hash<std::string_view>{}(request.text) % 5 * 200));
    LookupResult result;
    const std::u32string text = ToU32(request.text);
    result.words.push_back({text.substr(0, 1), U"よ"});
    if (text.size() > 1) result.words.push_back({text.substr(1), U"み"});
    return result;
  }
  std::set<std::thread::id> threads;

 private:
  std::mutex mutex_;
};

// A document's bridge that records the threads it was called on.
class ThreadRecordingBridge : public Bridge {
 public:
  ThreadRecordingBridge(std::unique_ptr<Bridge> inner, std::set<std::thread::id>& threads,
                        std::mutex& mutex)
      : inner_(std::move(inner)), threads_(threads), mutex_(mutex) {}
  std::string frontAppli() override { return Seen(), inner_->frontAppli(); }
  int32_t getselectclass() override { return Seen(), inner_->getselectclass(); }
  std::string getselectcontents(int32_t item) override {
    return Seen(), inner_->getselectcontents(item);
  }
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override {
    Seen();
    inner_->setruby(item, rubies, overwrite);
  }
  bool Activate() override { return Seen(), inner_->Activate(); }

 private:
  void Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.insert(std::this_thread::get_id());
  }
  std::unique_ptr<Bridge> inner_;
  std::set<std::thread::id>& threads_;
  std::mutex& mutex_;
};

class Window1RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    clock_.now = LocalNoon();
  }

  // The window over `lookup`: the fake host application, or, with `document`, text documents
  // opened as the window opens.
  Window1& MakeWindow(FuriganaLookup& lookup, ServiceKind service = ServiceKind::kRemote,
                      std::optional<fs::path> document = std::nullopt,
                      std::vector<FuriganaLookup*> workers = {}) {
    window_.reset();
    quota_.emplace(prefs_ / DailyQuota::kFileName, clock_);
    Window1Deps deps{
        .lookup = lookup,
        .quota = *quota_,
        .message_box = message_box_,
        .file_opener = file_opener_,
        .chooser = chooser_,
        .prefs_folder = prefs_,
        .undo_folder = prefs_ / "undo",
        .application = document ? nullptr : &bridge_,
        .open_document = [this](const fs::path& path, BridgeReport report) -> Result<HostDocument> {
          auto file = std::make_unique<DocumentFileBridge>(path, std::move(report));
          if (!file->Activate()) return Failure{"cannot open " + path.string()};
          HostDocument opened;
          opened.path = path;
          opened.bridge =
              std::make_unique<ThreadRecordingBridge>(std::move(file), bridge_threads_, mutex_);
          return opened;
        },
        .document = document,
        .service = service,
        .workers = std::move(workers),
        .run_bytes = 0,
        .quit = [this] { ++quit_calls_; },
    };
    window_ = std::make_unique<Window1>(std::move(deps));
    window_->show();
    window_->Event_Open();
    return *window_;
  }

  void WriteCounter(const std::string& contents) {
    const fs::path file = prefs_ / DailyQuota::kFileName;
    std::ofstream(file) << contents;
    const std::time_t t = std::chrono::system_clock::to_time_t(clock_.now);
    const timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
  }

  // Waits, the event loop running, until the ruby button says `text`.
  static bool ButtonSays(Window1& window, const std::string& text) {
    for (int tries = 0; tries < 2000 && S(Of(window).ruby()->text()) != text; ++tries) {
      QTest::qWait(5);
    }
    return S(Of(window).ruby()->text()) == text;
  }

  TempFolder folder_{"sorane-window-run"};
  const fs::path prefs_ = folder_.path();
  FakeBridge bridge_;
  RecordingMessageBox message_box_;
  RecordingFileOpener file_opener_;
  PickingChooser chooser_;
  FixedClock clock_;
  std::optional<DailyQuota> quota_;
  std::mutex mutex_;
  std::set<std::thread::id> bridge_threads_;
  int quit_calls_ = 0;
  std::unique_ptr<Window1> window_;
};

// The window stays free while the command runs: it shows the progress, and a second click
// stops the command after the item it is on.
TEST_F(Window1RunTest, TheButtonShowsTheProgressAndAClickStops) {
  HeldLookup lookup;
  bridge_.select_class = 3;
  bridge_.contents = {"一", "二", "三"};
  Window1& window = MakeWindow(lookup);
  window.SetST1("before", false);
  QTest::mouseClick(Of(window).ruby(), Qt::LeftButton);
  ASSERT_TRUE(lookup.WaitForOne());
  EXPECT_TRUE(Of(window).running());
  EXPECT_TRUE(ButtonSays(window, "中止 1/3"));
  // The help line still answers the pointer while the command waits.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(Of(window).ST2(), &enter);
  EXPECT_EQ(S(Of(window).ST1()->text()), "ふりがなをつけるレベルを指定します。");

  QTest::mouseClick(Of(window).ruby(), Qt::LeftButton);
  lookup.LetGo(3);
  ASSERT_TRUE(Of(window).WaitForCommand());
  EXPECT_EQ(lookup.calls, std::vector<std::string>{"一"});
  EXPECT_EQ(bridge_.setruby_calls.size(), 1u);
  EXPECT_EQ(S(Of(window).ST1()->text()), kStoppedMessage);
  EXPECT_EQ(S(Of(window).ruby()->text()), "ルビをふる");
  // A stopped command saves no count.
  EXPECT_EQ(ReadFile(prefs_ / DailyQuota::kFileName), "<missing>");
}

TEST_F(Window1RunTest, EscStopsToo) {
  HeldLookup lookup;
  bridge_.select_class = 3;
  bridge_.contents = {"一", "二", "三"};
  Window1& window = MakeWindow(lookup);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseClick(Of(window).ruby(), Qt::LeftButton);
  ASSERT_TRUE(lookup.WaitForOne());
  QTest::keyClick(&window, Qt::Key_Escape);
  lookup.LetGo(3);
  ASSERT_TRUE(Of(window).WaitForCommand());
  EXPECT_EQ(lookup.calls, std::vector<std::string>{"一"});
  EXPECT_EQ(S(Of(window).ST1()->text()), kStoppedMessage);
}

// Closing while a command runs waits for the item it is on, then writes the settings and quits.
TEST_F(Window1RunTest, ClosingStopsTheCommandFirst) {
  HeldLookup lookup;
  bridge_.select_class = 3;
  bridge_.contents = {"一", "二", "三"};
  Window1& window = MakeWindow(lookup);
  QTest::mouseClick(Of(window).ruby(), Qt::LeftButton);
  ASSERT_TRUE(lookup.WaitForOne());
  std::thread later([&lookup] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lookup.LetGo(3);
  });
  window.close();
  later.join();
  EXPECT_FALSE(Of(window).running());
  EXPECT_EQ(quit_calls_, 1);
  EXPECT_EQ(lookup.calls, std::vector<std::string>{"一"});
  EXPECT_NE(ReadFile(prefs_ / "devezazo.pref"), "<missing>");
}

// The built-in engine costs nothing: no count, no gate, st_counter says there is no limit.
TEST_F(Window1RunTest, TheBuiltInEngineIsNotRationed) {
  WriteCounter("101\n");
  FakeLookup lookup;
  const std::string long_text = "漢" + std::string(1000, 'a');
  bridge_.select_class = 2;
  bridge_.contents = {"一", long_text};
  Window1& window = MakeWindow(lookup, ServiceKind::kBuiltIn);
  EXPECT_EQ(S(Of(window).st_counter()->text()), kNoDailyLimitText);
  Of(window).Click();
  EXPECT_EQ(lookup.calls.size(), 2u);
  EXPECT_EQ(bridge_.setruby_calls.size(), 2u);
  EXPECT_EQ(S(Of(window).ST1()->text()),
            WindowTextsFor(HostKind::kApplication, ServiceKind::kBuiltIn).command.done);
  EXPECT_EQ(S(Of(window).st_counter()->text()), kNoDailyLimitText);
  EXPECT_EQ(ReadFile(prefs_ / DailyQuota::kFileName), "101\n");

  // The same with a remote service: refused at the gate.
  bridge_.setruby_calls.clear();
  FakeLookup remote;
  Window1& rationed = MakeWindow(remote, ServiceKind::kRemote);
  EXPECT_EQ(S(Of(rationed).st_counter()->text()), "本日はあと0回使用できます。");
  Of(rationed).Click();
  EXPECT_TRUE(remote.calls.empty());
  EXPECT_EQ(S(Of(rationed).ST1()->text()), kQuotaMessage);
}

// Outside the first configuration a failed lookup says why, not only in the help line.
TEST_F(Window1RunTest, AFailureSaysWhy) {
  FakeLookup lookup;
  lookup.statuses = {RequestStatus::kError};
  Window1& window = MakeWindow(lookup, ServiceKind::kBuiltIn);
  Of(window).Click();
  const char* text =
      WindowTextsFor(HostKind::kApplication, ServiceKind::kBuiltIn).command.download_error;
  EXPECT_EQ(S(Of(window).ST1()->text()), text);
  EXPECT_EQ(S(Of(window).ST1()->toolTip()), "項目1：error answer: bad");
  EXPECT_EQ(message_box_.texts,
            std::vector<std::string>{std::string(text) + "\nerror answer: bad"});

  // In the first configuration the help line keeps its text, the reason in its tooltip only.
  message_box_.texts.clear();
  FakeLookup remote;
  remote.statuses = {RequestStatus::kError};
  Window1& first = MakeWindow(remote, ServiceKind::kRemote);
  Of(first).Click();
  EXPECT_EQ(S(Of(first).ST1()->text()), "ルビデータダウンロードエラーです。");
  EXPECT_EQ(S(Of(first).ST1()->toolTip()), "項目1：error answer: bad");
  EXPECT_TRUE(message_box_.texts.empty());
}

// With the built-in engine and a document, items are looked up side by side; the bridge is
// called from the command's thread alone, and the document comes out the same for any number
// of workers.
TEST_F(Window1RunTest, SideBySideGivesTheSameDocument) {
  std::string lines;
  for (int i = 1; i <= 60; ++i) lines += "山" + std::to_string(i) + "川\n";
  std::string first_result;
  for (const size_t workers : {size_t{1}, size_t{4}}) {
    SCOPED_TRACE(workers);
    const fs::path document = prefs_ / ("doc" + std::to_string(workers) + ".txt");
    std::ofstream(document) << lines;
    ThreadLookup lookup;
    bridge_threads_.clear();
    Window1& window = MakeWindow(lookup, ServiceKind::kBuiltIn, document,
                                 std::vector<FuriganaLookup*>(workers, &lookup));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bridge_threads_.clear();  // the opening, on the window's thread
    }
    Of(window).Click();
    const std::string result = ReadFile(document);
    EXPECT_NE(result, lines);
    if (first_result.empty()) first_result = result;
    EXPECT_EQ(result, first_result);
    EXPECT_EQ(lookup.threads.size() > 1, workers > 1);
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(bridge_threads_.size(), 1u);
    EXPECT_EQ(bridge_threads_.count(std::this_thread::get_id()), 0u);
  }
}

// No copy for undo, no command: the document stays as it is, and the help line says why.
TEST_F(Window1RunTest, NoCopyForUndoNoCommand) {
  const fs::path document = prefs_ / "doc.txt";
  std::ofstream(document) << "漢字\n";
  std::ofstream(prefs_ / "undo") << "a file where the folder would be";
  FakeLookup lookup;
  Window1& window = MakeWindow(lookup, ServiceKind::kBuiltIn, document);
  Of(window).Click();
  EXPECT_TRUE(lookup.calls.empty());
  EXPECT_EQ(ReadFile(document), "漢字\n");
  EXPECT_EQ(S(Of(window).ST1()->text()), kCannotKeepCopyMessage);
  EXPECT_NE(S(Of(window).ST1()->toolTip()).find("undo"), std::string::npos);
}

}  // namespace
}  // namespace sorane
