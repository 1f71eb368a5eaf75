#include "app/menu_bar1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "app/app.h"
#include "app/app_testing.h"
#include "bridge/no_host_bridge.h"
#include "lookup/lookup_testing.h"
#include "store/atomic_file.h"
#include "window/file_opener_testing.h"
#include "window/message_box_testing.h"
#include "window/window1.h"

// The QApplication of a test binary lives until the process ends, and fontconfig's caches
// with it; LeakSanitizer would report them as leaks of this binary.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace sorane {
namespace {

namespace fs = std::filesystem;

using sorane::testing::EnsureApp;

std::string S(const QString& text) { return text.toStdString(); }

struct Row {
  std::string name, text, shortcut;
  bool separator;
};

std::vector<Row> Rows(const QMenu* menu) {
  std::vector<Row> rows;
  for (const QAction* action : menu->actions()) {
    rows.push_back({S(action->objectName()), S(action->text()),
                    S(action->shortcut().toString(QKeySequence::PortableText)),
                    action->isSeparator()});
  }
  return rows;
}

void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].separator, expected[i].separator);
    if (!expected[i].separator) {
      EXPECT_EQ(actual[i].text, expected[i].text);
      EXPECT_EQ(actual[i].shortcut, expected[i].shortcut);
    }
  }
}

TEST(MenuBar1Test, FileMenuThenEditMenuWithTheirItems) {
  EnsureApp();
  MenuBar1 menu_bar;
  const QList<QAction*> menus = menu_bar.actions();
  ASSERT_EQ(menus.size(), 2);
  const QMenu* file = menus[0]->menu();
  const QMenu* edit = menus[1]->menu();
  ASSERT_TRUE(file && edit);
  EXPECT_EQ(S(file->objectName()), "FileMenu");
  EXPECT_EQ(S(file->title()), "ファイル");
  EXPECT_EQ(S(edit->objectName()), "EditMenu");
  EXPECT_EQ(S(edit->title()), "編集");

  ExpectRows(Rows(file), {
                             {"FileEditReadings", "読みの辞書を編集…", "", false},
                             {"UntitledMenu2", "", "", true},
                             {"FileQuit", "終了", "Ctrl+Q", false},
                         });
  ExpectRows(Rows(edit), {
                             {"EditUndo", "元に戻す", "Ctrl+Z", false},
                             {"UntitledMenu1", "", "", true},
                             {"EditCut", "カット", "Ctrl+X", false},
                             {"EditCopy", "コピー", "Ctrl+C", false},
                             {"EditPaste", "貼り付け", "Ctrl+V", false},
                             {"EditClear", "削除", "", false},
                             {"UntitledMenu0", "", "", true},
                             {"EditSelectAll", "すべてを選択", "Ctrl+A", false},
                         });
  EXPECT_EQ(file->actions()[2]->menuRole(), QAction::QuitRole);
  for (const QAction* action : edit->actions()) {
    EXPECT_TRUE(action->isEnabled());
    EXPECT_NE(action->menuRole(), QAction::QuitRole);
  }
}

using sorane::testing::FakeLookup;
using sorane::testing::RecordingFileOpener;
using sorane::testing::RecordingMessageBox;

// The window as main() builds it, with the menu bar and the toolkit's own quit.
class StartedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    prefs_ = fs::path(::testing::TempDir()) /
             ("menu_bar1_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(prefs_);
    fs::create_directories(prefs_);
    menu_bar_ = new MenuBar1();
    quota_.emplace(prefs_ / DailyQuota::kFileName, clock_);
    window_ = std::make_unique<Window1>(Window1Deps{
        .bridge = bridge_,
        .lookup = lookup_,
        .quota = *quota_,
        .message_box = message_box_,
        .file_opener = file_opener_,
        .prefs_folder = prefs_,
        .menu_bar = menu_bar_,
        .quit = {},
    });
#ifdef Q_OS_MACOS
    owned_menu_bar_.reset(menu_bar_);
#endif
    window_->show();
    window_->Event_Open();
  }
  void TearDown() override {
    window_.reset();
    fs::remove_all(prefs_);
  }

  // Runs the event loop until the application quits; false when it never does.
  static bool RunUntilQuit(std::function<void()> action) {
    QTimer::singleShot(0, action);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    return QApplication::exec() == 0;
  }

  std::string Settings() const {
    Result<std::string> read = ReadWholeFile(prefs_ / "devezazo.pref");
    return read ? *std::move(read) : "<missing>";
  }

  QAction* Item(const char* name) const { return menu_bar_->findChild<QAction*>(name); }

  NoHostBridge bridge_;
  FakeLookup lookup_;
  SystemClock clock_;
  std::optional<DailyQuota> quota_;
  RecordingMessageBox message_box_;
  RecordingFileOpener file_opener_;
  fs::path prefs_;
  MenuBar1* menu_bar_ = nullptr;
  std::unique_ptr<MenuBar1> owned_menu_bar_;
  std::unique_ptr<Window1> window_;
};

TEST_F(StartedWindowTest, OpensAndSaysTheHostIsNotRunning) {
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(message_box_.texts, (std::vector<std::string>{"InDesignを起動してください。"}));
  EXPECT_EQ(S(window_->st_counter()->text()), "本日はあと100回使用できます。");
  // The content area keeps its size below a menu bar shown in the window.
  EXPECT_EQ(window_->content()->size(), QSize(160, 179));
}

TEST_F(StartedWindowTest, QuitItemClosesTheWindowAndWritesTheSettings) {
  window_->move(222, 111);
  window_->POP1()->setCurrentIndex(8);
  window_->cbalpha()->setChecked(true);
  window_->cbmono()->setChecked(true);
  ASSERT_TRUE(RunUntilQuit([this] { Item("FileQuit")->trigger(); }));
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(Settings(), "222\n111\n8\n0\n1\n0\n1\n");
}

TEST_F(StartedWindowTest, CloseBoxWritesTheSameAndQuits) {
  window_->move(222, 111);
  window_->POP1()->setCurrentIndex(8);
  window_->cbalpha()->setChecked(true);
  window_->cbmono()->setChecked(true);
  ASSERT_TRUE(RunUntilQuit([this] { window_->close(); }));
  EXPECT_EQ(Settings(), "222\n111\n8\n0\n1\n0\n1\n");
}

TEST_F(StartedWindowTest, QuittingWhileHiddenStillWritesTheSettings) {
  window_->move(300, 200);
  window_->cbkana()->setChecked(true);
  window_->hide();
  ASSERT_TRUE(RunUntilQuit([this] { Item("FileQuit")->trigger(); }));
  EXPECT_EQ(Settings(), "300\n200\n0\n1\n0\n0\n0\n");
}

TEST_F(StartedWindowTest, ReadingsItemOpensTheDictionaryMadeIfMissing) {
  Item("FileEditReadings")->trigger();
  EXPECT_EQ(file_opener_.opened, (std::vector<fs::path>{prefs_ / "sorane-readings.tsv"}));
  const Result<std::string> contents = ReadWholeFile(prefs_ / "sorane-readings.tsv");
  ASSERT_TRUE(contents) << contents.description();
  EXPECT_EQ(contents->rfind("# ", 0), 0u);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(StartedWindowTest, EditItemsChangeNothing) {
  window_->cbruby()->setChecked(true);
  window_->POP1()->setCurrentIndex(3);
  window_->SetST1("before", true);
  for (const char* name :
       {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
    SCOPED_TRACE(name);
    Item(name)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(S(window_->ST1()->text()), "before");
    EXPECT_EQ(window_->POP1()->currentIndex(), 3);
    EXPECT_TRUE(window_->cbruby()->isChecked());
    EXPECT_FALSE(window_->cbkana()->isChecked());
    EXPECT_TRUE(window_->isVisible());
  }
  EXPECT_EQ(Settings(), "<missing>");
}

}  // namespace
}  // namespace sorane
