#include "window/window1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "bridge/no_host_bridge.h"
#include "reading/grade.h"
#include "window/help_line_label.h"

namespace sorane {
namespace {

constexpr const char* kHostName = "InDesign";
// The menu items the window drives, found in the menu bar by their object names.
constexpr const char* kOpenItemName = "FileOpen";
constexpr const char* kUndoItemName = "EditUndo";
// How many lines of a status's details its tooltip shows.
constexpr size_t kMostDetails = 20;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The name of `path` as the title and the help line show it, shortened in the middle to
// `width` pixels of `font`.
QString ShortName(const std::filesystem::path& path, const QFont& font, int width) {
  return QFontMetrics(font).elidedText(Q(path.filename().string()), Qt::ElideMiddle, width);
}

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

// The bridge the command works on: the host application's, the open document's, or, with
// neither, one that has nothing selected. Counts the rubies handed over, for the help line.
class Window1::HostBridge : public Bridge {
 public:
  explicit HostBridge(Bridge* target) { set_target(target); }
  void set_target(Bridge* target) { target_ = target ? target : &none_; }

  std::string frontAppli() override { return target_->frontAppli(); }
  int32_t getselectclass() override { return target_->getselectclass(); }
  std::string getselectcontents(int32_t item) override { return target_->getselectcontents(item); }
  void setruby(int32_t item, const RubySpans& rubies, bool overwrite) override {
    target_->setruby(item, rubies, overwrite);
    for (size_t k = 0; k < rubies.size(); ++k) rubies_ += rubies.reading(k).empty() ? 0 : 1;
  }
  bool Activate() override { return target_->Activate(); }
  HostUndo* host_undo() override { return target_->host_undo(); }

  // The rubies handed over since the last call.
  size_t TakeRubies() { return std::exchange(rubies_, 0); }

 private:
  NoHostBridge none_;
  Bridge* target_ = nullptr;
  size_t rubies_ = 0;
};

// What the document's bridge reported, kept until the window shows it. A bridge reports on
// the thread that calls it.
struct Window1::Reports {
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(lines, {});
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// One run of the command: what it was started with, and what it ended with.
struct Window1::Run {
  std::optional<Result<UserReadingsFile>> readings;
  RubyOptions options;  // its readings point into `readings`
  // Over a document: why no copy for undo could be made (and the command did not run); whether
  // the command changed the document; what went wrong around it.
  std::optional<std::string> cannot_keep;
  bool changed = true;
  std::vector<std::string> details;
  std::optional<Result<RubyOutcome>> outcome;
  std::thread thread;
  // When the progress was last shown; the command's thread alone reads and writes it.
  std::chrono::steady_clock::time_point progress_shown;
};

// The help line and the quota as the command sees them from its thread: what shows on screen
// goes to the window's thread, in order, as a queued call; the count is saved where it is.
class Window1::CommandSide : public HelpLine, public RequestQuota {
 public:
  explicit CommandSide(Window1& window) : window_(window) {}

  void SetST1(const std::string& text, bool emphasis) override {
    Window1* window = &window_;
    QMetaObject::invokeMethod(
        window, [window, text, emphasis] { window->SetST1(text, emphasis); }, Qt::QueuedConnection);
  }
  int32_t gMyCounter_num() const override { return window_.quota_.gMyCounter_num(); }
  int32_t gMyCounter_limit() const override { return window_.quota_.gMyCounter_limit(); }
  void Save_counter() override {
    const bool saved = static_cast<bool>(window_.quota_.Save());
    Window1* window = &window_;
    QMetaObject::invokeMethod(
        window, [window, saved] { window->ShowCounterSaved(saved); }, Qt::QueuedConnection);
  }

 private:
  Window1& window_;
};

Window1::Window1(Window1Deps deps, QWidget* parent)
    : QMainWindow(parent),
      texts_(WindowTextsFor(deps.application ? HostKind::kApplication : HostKind::kDocument,
                            deps.service)),
      service_(deps.service),
      application_(deps.application),
      open_document_(std::move(deps.open_document)),
      initial_document_(std::move(deps.document)),
      message_box_(deps.message_box),
      file_opener_(deps.file_opener),
      chooser_(deps.chooser),
      quit_(deps.quit ? std::move(deps.quit) : [] { QCoreApplication::quit(); }),
      gMyPref_(deps.prefs_folder / kSettingsFileName),
      readings_file_(deps.prefs_folder / kUserReadingsFileName),
      quota_(deps.quota),
      undo_(deps.undo_folder),
      reports_(std::make_unique<Reports>()),
      host_(std::make_unique<HostBridge>(application_)),
      command_side_(std::make_unique<CommandSide>(*this)),
      // The built-in engine is local: neither the daily quota nor the length gate, which
      // protect a remote service's limits, apply to it.
      command_(*host_, deps.lookup, *command_side_,
               deps.service == ServiceKind::kBuiltIn
                   ? RubyGates{.quota = nullptr, .length_gate = false}
                   : RubyGates{.quota = command_side_.get(), .length_gate = true},
               texts_.command) {
  command_.set_workers(std::move(deps.workers), deps.run_bytes);
  command_.set_problem_report(
      [this](const LookupProblem& problem) { problems_.push_back(problem); });
  command_.set_stop([this] { return stop_asked_.load(); });
  command_.set_progress([this](int32_t item, int32_t count) { ShowProgress(item, count); });

  setWindowTitle(texts_.title);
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
  ConnectMenus(deps.menu_bar);

  // Size the window so that the content area, below a menu bar shown in the window, is
  // 160 x 179; the limits keep the same room for the menu bar.
  resize(kWidth, kHeight);
  layout()->activate();
  const int extra = std::max(0, height() - content_->height());
  setMinimumSize(kMinSide, kMinSide + extra);
  setMaximumSize(kMaxSide, kMaxSide + extra);
  resize(kWidth, kHeight + extra);
  layout()->activate();

  // Esc stops a command as a second click on the button does.
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stop, &QShortcut::activated, this, &Window1::StopCommand);

  // Quitting while the window is hidden closes no window; the settings are written then too.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &Window1::Event_Close);
}

void Window1::ConnectMenus(QMenuBar* menu_bar) {
  if (!menu_bar) return;
#ifndef Q_OS_MACOS
  // Where menus live in windows the menu bar is shown here; on macOS a menu bar without a
  // parent is the application's own, at the top of the screen.
  setMenuBar(menu_bar);
  if (!application_) {
    // The open document's name, beside the menus.
    document_label_ = new QLabel(menu_bar);
    PrepareControl(document_label_, "document");
    document_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    document_label_->setTextFormat(Qt::PlainText);
    document_label_->setContentsMargins(0, 0, 4, 0);
    menu_bar->setCornerWidget(document_label_, Qt::TopRightCorner);
  }
#endif
  if (auto* item = menu_bar->findChild<QAction*>(kEditReadingsItemName)) {
    connect(item, &QAction::triggered, this, &Window1::EditReadings);
  }
  open_item_ = menu_bar->findChild<QAction*>(kOpenItemName);
  if (open_item_) {
    // The host application has its own documents; the window opens files only without one.
    open_item_->setVisible(!application_ && open_document_);
    connect(open_item_, &QAction::triggered, this, &Window1::OpenDocument);
  }
  // Undo puts back the window's copy of a document, or undoes in the host application the
  // steps of the last command, where its bridge offers that.
  undo_item_ = menu_bar->findChild<QAction*>(kUndoItemName);
  if (undo_item_) {
    undo_item_->setEnabled(false);
    connect(undo_item_, &QAction::triggered, this, &Window1::UndoRuby);
  }
}

Window1::~Window1() {
  if (run_) {
    stop_asked_ = true;
    run_->thread.join();
  }
}

void Window1::CreateControls() {
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName("Timer1");
  Timer1_->setInterval(kTimerPeriodMs);
  connect(Timer1_, &QTimer::timeout, this, &Window1::Timer1_Action);
  Timer1_->start();

  ruby_ = new QPushButton(content_);
  PrepareControl(ruby_, "ruby");
  ruby_->setGeometry(5, 109, 149, 20);
  ruby_->setText(kRubyButtonText);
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
  ST2_->setText(kST2Text);
  ST2_->installEventFilter(this);

  ST1_ = new HelpLineLabel(content_);
  PrepareControl(ST1_, "ST1");
  PrepareStaticText(ST1_, true);
  ST1_->setGeometry(5, 134, 148, 41);
  ST1_->setText(texts_.start);

  cbkana_ = MakeCheckBox(content_, "cbkana", QRect(6, 27, 132, 20), kCbkanaText);
  cbkana_->installEventFilter(this);
  cbalpha_ = MakeCheckBox(content_, "cbalpha", QRect(6, 47, 140, 20), kCbalphaText);
  cbalpha_->installEventFilter(this);
  cbruby_ = MakeCheckBox(content_, "cbruby", QRect(6, 67, 140, 20), kCbrubyText);
  cbruby_->installEventFilter(this);

  // Created after ST1, so it is drawn over ST1's bottom strip.
  st_counter_ = new QLabel(content_);
  PrepareControl(st_counter_, "st_counter");
  PrepareStaticText(st_counter_, true);
  st_counter_->setGeometry(5, 161, 148, 13);
  st_counter_->setText("");
  // st_counter covers the bottom strip of ST1, which draws only the lines that fit whole above
  // it.
  ST1_->set_shown_height(st_counter_->y() - ST1_->y());
  ShowWholeText();

  cbmono_ = MakeCheckBox(content_, "cbmono", QRect(6, 88, 140, 20), kCbmonoText);
  cbmono_->installEventFilter(this);

  setTabOrder(POP1_, cbkana_);
  setTabOrder(cbkana_, cbalpha_);
  setTabOrder(cbalpha_, cbruby_);
  setTabOrder(cbruby_, cbmono_);
}

void Window1::Timer1_Action() {
  // While a command runs, the bridge is its thread's alone.
  if (run_) return;
  std::string front;
  try {
    front = host_->frontAppli();
  } catch (const BridgeError&) {
    return;
  }
  setVisible(front == kHostName || front == kWindowTitle);
  // A package writes the ruby of a command stopped early here.
  ShowReports();
}

void Window1::ruby_Action() {
  // While a command runs, the button stops it.
  if (run_) {
    StopCommand();
    return;
  }
  if (!application_ && !document_) {
    SetST1(kNoDocumentMessage, false);
    return;
  }
  count_saved_ = true;
  auto run = std::make_unique<Run>();
  run->readings = ReadUserReadingsFile(readings_file_, ReadingsFileOrigin::kPreferences);
  run->options = Options();
  if (const Result<UserReadingsFile>& readings = *run->readings; readings && readings->found) {
    run->options.readings = &readings->readings;
  }

  host_->TakeRubies();
  // The steps this command makes in the host are the ones its undo takes back.
  if (HostUndo* host_undo = host_->host_undo()) host_undo->BeginCommand();
  reports_->Take();
  problems_.clear();
  stop_asked_ = false;
  // The command runs on a thread of its own, which alone calls the bridge and the lookup
  // until it ends; the window stays free to repaint, show the progress and take the stop.
  ruby_->setText(kStopText);
  if (open_item_) open_item_->setEnabled(false);
  if (undo_item_) undo_item_->setEnabled(false);
  run_ = std::move(run);
  Run* current = run_.get();
  // The document stays open while the command runs: opening and undo wait for its end.
  current->thread = std::thread([this, current] {
    if (document_) KeepForUndo(*document_, *current);
    if (!current->cannot_keep) current->outcome = RunRubyAction(command_, current->options);
    if (document_ && !current->cannot_keep) EndForUndo(*document_, *current);
    QMetaObject::invokeMethod(
        this, [this] { FinishCommand(); }, Qt::QueuedConnection);
  });
}

void Window1::KeepForUndo(const HostDocument& document, Run& run) {
  // The copy that undo puts back is made before anything can change, or nothing changes. What
  // the bridge still holds of an earlier command goes into the file first.
  try {
    if (document.flush) document.flush();
  } catch (const BridgeError& error) {
    run.cannot_keep = error.what();
    return;
  }
  if (const Result<void> kept = undo_.Begin(document.path); !kept) {
    run.cannot_keep = kept.description();
  }
}

void Window1::EndForUndo(const HostDocument& document, Run& run) {
  try {
    if (document.flush) document.flush();
  } catch (const BridgeError& error) {
    run.details.push_back(error.what());
  }
  const Result<bool> ended = undo_.End(document.path);
  if (ended) {
    run.changed = *ended;
  } else {
    run.details.push_back(ended.description());
  }
}

void Window1::StopCommand() {
  if (run_) stop_asked_ = true;
}

void Window1::ShowProgress(int32_t item, int32_t count) {
  // On the command's thread: at most a few times a second, as a queued call.
  const auto now = std::chrono::steady_clock::now();
  if (item > 1 && now - run_->progress_shown < std::chrono::milliseconds(100)) return;
  run_->progress_shown = now;
  const QString text = QString("%1 %2/%3").arg(kStopText).arg(item).arg(count);
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        if (run_) ruby_->setText(text);
      },
      Qt::QueuedConnection);
}

void Window1::ShowCounterSaved(bool saved) {
  count_saved_ = saved;
  if (!saved) SetST1(kCounterCannotSaveMessage, true);
  Setlimittext();
}

void Window1::FinishCommand() {
  if (!run_) return;
  run_->thread.join();
  const std::unique_ptr<Run> run = std::move(run_);
  ruby_->setText(kRubyButtonText);
  if (open_item_) open_item_->setEnabled(true);
  const size_t rubies = host_->TakeRubies();
  if (document_) {
    ShowDocument();
  } else {
    ShowUndo();
  }
  if (run->cannot_keep) {
    SetST1(kCannotKeepCopyMessage, true);
    ShowDetails({*run->cannot_keep});
    return;
  }

  std::vector<std::string>& details = run->details;
  for (const LookupProblem& problem : problems_) {
    details.push_back("項目" + std::to_string(problem.item) + "：" + problem.failure.problem);
  }
  for (std::string& line : reports_->Take()) details.push_back(std::move(line));

  const Result<RubyOutcome>& outcome = *run->outcome;
  if (!outcome) {
    message_box_.Show(outcome.description());
  } else if (*outcome == RubyOutcome::kDone && count_saved_) {
    if (document_) {
      const std::string shortcut =
          QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText).toStdString();
      SetST1(run->changed ? RubyDoneText(rubies, shortcut) : kUnchangedMessage, false);
    }
    ShowReadingsTrouble(*run->readings);
  } else if (*outcome == RubyOutcome::kStopped) {
    SetST1(kStoppedMessage, false);
  }
  ShowDetails(details);
  // Outside the tool's first configuration, why a lookup failed is said where it is seen, and
  // not only in the help line's tooltip.
  const bool failed =
      outcome && (*outcome == RubyOutcome::kError || *outcome == RubyOutcome::kForbidden);
  const bool first_configuration = application_ && service_ == ServiceKind::kRemote;
  if (failed && !first_configuration && !problems_.empty()) {
    message_box_.Show(std::string(*outcome == RubyOutcome::kError ? texts_.command.download_error
                                                                  : texts_.command.forbidden) +
                      "\n" + problems_.back().failure.problem);
  }
}

void Window1::OpenDocument() {
  if (!open_document_ || run_) return;
  const std::filesystem::path folder =
      document_ ? document_->path.parent_path() : initial_document_.value_or("").parent_path();
  if (const std::optional<std::filesystem::path> chosen = chooser_.Choose(folder)) {
    OpenDocumentFile(*chosen);
  }
}

void Window1::OpenDocumentFile(const std::filesystem::path& path) {
  if (!open_document_ || run_) return;
  Reports* reports = reports_.get();
  Result<HostDocument> opened =
      open_document_(path, [reports](const std::string& line) { reports->Add(line); });
  if (!opened) {
    message_box_.Show(std::string(kCannotOpenMessage) + "\n" + opened.description());
    return;
  }
  // The document open before goes first, writing what its bridge still holds.
  if (document_) FlushDocument();
  host_->set_target(nullptr);
  document_ = std::move(*opened);
  host_->set_target(document_->bridge.get());
  ShowDocument();
  // The name on a line of its own, shortened to it: a name is one word the line cannot wrap.
  SetST1(kOpenedPrefix +
             ("\n" + ShortName(document_->path, ST1_->font(), ST1_->width() - 2)).toStdString(),
         false);
  ShowReports();
}

void Window1::UndoRuby() {
  if (run_) return;
  if (HostUndo* host_undo = host_->host_undo()) {
    UndoInHost(*host_undo);
    return;
  }
  if (!document_) {
    SetST1(kNoDocumentMessage, false);
    return;
  }
  const std::filesystem::path path = document_->path;
  if (!FlushDocument()) return;
  if (!undo_.CanRestore(path)) {
    SetST1(kNothingToUndoMessage, false);
    return;
  }
  Result<DocumentUndo::Restored> restored = undo_.Restore(path, false);
  if (restored && *restored != DocumentUndo::Restored::kDone) {
    const bool changed_since = *restored == DocumentUndo::Restored::kChangedSince;
    if (!message_box_.Ask(changed_since ? kChangedSinceQuestion : kInterruptedQuestion)) return;
    restored = undo_.Restore(path, true);
  }
  if (!restored) {
    SetST1(kCannotUndoMessage, true);
    message_box_.Show(std::string(kCannotUndoMessage) + "\n" + restored.description());
    return;
  }
  // Opened again, so that nothing the bridge held of the document outlives the undo.
  Reports* reports = reports_.get();
  Result<HostDocument> reopened =
      open_document_(path, [reports](const std::string& line) { reports->Add(line); });
  host_->set_target(nullptr);
  document_.reset();
  if (reopened) {
    document_ = std::move(*reopened);
    host_->set_target(document_->bridge.get());
  }
  ShowDocument();
  SetST1(kUndoneMessage, false);
  if (!reopened) message_box_.Show(std::string(kCannotOpenMessage) + "\n" + reopened.description());
}

void Window1::UndoInHost(HostUndo& host_undo) {
  if (host_undo.StepsLeft() == 0) {
    SetST1(kNothingToUndoMessage, false);
    return;
  }
  HostUndoReport report;
  try {
    report = host_undo.UndoLastCommand();
  } catch (const BridgeError& error) {
    ShowUndo();
    SetST1(kCannotUndoMessage, true);
    message_box_.Show(std::string(kCannotUndoMessage) + "\n" + error.what());
    return;
  }
  ShowUndo();
  const std::string document = "ルビをふった文書：" + report.document;
  switch (report.outcome) {
    case HostUndoReport::Outcome::kUndone:
      SetST1(HostUndoneText(report.undone), false);
      break;
    case HostUndoReport::Outcome::kStopped: {
      SetST1(report.undone > 0 ? HostUndoStoppedText(report.undone, report.left)
                               : std::string(kHostChangedSinceMessage),
             true);
      std::vector<std::string> details;
      if (report.undone > 0) details.push_back("ルビの取り消しの間に、別の変更があります。");
      details.push_back(report.top_step.empty()
                            ? std::string("InDesignで取り消せるものはもうありません。")
                            : "InDesignで次に取り消すのは「" + report.top_step + "」です。");
      ShowDetails(details);
      break;
    }
    case HostUndoReport::Outcome::kNoDocument:
      SetST1(kHostNoDocumentMessage, true);
      break;
    case HostUndoReport::Outcome::kNotInFront:
      SetST1(kHostNotInFrontMessage, true);
      ShowDetails({document, "前面の文書：" + report.front_document});
      break;
    case HostUndoReport::Outcome::kClosed:
      SetST1(kHostClosedMessage, true);
      ShowDetails({document});
      break;
  }
}

void Window1::ShowUndo() {
  if (!undo_item_) return;
  if (HostUndo* host_undo = host_->host_undo()) {
    undo_item_->setEnabled(host_undo->StepsLeft() > 0);
  } else {
    undo_item_->setEnabled(document_ && undo_.CanRestore(document_->path));
  }
}

bool Window1::FlushDocument() {
  if (!document_ || !document_->flush) return true;
  try {
    document_->flush();
    return true;
  } catch (const BridgeError& error) {
    message_box_.Show(error.what());
    return false;
  }
}

void Window1::ShowDocument() {
  if (document_) {
    const QString name = Q(document_->path.filename().string());
    setWindowTitle(name + " - " + texts_.title);
    setWindowFilePath(Q(document_->path.string()));
  } else {
    setWindowTitle(texts_.title);
    setWindowFilePath({});
  }
  if (document_label_) {
    document_label_->setText(
        document_ ? ShortName(document_->path, document_label_->font(), kWidth / 2) : QString());
    document_label_->setToolTip(document_ ? Q(document_->path.string()) : QString());
    // The menu bar gives its corner the room the label asks for when the corner is set.
    menuBar()->setCornerWidget(document_label_, Qt::TopRightCorner);
  }
  ShowUndo();
}

void Window1::ShowDetails(const std::vector<std::string>& lines) {
  QStringList shown;
  for (size_t k = 0; k < lines.size() && k < kMostDetails; ++k) shown << Q(lines[k]);
  if (lines.size() > kMostDetails) shown << QString("…ほか%1件").arg(lines.size() - kMostDetails);
  ST1_->setToolTip(shown.join('\n'));
}

void Window1::ShowReports() {
  const std::vector<std::string> lines = reports_->Take();
  if (lines.empty()) return;
  SetST1(lines.front(), true);
  ShowDetails(lines);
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

void Window1::ruby_MouseEnter() { SetST1(texts_.ruby_help, false); }

void Window1::POP1_MouseEnter() {
  if (const std::optional<Grade> grade = Grade::FromIndex(POP1_->currentIndex())) {
    SetST1(texts_.grade_help[static_cast<size_t>(grade->index())], false);
  }
}

void Window1::ST2_MouseEnter() { SetST1(texts_.st2_help, false); }
void Window1::cbkana_MouseEnter() { SetST1(texts_.cbkana_help, false); }
void Window1::cbalpha_MouseEnter() { SetST1(texts_.cbalpha_help, false); }
void Window1::cbruby_MouseEnter() { SetST1(texts_.cbruby_help, false); }
void Window1::cbmono_MouseEnter() { SetST1(texts_.cbmono_help, false); }

void Window1::Event_Open() {
  // An unreadable counter or settings file means the defaults, without a message.
  if (service_ == ServiceKind::kRemote) (void)quota_.Load();
  if (const Result<std::optional<WindowSettings>> settings = ReadSettingsFile(gMyPref_);
      settings && *settings) {
    ApplySettings(**settings);
  }
  if (application_) {
    INDD_ACCTIVE();
  } else if (initial_document_) {
    OpenDocumentFile(*initial_document_);
  } else {
    // No modal box with nothing to start: the window opens and offers ファイル > 開く….
    SetST1(kNoDocumentMessage, false);
  }
  Setlimittext();
}

void Window1::Event_Close() {
  if (closed_) return;
  closed_ = true;
  // A command that runs stops after its current item, and is ended as any other.
  if (run_) {
    StopCommand();
    FinishCommand();
  }
  // A failed write leaves the old file in place and is said; quitting goes on regardless.
  if (const Result<void> written = WriteSettingsFile(gMyPref_, CurrentSettings()); !written) {
    message_box_.Show(std::string(kSettingsCannotSaveMessage) + "\n" + written.description());
  }
  quit_();
}

void Window1::INDD_ACCTIVE() {
  bool activated = false;
  try {
    activated = host_->Activate();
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
  ShowWholeText();
  ST1_->repaint();
}

void Window1::ShowWholeText() {
  // A text longer than the help line's whole lines (some of the tool's first texts) is read
  // whole in the tooltip.
  ST1_->setToolTip(ST1_->Cut() ? ST1_->text() : QString());
}

void Window1::Save_counter() { ShowCounterSaved(static_cast<bool>(quota_.Save())); }

void Window1::Setlimittext() {
  st_counter_->setText(service_ == ServiceKind::kBuiltIn ? QString(kNoDailyLimitText)
                                                         : Q(quota_.LimitText()));
}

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
