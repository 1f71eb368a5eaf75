#include "app/menu_bar1.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/app.h"
#include "app/app_testing.h"
#include "app/wiring.h"
#include "bridge/idml_testing.h"
#include "lookup/lookup_testing.h"
#include "store/atomic_file.h"
#include "window/document_chooser_testing.h"
#include "window/file_opener_testing.h"
#include "window/message_box_testing.h"
#include "window/window1.h"
#include "window/window1_testing.h"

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

// Turns the menu's actions into plain values in display order. PortableText spells a shortcut the
// same on every platform, so "Ctrl+Q" also matches on macOS, where the native form uses key
// symbols.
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
  // Stops this helper before the loop would index past the shorter list. A fatal assertion returns
  // only from the function it stands in, so the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(actual[i].name, expected[i].name);
    EXPECT_EQ(actual[i].separator, expected[i].separator);
    // A separator row is compared by name and kind only; the empty text and shortcut in its
    // expected row are placeholders.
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
                             {"FileOpen", "開く…", "Ctrl+O", false},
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
  EXPECT_EQ(file->actions()[3]->menuRole(), QAction::QuitRole);
  for (const QAction* action : edit->actions()) {
    EXPECT_TRUE(action->isEnabled());
    EXPECT_NE(action->menuRole(), QAction::QuitRole);
  }
}

using sorane::testing::FakeLookup;
using sorane::testing::Of;
using sorane::testing::PickingChooser;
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
    window_ = MakeWindow();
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

  std::unique_ptr<Window1> MakeWindow() {
    return std::make_unique<Window1>(Window1Deps{
        .lookup = lookup_,
        .quota = *quota_,
        .message_box = message_box_,
        .file_opener = file_opener_,
        .chooser = chooser_,
        .prefs_folder = prefs_,
        .undo_folder = prefs_ / "undo",
        .open_document = [](const fs::path& path,
                            BridgeReport report) { return OpenHostDocument(path, report); },
        .menu_bar = menu_bar_,
        .quit = {},
    });
  }

  // The window of a new run over the same folders.
  void Restart() {
    window_.reset();
    menu_bar_ = new MenuBar1();
#ifdef Q_OS_MACOS
    owned_menu_bar_.reset(menu_bar_);
#endif
    window_ = MakeWindow();
    window_->show();
    window_->Event_Open();
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
  }

  // Runs the event loop until the application quits; false when it never does.
  static bool RunUntilQuit(std::function<void()> action) {
    // The zero timer fires only once exec() is running. Calling the action directly would come too
    // early, because a quit before the event loop starts has no effect.
    QTimer::singleShot(0, action);
    // The watchdog: after five seconds the loop ends with 99, while the toolkit's quit ends it
    // with 0, so the comparison below tells the two apart.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    return QApplication::exec() == 0;
  }

  std::string Settings() const {
    Result<std::string> read = ReadWholeFile(prefs_ / "devezazo.pref");
    return read ? *std::move(read) : "<missing>";
  }

  // Searches by object name through the menus, which are children of the menu bar. An unknown name
  // gives null, so the names must match those MenuBar1 sets.
  QAction* Item(const char* name) const { return menu_bar_->findChild<QAction*>(name); }

  FakeLookup lookup_;
  SystemClock clock_;
  std::optional<DailyQuota> quota_;
  RecordingMessageBox message_box_;
  RecordingFileOpener file_opener_;
  PickingChooser chooser_;
  fs::path prefs_;
  MenuBar1* menu_bar_ = nullptr;
  std::unique_ptr<MenuBar1> owned_menu_bar_;
  // Declared last so that it is destroyed first, before the objects it was built with.
  std::unique_ptr<Window1> window_;
};

// Without a document the window opens, with no box to close, and offers ファイル > 開く….
TEST_F(StartedWindowTest, OpensWithoutADocumentAndOffersToOpenOne) {
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(message_box_.texts.empty());
  EXPECT_EQ(S(Of(*window_).ST1()->text()), kNoDocumentMessage);
  EXPECT_EQ(S(Of(*window_).st_counter()->text()), "本日はあと100回使用できます。");
  EXPECT_EQ(S(window_->windowTitle()), "ふりがなソラネ");
  EXPECT_TRUE(Item("FileOpen")->isVisible() && Item("FileOpen")->isEnabled());
  EXPECT_FALSE(Item("EditUndo")->isEnabled());
  // The content area keeps its size below a menu bar shown in the window.
  EXPECT_EQ(Of(*window_).content()->size(), QSize(160, 179));

  window_->SetST1("before", false);
  QTest::mouseClick(Of(*window_).ruby(), Qt::LeftButton);
  ASSERT_TRUE(Of(*window_).WaitForCommand());
  EXPECT_EQ(S(Of(*window_).ST1()->text()), kNoDocumentMessage);
  EXPECT_TRUE(lookup_.calls.empty());
}

// The way a user goes on Linux: ファイル > 開く…, the button, then 編集 > 元に戻す (Ctrl+Z).
TEST_F(StartedWindowTest, OpenRubyAndUndo) {
  const fs::path document = prefs_ / "story.txt";
  std::ofstream(document) << "漢字\nかな\n";
  lookup_.answers["漢字"] = {{"漢字", "かんじ"}};
  lookup_.answers["かな"] = {{"かな", "かな"}};
  chooser_.pick = document;
  Item("FileOpen")->trigger();
  EXPECT_EQ(S(window_->windowTitle()), "story.txt - ふりがなソラネ");
  ASSERT_NE(Of(*window_).document_label(), nullptr);
  EXPECT_EQ(S(Of(*window_).document_label()->text()), "story.txt");
  EXPECT_EQ(S(Of(*window_).ST1()->text()), "開きました：\nstory.txt");
  EXPECT_FALSE(Item("EditUndo")->isEnabled());

  QTest::mouseClick(Of(*window_).ruby(), Qt::LeftButton);
  ASSERT_TRUE(Of(*window_).WaitForCommand());
  EXPECT_EQ(ReadFile(document), "｜漢字《かんじ》\nかな\n");
  // A click that worked says so.
  EXPECT_EQ(S(Of(*window_).ST1()->text()), RubyDoneText(1, "Ctrl+Z"));
  EXPECT_TRUE(Item("EditUndo")->isEnabled());

  // A second click changes nothing (the ruby is there), and says so; undo still goes back to
  // before the first.
  QTest::mouseClick(Of(*window_).ruby(), Qt::LeftButton);
  ASSERT_TRUE(Of(*window_).WaitForCommand());
  EXPECT_EQ(S(Of(*window_).ST1()->text()), kUnchangedMessage);

  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keySequence(window_.get(), QKeySequence::Undo);
  EXPECT_EQ(ReadFile(document), "漢字\nかな\n");
  EXPECT_EQ(S(Of(*window_).ST1()->text()), kUndoneMessage);
  EXPECT_FALSE(Item("EditUndo")->isEnabled());
  EXPECT_TRUE(message_box_.texts.empty());
  EXPECT_TRUE(message_box_.questions.empty());
}

TEST_F(StartedWindowTest, UndoAsksBeforeItDropsChangesMadeSince) {
  const fs::path document = prefs_ / "story.txt";
  std::ofstream(document) << "漢字\n";
  lookup_.answers["漢字"] = {{"漢字", "かんじ"}};
  window_->OpenDocumentFile(document);
  QTest::mouseClick(Of(*window_).ruby(), Qt::LeftButton);
  ASSERT_TRUE(Of(*window_).WaitForCommand());
  std::ofstream(document, std::ios::app) << "書き足した行\n";

  message_box_.answer = false;
  Item("EditUndo")->trigger();
  EXPECT_EQ(message_box_.questions, std::vector<std::string>{kChangedSinceQuestion});
  EXPECT_EQ(ReadFile(document), "｜漢字《かんじ》\n書き足した行\n");
  EXPECT_TRUE(Item("EditUndo")->isEnabled());

  message_box_.answer = true;
  Item("EditUndo")->trigger();
  EXPECT_EQ(ReadFile(document), "漢字\n");
  EXPECT_EQ(S(Of(*window_).ST1()->text()), kUndoneMessage);
}

// Undo works on the file, whatever the bridge: a package comes back byte for byte.
TEST_F(StartedWindowTest, UndoPutsAPackageBackByteForByte) {
  const fs::path package = prefs_ / "book.idml";
  const std::string story = TestStoryXml(
      "u1", "<ParagraphStyleRange><CharacterStyleRange><Content>漢字</Content>"
            "</CharacterStyleRange></ParagraphStyleRange>");
  const std::string original = MakeTestPackage({{"u1", story}});
  std::ofstream(package, std::ios::binary) << original;
  lookup_.answers["漢字"] = {{"漢字", "かんじ"}};
  window_->OpenDocumentFile(package);
  QTest::mouseClick(Of(*window_).ruby(), Qt::LeftButton);
  ASSERT_TRUE(Of(*window_).WaitForCommand());
  ASSERT_NE(ReadFile(package), original);
  EXPECT_EQ(S(Of(*window_).ST1()->text()), RubyDoneText(1, "Ctrl+Z"));
  Item("EditUndo")->trigger();
  EXPECT_EQ(ReadFile(package), original);
  EXPECT_EQ(S(Of(*window_).ST1()->text()), kUndoneMessage);
}

// The tool ends between the command and the undo: the next run opens the document and still
// undoes the command.
TEST_F(StartedWindowTest, UndoOutlivesTheRun) {
  const fs::path document = prefs_ / "story.txt";
  std::ofstream(document) << "漢字\n";
  lookup_.answers["漢字"] = {{"漢字", "かんじ"}};
  window_->OpenDocumentFile(document);
  QTest::mouseClick(Of(*window_).ruby(), Qt::LeftButton);
  ASSERT_TRUE(Of(*window_).WaitForCommand());
  ASSERT_EQ(ReadFile(document), "｜漢字《かんじ》\n");
  Restart();
  window_->OpenDocumentFile(document);
  EXPECT_TRUE(Item("EditUndo")->isEnabled());
  Item("EditUndo")->trigger();
  EXPECT_EQ(ReadFile(document), "漢字\n");
}

// A file that cannot be a document says why, and the document open before stays open.
TEST_F(StartedWindowTest, AFileThatCannotBeOpenedSaysWhy) {
  const fs::path document = prefs_ / "story.txt";
  std::ofstream(document) << "漢字\n";
  window_->OpenDocumentFile(document);
  const fs::path shift_jis = prefs_ / "sjis.txt";
  std::ofstream(shift_jis, std::ios::binary) << "\x8a\xbf\x8e\x9a\n";
  chooser_.pick = shift_jis;
  Item("FileOpen")->trigger();
  ASSERT_EQ(message_box_.texts.size(), 1u);
  EXPECT_EQ(message_box_.texts[0].rfind(std::string(kCannotOpenMessage) + "\n", 0), 0u);
  EXPECT_NE(message_box_.texts[0].find("not UTF-8"), std::string::npos) << message_box_.texts[0];
  EXPECT_EQ(Of(*window_).document(), document);
  // Cancelling the dialog changes nothing either; it starts in the open document's folder.
  chooser_.pick.reset();
  Item("FileOpen")->trigger();
  EXPECT_EQ(Of(*window_).document(), document);
  EXPECT_EQ(chooser_.folders.back(), prefs_);
}

TEST_F(StartedWindowTest, QuitItemClosesTheWindowAndWritesTheSettings) {
  window_->move(222, 111);
  Of(*window_).POP1()->setCurrentIndex(8);
  Of(*window_).cbalpha()->setChecked(true);
  Of(*window_).cbmono()->setChecked(true);
  ASSERT_TRUE(RunUntilQuit([this] { Item("FileQuit")->trigger(); }));
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(Settings(), "222\n111\n8\n0\n1\n0\n1\n");
}

TEST_F(StartedWindowTest, CloseBoxWritesTheSameAndQuits) {
  window_->move(222, 111);
  Of(*window_).POP1()->setCurrentIndex(8);
  Of(*window_).cbalpha()->setChecked(true);
  Of(*window_).cbmono()->setChecked(true);
  ASSERT_TRUE(RunUntilQuit([this] { window_->close(); }));
  EXPECT_EQ(Settings(), "222\n111\n8\n0\n1\n0\n1\n");
}

TEST_F(StartedWindowTest, QuittingWhileHiddenStillWritesTheSettings) {
  window_->move(300, 200);
  Of(*window_).cbkana()->setChecked(true);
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
  Of(*window_).cbruby()->setChecked(true);
  Of(*window_).POP1()->setCurrentIndex(3);
  window_->SetST1("before", true);
  for (const char* name :
       {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
    SCOPED_TRACE(name);
    Item(name)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(S(Of(*window_).ST1()->text()), "before");
    EXPECT_EQ(Of(*window_).POP1()->currentIndex(), 3);
    EXPECT_TRUE(Of(*window_).cbruby()->isChecked());
    EXPECT_FALSE(Of(*window_).cbkana()->isChecked());
    EXPECT_TRUE(window_->isVisible());
  }
  EXPECT_EQ(Settings(), "<missing>");
}

}  // namespace
}  // namespace sorane
