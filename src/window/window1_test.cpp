#include "window/window1.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <optional>
#include <vector>

#include "bridge/bridge_testing.h"
#include "lookup/lookup_testing.h"
#include "store/atomic_file.h"
#include "store/clock_testing.h"
#include "store/full_disk_testing.h"
#include "window/application_testing.h"
#include "window/document_chooser_testing.h"
#include "window/file_opener_testing.h"
#include "window/help_texts.h"
#include "window/message_box_testing.h"
#include "window/window1_testing.h"

// The QApplication of a test binary lives until the process ends, and fontconfig's caches
// with it; LeakSanitizer would report them as leaks of this binary.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace sorane {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::system_clock;

using sorane::testing::EnsureApplication;

// UTF-8 bytes, so that the result compares directly with the string literals below and prints
// readably when a comparison fails.
std::string S(const QString& text) { return text.toStdString(); }

using sorane::testing::FakeBridge;
using sorane::testing::FakeLookup;
using sorane::testing::FixedClock;
using sorane::testing::LocalNoon;
using sorane::testing::Of;
using sorane::testing::PickingChooser;
using sorane::testing::RecordingFileOpener;
using sorane::testing::RecordingMessageBox;

std::string ReadFile(const fs::path& path) {
  Result<std::string> read = ReadWholeFile(path);
  return read ? *std::move(read) : "<missing>";
}

class Window1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs the application object before the first widget is made.
    EnsureApplication();
    // Noon leaves room on both sides of the day: 24 hours earlier is still yesterday even when a
    // clock change moves it by an hour. WriteCounter's callers build their times from the same
    // LocalNoon().
    clock_.now = LocalNoon();
    // The process number keeps test runs side by side apart, the test name keeps the tests of one
    // run apart.
    prefs_ = fs::path(::testing::TempDir()) /
             ("window1_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of this name, and its files would be taken for
    // settings and counts.
    fs::remove_all(prefs_);
    fs::create_directories(prefs_);
  }
  void TearDown() override {
    // The window goes while the objects it refers to and its folder still exist.
    window_.reset();
    fs::remove_all(prefs_);
  }

  // A new window with a new lookup and count over the preferences folder as it is now.
  Window1& MakeWindow() {
    window_.reset();
    quota_.emplace(prefs_ / DailyQuota::kFileName, clock_);
    // Every text reads as one word 漢字/かんじ.
    lookup_.emplace([this] { quota_->CountRequest(); });
    lookup_->answers["漢字"] = {{"漢字", "かんじ"}};
    window_ = std::make_unique<Window1>(Window1Deps{
        .lookup = *lookup_,
        .quota = *quota_,
        .message_box = message_box_,
        .file_opener = file_opener_,
        .chooser = chooser_,
        .prefs_folder = prefs_,
        .undo_folder = prefs_ / "undo",
        .application = &bridge_,
        .quit = [this] { ++quit_calls_; },
    });
    return *window_;
  }

  // The file holds the bare number; the day it belongs to is told by its modification time. The
  // same "37\n" counts as 37 when stamped today and as 0 when stamped yesterday.
  void WriteCounter(const std::string& contents, system_clock::time_point when) {
    const fs::path file = prefs_ / DailyQuota::kFileName;
    // The temporary stream is flushed and closed at the end of this statement. That must happen
    // before utimes, since a later write would set the time back to now.
    std::ofstream(file) << contents;
    const std::time_t t = system_clock::to_time_t(when);
    // Access time first, modification time second, both in whole seconds.
    const timeval times[2] = {{t, 0}, {t, 0}};
    // A failed ASSERT leaves this helper but not the test that called it; the test is marked as
    // failed and goes on.
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
  }

  static void Enter(QWidget* widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &event);
  }
  static void Leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
  }
  static QColor HelpColour(Window1& window) {
    return Of(window).ST1()->palette().color(QPalette::WindowText);
  }

  FakeBridge bridge_;
  RecordingMessageBox message_box_;
  RecordingFileOpener file_opener_;
  PickingChooser chooser_;
  FixedClock clock_;
  fs::path prefs_;
  std::optional<DailyQuota> quota_;
  std::optional<FakeLookup> lookup_;
  // Runs on through all windows of a test; a test that loops over several windows sets it back
  // itself.
  int quit_calls_ = 0;
  // Declared last and so destroyed first, ahead of the objects it refers to.
  std::unique_ptr<Window1> window_;
};

// ---- window attributes and controls

TEST_F(Window1Test, WindowAttributes) {
  Window1& window = MakeWindow();
  EXPECT_EQ(S(window.windowTitle()), "InDesignふりがなソラネ");
  EXPECT_EQ(Of(window).content()->size(), QSize(160, 179));
  EXPECT_EQ(Of(window).content()->minimumSize(), QSize(64, 64));
  EXPECT_EQ(Of(window).content()->maximumSize(), QSize(32000, 32000));

  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

  EXPECT_EQ(Of(window).Timer1()->interval(), 1000);
  EXPECT_TRUE(Of(window).Timer1()->isActive());
  EXPECT_FALSE(Of(window).Timer1()->isSingleShot());
}

// One expected control: its objectName, the class it must inherit from, its place in the content
// area, and its text, which for the popup is the selected item.
struct ControlCase {
  const char* name;
  const char* kind;
  QRect geometry;
  const char* text;
};

// In creation order, which is also the stacking order, and not in order from top to bottom: cbmono
// sits at y 88 but comes last. ST1 covers y 134 to 174 and st_counter y 161 to 173, so the counter
// must come after ST1 to be drawn over it.
const ControlCase kControls[] = {
    {"ruby", "QPushButton", QRect(5, 109, 149, 20), "ルビをふる"},
    {"POP1", "QComboBox", QRect(78, 5, 76, 20), "全ルビ"},
    {"ST2", "QLabel", QRect(3, 10, 73, 13), "ルビをふる漢字"},
    {"ST1", "QLabel", QRect(5, 134, 148, 41),
     "InDesignのテキストを選択してボタンをクリックYahoo APIを使用しています。"},
    {"cbkana", "QCheckBox", QRect(6, 27, 132, 20), "カタカナにもルビ"},
    {"cbalpha", "QCheckBox", QRect(6, 47, 140, 20), "アルファベットにもルビ"},
    {"cbruby", "QCheckBox", QRect(6, 67, 140, 20), "ルビを上書き"},
    {"st_counter", "QLabel", QRect(5, 161, 148, 13), ""},
    {"cbmono", "QCheckBox", QRect(6, 88, 140, 20), "できればモノルビ"},
};

// QAbstractButton covers both the push button and the check boxes. The "?" for any other class
// equals no text in kControls, so an unexpected control fails the comparison.
std::string ControlText(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return S(button->text());
  if (auto* label = qobject_cast<QLabel*>(control)) return S(label->text());
  if (auto* popup = qobject_cast<QComboBox*>(control)) return S(popup->currentText());
  return "?";
}

TEST_F(Window1Test, ControlsInCreationOrderWithDesignValues) {
  Window1& window = MakeWindow();
  std::vector<QWidget*> children;
  for (QObject* child : Of(window).content()->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) children.push_back(widget);
  }
  ASSERT_EQ(children.size(), std::size(kControls));
  for (size_t i = 0; i < children.size(); ++i) {
    const ControlCase& c = kControls[i];
    SCOPED_TRACE(c.name);
    QWidget* control = children[i];
    EXPECT_EQ(S(control->objectName()), c.name);
    EXPECT_TRUE(control->inherits(c.kind));
    EXPECT_EQ(control->geometry(), c.geometry);
    EXPECT_EQ(ControlText(control), c.text);
    EXPECT_EQ(control->font().pixelSize(), 10);
    EXPECT_EQ(control->font().family(), QApplication::font().family());
    EXPECT_FALSE(control->font().bold() || control->font().italic() || control->font().underline());
    EXPECT_EQ(control->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
      EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_TRUE(label->autoFillBackground());
    }
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
      EXPECT_FALSE(box->isChecked());
    }
  }
  EXPECT_FALSE(Of(window).ST2()->wordWrap());
  EXPECT_TRUE(Of(window).ST1()->wordWrap());
  EXPECT_TRUE(Of(window).st_counter()->wordWrap());
}

TEST_F(Window1Test, GradePopupHasNineFullWidthItems) {
  Window1& window = MakeWindow();
  const std::vector<std::string> expected = {"全ルビ",     "小１レベル", "小２レベル",
                                             "小３レベル", "小４レベル", "小５レベル",
                                             "小６レベル", "中学生以上", "一般"};
  ASSERT_EQ(Of(window).POP1()->count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(S(Of(window).POP1()->itemText(i)), expected[size_t(i)]);
  EXPECT_EQ(Of(window).POP1()->currentIndex(), 0);
  // "１" is the full-width digit one, U+FF11.
  EXPECT_EQ(Of(window).POP1()->itemText(1).at(1).unicode(), 0xFF11);
}

TEST_F(Window1Test, FocusTabOrderAndStacking) {
  Window1& window = MakeWindow();
  EXPECT_EQ(Of(window).ruby()->focusPolicy(), Qt::NoFocus);
  std::vector<std::string> order;
  QWidget* widget = Of(window).POP1();
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && Of(window).content()->isAncestorOf(widget)) {
      order.push_back(S(widget->objectName()));
    }
    widget = widget->nextInFocusChain();
  } while (widget != Of(window).POP1());
  EXPECT_EQ(order, (std::vector<std::string>{"POP1", "cbkana", "cbalpha", "cbruby", "cbmono"}));

  // st_counter lies over ST1's bottom strip and is drawn above it.
  EXPECT_TRUE(Of(window).ST1()->geometry().contains(Of(window).st_counter()->geometry()));
  const QObjectList& children = Of(window).content()->children();
  EXPECT_GT(children.indexOf(Of(window).st_counter()), children.indexOf(Of(window).ST1()));
  window.show();
  EXPECT_EQ(Of(window).content()->childAt(10, 165), Of(window).st_counter());
  EXPECT_EQ(Of(window).content()->childAt(10, 140), Of(window).ST1());
}

TEST_F(Window1Test, HelpLinesThirdLineNeverShowsAroundTheCounter) {
  Window1& window = MakeWindow();
  window.show();
  window.Setlimittext();
  // The help line's area with st_counter over its bottom strip, as drawn for `text`.
  auto picture = [&](const char* text) {
    window.SetST1(text, false);
    return Of(window).content()->grab(Of(window).ST1()->geometry()).toImage();
  };
  const QImage one = picture("あいうえおかきくけこ");
  const QImage two = picture("あいうえおかきくけこ\nさしすせそたちつてと");
  const QImage three = picture("あいうえおかきくけこ\nさしすせそたちつてと\nなにぬねのはひふへほ");
  EXPECT_NE(one, two);
  EXPECT_EQ(two, three);
}

TEST_F(Window1Test, ResizingMovesNoControl) {
  Window1& window = MakeWindow();
  window.show();
  for (const QSize size : {QSize(10, 10), QSize(64, 64), QSize(600, 500)}) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    window.layout()->activate();
    for (size_t i = 0; i < std::size(kControls); ++i) {
      QWidget* control = Of(window).content()->findChild<QWidget*>(kControls[i].name);
      EXPECT_EQ(control->geometry(), kControls[i].geometry) << kControls[i].name;
    }
  }
  window.resize(10, 10);
  window.layout()->activate();
  EXPECT_EQ(Of(window).content()->size(), QSize(64, 64));
}

// ---- hover help and the help line

TEST_F(Window1Test, HoverHelpPerControl) {
  Window1& window = MakeWindow();
  const struct {
    QWidget* control;
    const char* text;
  } cases[] = {
      {Of(window).ruby(), "InDesignの選択ボックスか選択範囲の文字にふりがなをつけます。"},
      {Of(window).POP1(), "すべての漢字にふりがなをつけます。"},
      {Of(window).ST2(), "ふりがなをつけるレベルを指定します。"},
      {Of(window).cbkana(), "カタカナにルビをふります。モノルビになります"},
      {Of(window).cbalpha(),
       "アルファベットにルビをふります。「A」なら「エー」です。モノルビになります"},
      {Of(window).cbruby(),
       "ルビを上書きします。チェックをはずすとすでにルビがある場合は上書きしません。"},
      {Of(window).cbmono(),
       "YahooAPIのカウントを2回消費しますが、単漢字でも調べてできればモノルビにします。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(S(c.control->objectName()));
    // A red status first: the hover text replaces it and is black.
    window.SetST1("status", true);
    Enter(c.control);
    EXPECT_EQ(S(Of(window).ST1()->text()), c.text);
    EXPECT_EQ(HelpColour(window), QColor(0, 0, 0));
    // Leaving restores nothing.
    Leave(c.control);
    EXPECT_EQ(S(Of(window).ST1()->text()), c.text);
  }
  EXPECT_EQ(S(Of(window).st_counter()->text()), "");

  // The help line and the counter line have no hover help of their own.
  window.SetST1("unchanged", false);
  Enter(Of(window).ST1());
  Enter(Of(window).st_counter());
  EXPECT_EQ(S(Of(window).ST1()->text()), "unchanged");
}

TEST_F(Window1Test, GradeHoverFollowsTheSelectedIndex) {
  Window1& window = MakeWindow();
  for (int index = 0; index < 9; ++index) {
    SCOPED_TRACE(index);
    Of(window).POP1()->setCurrentIndex(index);
    Enter(Of(window).POP1());
    EXPECT_EQ(
        S(Of(window).ST1()->text()),
        WindowTextsFor(HostKind::kApplication, ServiceKind::kRemote).grade_help[size_t(index)]);
  }
  // The exact texts with the irregular ones spelt out: "ふりがを", the full-width tilde and the
  // full-width brackets and colon.
  Of(window).POP1()->setCurrentIndex(3);
  Enter(Of(window).POP1());
  EXPECT_EQ(S(Of(window).ST1()->text()),
            "小学3年生向け。1～2年生で習う漢字にはふりがを付けません。");
  EXPECT_EQ(Of(window).ST1()->text().at(9).unicode(), 0xFF5E);
  Of(window).POP1()->setCurrentIndex(1);
  Enter(Of(window).POP1());
  EXPECT_EQ(S(Of(window).ST1()->text()),
            "小学1年生向け。漢字（注2）にふりがなを付けます。注2：JIS X 0208が定める漢字");

  // Choosing another grade changes nothing until the pointer enters the popup again.
  Of(window).POP1()->setCurrentIndex(8);
  EXPECT_EQ(S(Of(window).ST1()->text()),
            "小学1年生向け。漢字（注2）にふりがなを付けます。注2：JIS X 0208が定める漢字");
  Enter(Of(window).POP1());
  EXPECT_EQ(S(Of(window).ST1()->text()), "一般向け。常用漢字にはふりがなを付けません。");

  // No item selected: the help line stays.
  Of(window).POP1()->setCurrentIndex(-1);
  Enter(Of(window).POP1());
  EXPECT_EQ(S(Of(window).ST1()->text()), "一般向け。常用漢字にはふりがなを付けません。");
}

// Records what ST1 shows each time it is painted.
class PaintProbe : public QObject {
 public:
  // A filter sees the event before the label does, so this records the text and colour that are
  // about to be drawn. Returning false lets the painting go ahead.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // Holds only because the probe is installed on a label.
      auto* label = static_cast<QLabel*>(watched);
      paints.push_back({S(label->text()), label->palette().color(QPalette::WindowText)});
    }
    return false;
  }
  std::vector<std::pair<std::string, QColor>> paints;
};

TEST_F(Window1Test, SetST1ColoursThenWritesThenRepaintsAtOnce) {
  Window1& window = MakeWindow();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  PaintProbe probe;
  Of(window).ST1()->installEventFilter(&probe);

  window.SetST1("ルビデータダウンロードエラーです。", true);
  // Painted inside the call, without the event loop, in red.
  ASSERT_EQ(probe.paints.size(), 1u);
  EXPECT_EQ(probe.paints[0].first, "ルビデータダウンロードエラーです。");
  EXPECT_EQ(probe.paints[0].second, QColor(255, 0, 0));

  window.SetST1("InDesignでテキストを選択して下さい。", false);
  ASSERT_EQ(probe.paints.size(), 2u);
  EXPECT_EQ(probe.paints[1].first, "InDesignでテキストを選択して下さい。");
  EXPECT_EQ(probe.paints[1].second, QColor(0, 0, 0));

  window.SetST1("", false);
  EXPECT_EQ(S(Of(window).ST1()->text()), "");
  Of(window).ST1()->removeEventFilter(&probe);
}

// The help line shows two whole lines; a longer text (some of the tool's first ones) is whole in
// its tooltip.
TEST_F(Window1Test, ALongerHelpTextIsWholeInTheTooltip) {
  Window1& window = MakeWindow();
  window.show();
  EXPECT_EQ(S(Of(window).ST1()->toolTip()), kStartText);
  window.SetST1("", false);
  EXPECT_EQ(S(Of(window).ST1()->toolTip()), "");
  window.SetST1(kStartText, false);
  EXPECT_EQ(S(Of(window).ST1()->toolTip()), kStartText);
  window.SetST1("ルビデータダウンロードエラーです。", true);
  EXPECT_EQ(S(Of(window).ST1()->toolTip()), "");
}

// ---- the ruby button

TEST_F(Window1Test, ClickRunsTheCommandWithTheControlsStates) {
  Window1& window = MakeWindow();
  window.Event_Open();
  Of(window).POP1()->setCurrentIndex(4);
  Of(window).cbruby()->setChecked(true);
  Of(window).cbmono()->setChecked(true);
  window.show();
  QTest::mouseClick(Of(window).ruby(), Qt::LeftButton);
  ASSERT_TRUE(Of(window).WaitForCommand());

  EXPECT_EQ(lookup_->calls, (std::vector<std::string>{"Lookup 漢字 [4] mono"}));
  ASSERT_EQ(bridge_.setruby_calls.size(), 1u);
  EXPECT_EQ(bridge_.setruby_calls[0].item, 1);
  EXPECT_EQ(bridge_.setruby_calls[0].start, "1,");
  EXPECT_EQ(bridge_.setruby_calls[0].end, "2,");
  EXPECT_EQ(bridge_.setruby_calls[0].reading, "かんじ,");
  EXPECT_EQ(bridge_.setruby_calls[0].overwrite, "1");
  EXPECT_EQ(S(Of(window).ST1()->text()), kStartText);
  // Two requests, saved at the end of a command that ended "OK".
  EXPECT_EQ(window.gMyCounter_num(), 2);
  EXPECT_EQ(ReadFile(prefs_ / "devezazocounter.pref"), "2\n");
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと98回使用できます。");
  EXPECT_TRUE(message_box_.texts.empty());
}

TEST_F(Window1Test, NothingSelectedAsksForASelection) {
  Window1& window = MakeWindow();
  bridge_.select_class = 0;
  Of(window).Click();
  EXPECT_EQ(S(Of(window).ST1()->text()), "InDesignでテキストを選択して下さい。");
  EXPECT_EQ(HelpColour(window), QColor(0, 0, 0));
  EXPECT_TRUE(lookup_->calls.empty());
}

TEST_F(Window1Test, BridgeFailureDuringTheCommandIsShownNotFatal) {
  Window1& window = MakeWindow();
  bridge_.select_class_fails = true;
  Of(window).Click();
  EXPECT_EQ(message_box_.texts, (std::vector<std::string>{"the document cannot be read"}));
  EXPECT_TRUE(bridge_.setruby_calls.empty());
}

// ---- the user's reading dictionary

TEST_F(Window1Test, EachClickReadsTheDictionaryAfreshAndNamesItsBadLines) {
  Window1& window = MakeWindow();
  window.Event_Open();
  Of(window).Click();
  EXPECT_EQ(lookup_->calls.back(), "Lookup 漢字 []");  // no dictionary yet

  std::ofstream(Of(window).readings_file()) << "葉蔵\tようぞう\nそら\tそら\n日本 にほん\n";
  Of(window).Click();
  EXPECT_EQ(lookup_->calls.back(), "Lookup 漢字 [] readings");
  EXPECT_EQ(S(Of(window).ST1()->text()), "読みの辞書2行目：表記に漢字がありません（ほか1行）");
  EXPECT_EQ(HelpColour(window), QColor(255, 0, 0));

  // Mended, it applies at the next click without a word.
  std::ofstream(Of(window).readings_file()) << "葉蔵\tようぞう\n";
  Of(window).Click();
  EXPECT_EQ(S(Of(window).ST1()->text()), kStartText);

  // The command's own messages stay.
  std::ofstream(Of(window).readings_file()) << "そら\tそら\n";
  bridge_.select_class = 0;
  Of(window).Click();
  EXPECT_EQ(S(Of(window).ST1()->text()), kSelectTextMessage);
}

TEST_F(Window1Test, AFifoInTheDictionarysPlaceNeverHoldsTheWindow) {
  Window1& window = MakeWindow();
  ASSERT_EQ(::mkfifo(Of(window).readings_file().c_str(), 0600), 0);
  Of(window).Click();  // would wait for a writer for ever
  EXPECT_EQ(lookup_->calls.back(), "Lookup 漢字 []");
  EXPECT_EQ(S(Of(window).ST1()->text()), kReadingsCannotReadMessage);
  window.EditReadings();
  EXPECT_EQ(S(Of(window).ST1()->text()), kReadingsCannotReadMessage);
}

TEST_F(Window1Test, EditReadingsCreatesTheFileThenAsksTheSystemToOpenIt) {
  Window1& window = MakeWindow();
  window.SetST1("before", false);
  window.EditReadings();
  EXPECT_EQ(file_opener_.opened, (std::vector<fs::path>{prefs_ / "sorane-readings.tsv"}));
  EXPECT_EQ(ReadFile(prefs_ / "sorane-readings.tsv"), UserReadingsFileHeader());
  EXPECT_EQ(S(Of(window).ST1()->text()), "before");

  // An existing file is opened as it is, and its bad lines are named.
  std::ofstream(Of(window).readings_file()) << "# mine\n日本\tにほん\tに+っぽん\n";
  window.EditReadings();
  EXPECT_EQ(file_opener_.opened.size(), 2u);
  EXPECT_EQ(ReadFile(prefs_ / "sorane-readings.tsv"), "# mine\n日本\tにほん\tに+っぽん\n");
  EXPECT_EQ(S(Of(window).ST1()->text()), "読みの辞書2行目：区切りが読みと合わない");
  EXPECT_EQ(HelpColour(window), QColor(255, 0, 0));
}

TEST_F(Window1Test, EditReadingsSaysWhatWentWrong) {
  Window1& window = MakeWindow();
  file_opener_.result = false;
  window.EditReadings();
  EXPECT_EQ(S(Of(window).ST1()->text()), kReadingsCannotOpenMessage);
  EXPECT_EQ(HelpColour(window), QColor(255, 0, 0));

  fs::remove(Of(window).readings_file());
  file_opener_.opened.clear();
  {
    const testing::FullDisk full;
    window.EditReadings();
  }
  EXPECT_EQ(S(Of(window).ST1()->text()), kReadingsCannotCreateMessage);
  EXPECT_TRUE(file_opener_.opened.empty());
  EXPECT_FALSE(fs::exists(Of(window).readings_file()));
}

// ---- the front-application watcher

TEST_F(Window1Test, WatcherShowsOnlyForTheTwoWholeNames) {
  Window1& window = MakeWindow();
  // The front application's name must match as a whole and in the same case: a longer name, a
  // trailing space, lower case and an empty name all hide the window.
  const struct {
    const char* front;
    bool visible;
  } cases[] = {
      {"InDesign", true},  {"InDesignふりがなソラネ", true}, {"Finder", false},
      {"", false},         {"Adobe InDesign 2024", false},   {"InDesign ", false},
      {"indesign", false},
  };
  // Both starting states, since from one alone a tick that changes nothing could pass for one that
  // shows or hides.
  for (const bool visible_before : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.front) + (visible_before ? " (was visible)" : " (was hidden)"));
      window.setVisible(visible_before);
      bridge_.front = c.front;
      window.Timer1_Action();
      EXPECT_EQ(window.isVisible(), c.visible);
    }
  }
}

TEST_F(Window1Test, WatcherKeepsVisibilityWhenTheBridgeFails) {
  Window1& window = MakeWindow();
  bridge_.front_fails = true;
  // Both states again: a failure that counted as "in front" or as "not in front" would fail one of
  // them.
  for (const bool visible : {true, false}) {
    window.setVisible(visible);
    window.Timer1_Action();
    EXPECT_EQ(window.isVisible(), visible);
  }
}

TEST_F(Window1Test, TimerHidesAndShowsAtTheSamePlaceWithStateKept) {
  Window1& window = MakeWindow();
  window.show();
  window.move(200, 150);
  const QPoint place = window.pos();
  Of(window).cbkana()->setChecked(true);
  window.SetST1("kept", true);

  bridge_.front = "Finder";
  for (int i = 0; i < 40 && window.isVisible(); ++i) QTest::qWait(100);
  EXPECT_FALSE(window.isVisible());

  bridge_.front = "InDesign";
  for (int i = 0; i < 40 && !window.isVisible(); ++i) QTest::qWait(100);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.pos(), place);
  EXPECT_TRUE(Of(window).cbkana()->isChecked());
  EXPECT_EQ(S(Of(window).ST1()->text()), "kept");
}

// ---- opening: counter, settings, activate, remaining uses

TEST_F(Window1Test, OpenAppliesTheSettingsFile) {
  std::ofstream(prefs_ / "devezazo.pref") << "300\n25\n4\n1\n0\n1\n0\n";
  Window1& window = MakeWindow();
  window.show();
  window.Event_Open();
  EXPECT_EQ(window.pos(), QPoint(300, 40));
  EXPECT_EQ(S(Of(window).POP1()->currentText()), "小４レベル");
  EXPECT_TRUE(Of(window).cbkana()->isChecked());
  EXPECT_FALSE(Of(window).cbalpha()->isChecked());
  EXPECT_TRUE(Of(window).cbruby()->isChecked());
  EXPECT_FALSE(Of(window).cbmono()->isChecked());
}

TEST_F(Window1Test, OptionsOnlyEverSwitchOn) {
  Window1& window = MakeWindow();
  Of(window).cbalpha()->setChecked(true);
  Of(window).ApplySettings(WindowSettings{.left = 50, .top = 60, .grade = 2, .kana = true});
  EXPECT_TRUE(Of(window).cbkana()->isChecked());
  EXPECT_TRUE(Of(window).cbalpha()->isChecked());
  EXPECT_EQ(Of(window).POP1()->currentIndex(), 2);
}

TEST_F(Window1Test, OpenWithoutFilesKeepsTheDefaults) {
  Window1& window = MakeWindow();
  window.show();
  const QPoint place = window.pos();
  window.Event_Open();
  EXPECT_EQ(window.pos(), place);
  EXPECT_EQ(Of(window).POP1()->currentIndex(), 0);
  for (QCheckBox* box :
       {Of(window).cbkana(), Of(window).cbalpha(), Of(window).cbruby(), Of(window).cbmono()}) {
    EXPECT_FALSE(box->isChecked());
  }
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと100回使用できます。");
  EXPECT_EQ(bridge_.activate_calls, 1);
  EXPECT_TRUE(message_box_.texts.empty());
}

// FIFOs in place of both files: the window neither waits at its start for a writer nor at its
// end for a reader. The files read as missing, and the close still quits.
TEST_F(Window1Test, FifosInPlaceOfTheFilesNeverHoldTheWindow) {
  ASSERT_EQ(::mkfifo((prefs_ / "devezazo.pref").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((prefs_ / "devezazocounter.pref").c_str(), 0600), 0);
  Window1& window = MakeWindow();
  window.show();
  window.Event_Open();
  EXPECT_EQ(Of(window).POP1()->currentIndex(), 0);
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと100回使用できます。");
  Of(window).Click();
  window.close();
  EXPECT_EQ(quit_calls_, 1);
  EXPECT_TRUE(fs::is_fifo(prefs_ / "devezazo.pref"));
  EXPECT_TRUE(fs::is_fifo(prefs_ / "devezazocounter.pref"));
}

TEST_F(Window1Test, CounterFileOfTodayAndOfAnotherDay) {
  const struct {
    const char* name;
    const char* contents;
    system_clock::time_point written;
    const char* shown;
  } cases[] = {
      {"today", "37\n", LocalNoon(), "本日はあと63回使用できます。"},
      {"yesterday", "37\n", LocalNoon() - hours(24), "本日はあと100回使用できます。"},
      {"a month ago", "37\n", LocalNoon() - hours(24 * 30), "本日はあと100回使用できます。"},
      {"exactly the limit", "100\n", LocalNoon(), "本日はあと0回使用できます。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCounter(c.contents, c.written);
    Window1& window = MakeWindow();
    window.Event_Open();
    EXPECT_EQ(S(Of(window).st_counter()->text()), c.shown);
    // Another day's file stays as it is until the next save.
    EXPECT_EQ(ReadFile(prefs_ / "devezazocounter.pref"), c.contents);
  }
}

// A run may begin at the limit, but it stops at the first item whose requests would begin over
// it, as the gate at the start does; the remaining uses never show below zero.
TEST_F(Window1Test, CountAtTheLimitStopsTheRunAtTheQuota) {
  WriteCounter("100\n", LocalNoon());
  bridge_.select_class = 3;
  bridge_.contents = {"漢字", "漢字", "漢字"};
  Window1& window = MakeWindow();
  window.Event_Open();
  Of(window).cbmono()->setChecked(true);
  Of(window).Click();
  EXPECT_EQ(window.gMyCounter_num(), 102);
  EXPECT_EQ(bridge_.setruby_calls.size(), 1u);
  EXPECT_EQ(S(Of(window).ST1()->text()),
            "ルビ作成のテキストフレーム数が1日の規定に達しました。また明日ご利用下さい。");
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと0回使用できます。");
  EXPECT_EQ(ReadFile(prefs_ / "devezazocounter.pref"), "100\n");

  lookup_->calls.clear();
  Of(window).Click();
  EXPECT_EQ(S(Of(window).ST1()->text()),
            "ルビ作成のテキストフレーム数が1日の規定に達しました。また明日ご利用下さい。");
  EXPECT_EQ(HelpColour(window), QColor(255, 0, 0));
  EXPECT_TRUE(lookup_->calls.empty());
}

TEST_F(Window1Test, FailedLookupGrowsTheCountButSavesNothing) {
  WriteCounter("37\n", LocalNoon());
  Window1& window = MakeWindow();
  window.Event_Open();
  lookup_->statuses = {RequestStatus::kError};
  Of(window).Click();
  EXPECT_EQ(S(Of(window).ST1()->text()), "ルビデータダウンロードエラーです。");
  EXPECT_EQ(window.gMyCounter_num(), 38);
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと63回使用できます。");
  EXPECT_EQ(ReadFile(prefs_ / "devezazocounter.pref"), "37\n");
}

TEST_F(Window1Test, FailedCounterSaveKeepsTheToolAndTheCount) {
  prefs_ /= "missing";  // a folder that does not exist: every write fails
  Window1& window = MakeWindow();
  window.Event_Open();
  Of(window).Click();
  EXPECT_EQ(window.gMyCounter_num(), 1);
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと99回使用できます。");
  EXPECT_EQ(ReadFile(prefs_ / "devezazocounter.pref"), "<missing>");
  // Said in the help line, in red, in place of the starting text.
  EXPECT_EQ(S(Of(window).ST1()->text()), kCounterCannotSaveMessage);
  EXPECT_EQ(HelpColour(window), QColor(255, 0, 0));
}

TEST_F(Window1Test, OpenRunsItsStepsInOrder) {
  WriteCounter("37\n", LocalNoon());
  std::ofstream(prefs_ / "devezazo.pref") << "300\n250\n6\n0\n1\n0\n0\n";
  bridge_.activate_result = false;
  Window1& window = MakeWindow();
  window.show();
  std::vector<std::string> seen;
  bridge_.on_activate = [&] {
    seen.push_back("activate: count=" + std::to_string(window.gMyCounter_num()) +
                   " grade=" + std::to_string(Of(window).POP1()->currentIndex()) +
                   " x=" + std::to_string(window.pos().x()) + " counter='" +
                   S(Of(window).st_counter()->text()) + "'");
  };
  message_box_.on_show = [&] {
    seen.push_back("message: counter='" + S(Of(window).st_counter()->text()) + "'");
  };
  window.Event_Open();
  EXPECT_EQ(seen, (std::vector<std::string>{"activate: count=37 grade=6 x=300 counter=''",
                                            "message: counter=''"}));
  EXPECT_EQ(message_box_.texts, (std::vector<std::string>{"InDesignを起動してください。"}));
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと63回使用できます。");
}

TEST_F(Window1Test, ActivateThatThrowsIsANotRunningHost) {
  bridge_.activate_fails = true;
  Window1& window = MakeWindow();
  window.Event_Open();
  EXPECT_EQ(message_box_.texts, (std::vector<std::string>{"InDesignを起動してください。"}));
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと100回使用できます。");
}

// ---- closing

TEST_F(Window1Test, CloseWritesSevenLinesAndQuits) {
  Window1& window = MakeWindow();
  window.show();
  window.Event_Open();
  window.move(123, 77);
  Of(window).POP1()->setCurrentIndex(8);
  Of(window).cbalpha()->setChecked(true);
  Of(window).cbmono()->setChecked(true);
  EXPECT_TRUE(window.close());
  EXPECT_EQ(ReadFile(prefs_ / "devezazo.pref"), "123\n77\n8\n0\n1\n0\n1\n");
  EXPECT_EQ(quit_calls_, 1);

  // The close handler runs once: a later quit writes nothing more.
  Of(window).cbkana()->setChecked(true);
  window.Event_Close();
  EXPECT_EQ(quit_calls_, 1);
  EXPECT_EQ(ReadFile(prefs_ / "devezazo.pref"), "123\n77\n8\n0\n1\n0\n1\n");
}

TEST_F(Window1Test, CloseAtOnceWithoutASettingsFileWritesDefaults) {
  Window1& window = MakeWindow();
  window.show();
  window.Event_Open();
  // The window system chose this place, so the expected text is built from it.
  const QPoint place = window.pos();
  window.close();
  EXPECT_EQ(ReadFile(prefs_ / "devezazo.pref"),
            std::to_string(place.x()) + "\n" + std::to_string(place.y()) + "\n0\n0\n0\n0\n0\n");
}

TEST_F(Window1Test, SettingsRoundTripThroughCloseAndOpen) {
  {
    Window1& window = MakeWindow();
    window.show();
    window.move(412, 233);
    Of(window).POP1()->setCurrentIndex(5);
    Of(window).cbkana()->setChecked(true);
    window.close();
  }
  Window1& window = MakeWindow();
  window.show();
  window.Event_Open();
  EXPECT_EQ(window.pos(), QPoint(412, 233));
  EXPECT_EQ(Of(window).POP1()->currentIndex(), 5);
  EXPECT_TRUE(Of(window).cbkana()->isChecked());
}

TEST_F(Window1Test, FailedSettingsWriteStillQuits) {
  prefs_ /= "missing";
  Window1& window = MakeWindow();
  window.close();
  // The window was never shown, yet closing it runs the handler, and the failed write does not
  // hold back the quit.
  EXPECT_EQ(quit_calls_, 1);
  EXPECT_EQ(ReadFile(prefs_ / "devezazo.pref"), "<missing>");
}

// ---- preferences that cannot be written

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  // Names that begin with a dot are listed too, so lock files and temporaries cannot go unnoticed.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A folder is listed in no fixed order, and the callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Window1Test, FullDiskKeepsTheOldFilesAndTheCountInMemory) {
  const std::string settings = "300\n250\n4\n1\n0\n0\n0\n";
  std::ofstream(prefs_ / "devezazo.pref") << settings;
  WriteCounter("100\n", LocalNoon());
  Window1& window = MakeWindow();
  window.show();
  window.Event_Open();
  EXPECT_EQ(window.pos(), QPoint(300, 250));
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと0回使用できます。");

  std::string first_help, second_help;
  std::vector<std::string> calls;
  {
    testing::FullDisk full_disk;
    // At the limit a command still runs; its count cannot be saved.
    Of(window).Click();
    first_help = S(Of(window).ST1()->text());
    calls = lookup_->calls;
    // The count in memory is over the limit now, so the next command is refused.
    Of(window).Click();
    second_help = S(Of(window).ST1()->text());
    window.move(111, 99);
    window.close();
  }
  // The window says that the count was not saved, and, at close, that the settings were not.
  EXPECT_EQ(first_help, kCounterCannotSaveMessage);
  EXPECT_EQ(calls.size(), 1u);
  ASSERT_EQ(bridge_.setruby_calls.size(), 1u);
  EXPECT_EQ(second_help,
            "ルビ作成のテキストフレーム数が1日の規定に達しました。また明日ご利用下さい。");
  EXPECT_EQ(lookup_->calls.size(), 1u);
  EXPECT_EQ(window.gMyCounter_num(), 101);
  EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと0回使用できます。");
  EXPECT_EQ(message_box_.texts,
            std::vector<std::string>{std::string(kSettingsCannotSaveMessage) + "\ncannot write " +
                                     (prefs_ / "devezazo.pref").string() + ": File too large"});
  EXPECT_EQ(quit_calls_, 1);
  // Both files byte for byte as they were, and no half-written temporary beside them; only the
  // counter's lock file is new.
  EXPECT_EQ(ReadFile(prefs_ / "devezazo.pref"), settings);
  EXPECT_EQ(ReadFile(prefs_ / "devezazocounter.pref"), "100\n");
  EXPECT_EQ(FolderEntries(prefs_),
            (std::vector<std::string>{".devezazocounter.pref.lock", "devezazo.pref",
                                      "devezazocounter.pref"}));
}

TEST_F(Window1Test, PreferencesFolderThatCannotHoldFiles) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> make_folder;
    const char* reason;  // why the settings file cannot be written
  };
  const Case cases[] = {
      {"missing", [](const fs::path& base) { return base / "missing" / "prefs"; },
       "No such file or directory"},
      {"a regular file",
       [](const fs::path& base) {
         std::ofstream(base / "prefs") << "not a folder\n";
         return base / "prefs";
       },
       "Not a directory"},
  };
  const fs::path base = prefs_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs_ = c.make_folder(base);
    quit_calls_ = 0;
    message_box_.texts.clear();
    bridge_.select_class = 101;
    bridge_.contents.assign(101, "漢字");
    Window1& window = MakeWindow();
    window.show();
    const QPoint place = window.pos();
    window.Event_Open();
    EXPECT_EQ(window.pos(), place);
    EXPECT_EQ(Of(window).POP1()->currentIndex(), 0);
    EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと100回使用できます。");

    // 101 requests in one command: counted though not saved, and the next is refused.
    Of(window).Click();
    EXPECT_EQ(window.gMyCounter_num(), 101);
    EXPECT_EQ(S(Of(window).st_counter()->text()), "本日はあと0回使用できます。");
    EXPECT_EQ(S(Of(window).ST1()->text()), kCounterCannotSaveMessage);
    lookup_->calls.clear();
    Of(window).Click();
    EXPECT_TRUE(lookup_->calls.empty());
    EXPECT_EQ(HelpColour(window), QColor(255, 0, 0));

    window.close();
    EXPECT_EQ(quit_calls_, 1);
    EXPECT_EQ(message_box_.texts,
              std::vector<std::string>{std::string(kSettingsCannotSaveMessage) + "\ncannot write " +
                                       (prefs_ / "devezazo.pref").string() + ": " + c.reason});
    window_.reset();
  }
  EXPECT_EQ(ReadFile(base / "prefs"), "not a folder\n");
  EXPECT_FALSE(fs::exists(base / "missing"));
  EXPECT_EQ(FolderEntries(base), std::vector<std::string>{"prefs"});
  prefs_ = base;
}

}  // namespace
}  // namespace sorane
