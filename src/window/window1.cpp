#include "window/window1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "reading/grade.h"
#include "window/help_texts.h"

namespace sorane {
namespace {

constexpr const char* kHostName = "InDesign";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The design values every control shares: the system font at size 10, plain, black text.
// The size is in pixels: the control sizes are laid out for 10-pixel text, which is what
// 10 points is on macOS (72 dpi); at 96 dpi 10 points would be 13 pixels and overflow them.
void PrepareControl(QWidget* control, const char* name) {
  QFont font = QApplication::font();
  font.setPixelSize(10);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  control->setFont(font);
  QPalette palette = control->palette();
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    palette.setColor(role, QColor(0, 0, 0));
  }
  control->setPalette(palette);
  control->setObjectName(name);
}

// Static texts: left-aligned, plain text (never read as markup), not selectable, opaque.
void PrepareStaticText(QLabel* label, bool multi_line) {
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setWordWrap(multi_line);
  label->setAutoFillBackground(true);
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, QRect geometry, const char* text) {
  auto* box = new QCheckBox(parent);
  PrepareControl(box, name);
  box->setGeometry(geometry);
  box->setText(text);
  box->setChecked(false);
  return box;
}

}  // namespace

Window1::Window1(Window1Deps deps, QWidget* parent)
    : QMainWindow(parent),
      bridge_(deps.bridge),
      message_box_(deps.message_box),
      file_opener_(deps.file_opener),
      quit_(deps.quit ? std::move(deps.quit) : [] { QCoreApplication::quit(); }),
      gMyPref_(deps.prefs_folder / kSettingsFileName),
      readings_file_(deps.prefs_folder / kUserReadingsFileName),
      quota_(deps.quota),
      command_(bridge_, deps.lookup, *this, RubyGates{.quota = this, .length_gate = true}) {
  // Where menus live in windows the menu bar is shown here; on macOS a menu bar without a
  // parent is the application's own, at the top of the screen.
#ifndef Q_OS_MACOS
  if (deps.menu_bar) setMenuBar(deps.menu_bar);
#endif
  if (deps.menu_bar) {
    if (auto* item = deps.menu_bar->findChild<QAction*>(kEditReadingsItemName)) {
      connect(item, &QAction::triggered, this, &Window1::EditReadings);
    }
  }

  setWindowTitle(kWindowTitle);
  // A tool window that floats above every application's windows, with a close and a minimise
  // button but no zoom button.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
#ifdef Q_OS_MACOS
  // A macOS tool window otherwise hides whenever another application is active, which is
  // exactly when the host application is in front.
  setAttribute(Qt::WA_MacAlwaysShowToolWindow);
#endif

  // The controls sit at fixed positions in a plain widget: resizing the window moves nothing.
  content_ = new QWidget(this);
  content_->setObjectName("content");
  content_->setMinimumSize(kMinSide, kMinSide);
  content_->setMaximumSize(kMaxSide, kMaxSide);
  setCentralWidget(content_);
  CreateControls();

  // Size the window so that the content area, below a menu bar shown in the window, is
  // 160 x 179; the limits keep the same room for the menu bar.
  resize(kWidth, kHeight);
  layout()->activate();
  const int extra = std::max(0, height() - content_->height());
  setMinimumSize(kMinSide, kMinSide + extra);
  setMaximumSize(kMaxSide, kMaxSide + extra);
  resize(kWidth, kHeight + extra);
  layout()->activate();

  // Quitting while the window is hidden closes no window; the settings are written then too.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &Window1::Event_Close);
}

Window1::~Window1() = default;

void Window1::CreateControls() {
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName("Timer1");
  Timer1_->setInterval(kTimerPeriodMs);
  connect(Timer1_, &QTimer::timeout, this, &Window1::Timer1_Action);
  Timer1_->start();

  ruby_ = new QPushButton(content_);
  PrepareControl(ruby_, "ruby");
  ruby_->setGeometry(5, 109, 149, 20);
  ruby_->setText("ルビをふる");
  ruby_->setFocusPolicy(Qt::NoFocus);
  connect(ruby_, &QPushButton::clicked, this, &Window1::ruby_Action);
  ruby_->installEventFilter(this);

  POP1_ = new QComboBox(content_);
  PrepareControl(POP1_, "POP1");
  POP1_->setGeometry(78, 5, 76, 20);
  for (const char* item : kGradeItems) POP1_->addItem(item);
  POP1_->setCurrentIndex(0);
  POP1_->installEventFilter(this);

  ST2_ = new QLabel(content_);
  PrepareControl(ST2_, "ST2");
  PrepareStaticText(ST2_, false);
  ST2_->setGeometry(3, 10, 73, 13);
  ST2_->setText("ルビをふる漢字");
  ST2_->installEventFilter(this);

  ST1_ = new QLabel(content_);
  PrepareControl(ST1_, "ST1");
  PrepareStaticText(ST1_, true);
  ST1_->setGeometry(5, 134, 148, 41);
  ST1_->setText(kStartText);

  cbkana_ = MakeCheckBox(content_, "cbkana", QRect(6, 27, 132, 20), "カタカナにもルビ");
  cbkana_->installEventFilter(this);
  cbalpha_ = MakeCheckBox(content_, "cbalpha", QRect(6, 47, 140, 20), "アルファベットにもルビ");
  cbalpha_->installEventFilter(this);
  cbruby_ = MakeCheckBox(content_, "cbruby", QRect(6, 67, 140, 20), "ルビを上書き");
  cbruby_->installEventFilter(this);

  // Created after ST1, so it is drawn over ST1's bottom strip.
  st_counter_ = new QLabel(content_);
  PrepareControl(st_counter_, "st_counter");
  PrepareStaticText(st_counter_, true);
  st_counter_->setGeometry(5, 161, 148, 13);
  st_counter_->setText("");
  // st_counter covers the bottom strip of ST1. ST1 draws only the lines that fit whole above
  // it, so that no line shows half of itself around st_counter's text (with the fonts here
  // the third line would start a few rows above st_counter).
  const qreal line = QFontMetricsF(ST1_->font()).lineSpacing();
  const int whole_lines = std::max(1, static_cast<int>((st_counter_->y() - ST1_->y()) / line));
  ST1_->setContentsMargins(0, 0, 0,
                           std::max(0, ST1_->height() - static_cast<int>(whole_lines * line)));

  cbmono_ = MakeCheckBox(content_, "cbmono", QRect(6, 88, 140, 20), "できればモノルビ");
  cbmono_->installEventFilter(this);

  setTabOrder(POP1_, cbkana_);
  setTabOrder(cbkana_, cbalpha_);
  setTabOrder(cbalpha_, cbruby_);
  setTabOrder(cbruby_, cbmono_);
}

void Window1::Timer1_Action() {
  std::string front;
  try {
    front = bridge_.frontAppli();
  } catch (const BridgeError&) {
    return;
  }
  setVisible(front == kHostName || front == kWindowTitle);
}

void Window1::ruby_Action() {
  count_saved_ = true;
  const Result<UserReadingsFile> readings =
      ReadUserReadingsFile(readings_file_, ReadingsFileOrigin::kPreferences);
  RubyOptions options = Options();
  if (readings && readings->found) options.readings = &readings->readings;
  const Result<RubyOutcome> run = RunRubyAction(command_, options);
  if (!run) {
    message_box_.Show(run.description());
  } else if (*run == RubyOutcome::kDone && count_saved_) {
    ShowReadingsTrouble(readings);
  }
}

void Window1::EditReadings() {
  if (!CreateUserReadingsFile(readings_file_)) {
    SetST1(kReadingsCannotCreateMessage, true);
    return;
  }
  if (!file_opener_.Open(readings_file_)) {
    SetST1(kReadingsCannotOpenMessage, true);
    return;
  }
  ShowReadingsTrouble(ReadUserReadingsFile(readings_file_, ReadingsFileOrigin::kPreferences));
}

void Window1::ShowReadingsTrouble(const Result<UserReadingsFile>& file) {
  if (!file) {
    SetST1(kReadingsCannotReadMessage, true);
  } else if (!file->problems.empty()) {
    SetST1(ReadingsProblemText(file->problems), true);
  }
}

void Window1::ruby_MouseEnter() { SetST1(kRubyHelp, false); }

void Window1::POP1_MouseEnter() {
  if (const std::optional<Grade> grade = Grade::FromIndex(POP1_->currentIndex())) {
    SetST1(kGradeHelp[static_cast<size_t>(grade->index())], false);
  }
}

void Window1::ST2_MouseEnter() { SetST1(kST2Help, false); }
void Window1::cbkana_MouseEnter() { SetST1(kCbkanaHelp, false); }
void Window1::cbalpha_MouseEnter() { SetST1(kCbalphaHelp, false); }
void Window1::cbruby_MouseEnter() { SetST1(kCbrubyHelp, false); }
void Window1::cbmono_MouseEnter() { SetST1(kCbmonoHelp, false); }

void Window1::Event_Open() {
  // An unreadable counter or settings file means the defaults, without a message.
  (void)quota_.Load();
  if (const Result<std::optional<WindowSettings>> settings = ReadSettingsFile(gMyPref_);
      settings && *settings) {
    ApplySettings(**settings);
  }
  INDD_ACCTIVE();
  Setlimittext();
}

void Window1::Event_Close() {
  if (closed_) return;
  closed_ = true;
  // A failed write leaves the old file in place and is said; quitting goes on regardless.
  if (const Result<void> written = WriteSettingsFile(gMyPref_, CurrentSettings()); !written) {
    message_box_.Show(std::string(kSettingsCannotSaveMessage) + "\n" + written.description());
  }
  quit_();
}

void Window1::INDD_ACCTIVE() {
  bool activated = false;
  try {
    activated = bridge_.Activate();
  } catch (const BridgeError&) {
    activated = false;
  }
  if (!activated) message_box_.Show(kNoHostMessage);
}

void Window1::SetST1(const std::string& text, bool emphasis) {
  QPalette palette = ST1_->palette();
  palette.setColor(QPalette::WindowText, emphasis ? QColor(255, 0, 0) : QColor(0, 0, 0));
  ST1_->setPalette(palette);
  ST1_->setText(Q(text));
  ST1_->repaint();
}

void Window1::Save_counter() {
  count_saved_ = static_cast<bool>(quota_.Save());
  if (!count_saved_) SetST1(kCounterCannotSaveMessage, true);
  Setlimittext();
}

void Window1::Setlimittext() { st_counter_->setText(Q(quota_.LimitText())); }

RubyOptions Window1::Options() const {
  return RubyOptions{
      .grade = Grade::FromIndex(POP1_->currentIndex()).value_or(Grade()),
      .kana = cbkana_->isChecked(),
      .alpha = cbalpha_->isChecked(),
      .overwrite = cbruby_->isChecked(),
      .mono = cbmono_->isChecked(),
  };
}

WindowSettings Window1::CurrentSettings() const {
  const RubyOptions options = Options();
  return WindowSettings{
      .left = pos().x(),
      .top = pos().y(),
      .grade = options.grade.index(),
      .kana = options.kana,
      .alpha = options.alpha,
      .overwrite = options.overwrite,
      .mono = options.mono,
  };
}

void Window1::ApplySettings(const WindowSettings& settings) {
  move(settings.left, settings.top);
  POP1_->setCurrentIndex(settings.grade);
  if (settings.kana) cbkana_->setChecked(true);
  if (settings.alpha) cbalpha_->setChecked(true);
  if (settings.overwrite) cbruby_->setChecked(true);
  if (settings.mono) cbmono_->setChecked(true);
}

bool Window1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    if (watched == ruby_) {
      ruby_MouseEnter();
    } else if (watched == POP1_) {
      POP1_MouseEnter();
    } else if (watched == ST2_) {
      ST2_MouseEnter();
    } else if (watched == cbkana_) {
      cbkana_MouseEnter();
    } else if (watched == cbalpha_) {
      cbalpha_MouseEnter();
    } else if (watched == cbruby_) {
      cbruby_MouseEnter();
    } else if (watched == cbmono_) {
      cbmono_MouseEnter();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Window1::closeEvent(QCloseEvent* event) {
  Event_Close();
  event->accept();
}

}  // namespace sorane
